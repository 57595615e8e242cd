#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"

namespace engine {

// The mesh an object draws (with a MeshRenderer beside it).
class MeshFilter : public Component {
  public:
    std::shared_ptr<Mesh> mesh;

    // This object's own copy of the mesh: the first call clones `mesh` (and later calls after
    // `mesh` was replaced), so deforming it changes only this object. nullptr without a mesh.
    Mesh* OwnMesh();

  private:
    // Mesh::id() of the copy: ids are never reused, addresses are.
    uint64_t ownCopyId_ = 0;
};

}  // namespace engine

/*
 * Clones the mesh on demand, recognising an earlier copy by its id.
 */
#include "engine/graphics/MeshFilter.h"

namespace engine {

Mesh* MeshFilter::OwnMesh() {
    if (!mesh) return nullptr;
    if (mesh->id() != ownCopyId_) {
        mesh = mesh->Clone();
        ownCopyId_ = mesh->id();
    }
    return mesh.get();
}

}  // namespace engine

#include "engine/graphics/MeshFilter.h"

namespace engine {

Mesh* MeshFilter::OwnMesh() {
    if (!mesh) return nullptr;
    if (mesh.get() != ownCopy_) {
        mesh = mesh->Clone();
        ownCopy_ = mesh.get();
    }
    return mesh.get();
}

}  // namespace engine

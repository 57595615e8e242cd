/*
 * Describes a mesh shape to the physics world, using the collider's own mesh before the one on the
 * MeshFilter.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/graphics/MeshFilter.h"

namespace engine {

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    // There is no equality test here: setting the same mesh again still marks the shape dirty.
    sharedMesh_ = std::move(mesh);
    GeometryChanged();
}

void MeshCollider::SetConvex(bool convex) {
    if (convex_ == convex) return;
    convex_ = convex;
    GeometryChanged();
}

const Mesh* MeshCollider::collisionMesh() const {
    if (sharedMesh_) return sharedMesh_.get();
    // Looked up on each call, so a mesh swapped on the filter is picked up.
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

ColliderGeometry MeshCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Mesh;
    g.mesh = collisionMesh();
    g.convex = convex_;
    return g;
}

}  // namespace engine

#pragma once

#include <memory>

#include "engine/physics/Collider.h"

namespace engine {

// A collision shape from a mesh's vertices: on a moving body (or when `convex`) the convex hull
// of the vertices, simplified to at most 64 points; on a static one the triangles themselves.
// Without a mesh of its own it uses the object's MeshFilter mesh. Replacing the mesh, or
// changing the vertices of the one it has (its version), rebuilds the shape before the next
// step or query.
class MeshCollider : public Collider {
  public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

    // The mesh the shape is built from: sharedMesh, else the MeshFilter's.
    const Mesh* collisionMesh() const;

    ColliderGeometry geometry() const override;

  private:
    std::shared_ptr<Mesh> sharedMesh_;
    bool convex_ = false;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

namespace detail {
class World;
struct Body;
struct TriggerVolume;
struct ShapeHolder;
}  // namespace detail

// The shape a collider asks the physics world for, in its own object's frame before that
// object's scale (which the world applies).
struct ColliderGeometry {
    enum class Kind { None, Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    Vector3 center{0.0f};
    Vector3 size{1.0f};          // Box
    float radius = 0.5f;         // Sphere, Capsule
    float height = 2.0f;         // Capsule, end to end (at least 2 × radius)
    int direction = 1;           // Capsule axis: 0 X, 1 Y, 2 Z
    const Mesh* mesh = nullptr;  // Mesh
    bool convex = false;         // Mesh: a hull even on a static body
};

// A shape on a GameObject. Colliders on an object and its children form one compound body
// with the nearest Rigidbody at or above them; a collider with no Rigidbody above it is static.
// A trigger collider never pushes anything: bodies that move into it are reported through
// OnTriggerEnter instead.
//
// A collider takes part while it is active and enabled. Subclasses that override OnEnable or
// OnDisable must call these.
class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    const PhysicsMaterial& material() const { return material_; }
    void SetMaterial(const PhysicsMaterial& material);

    // World-space box around the collider, from its geometry and Transform.
    Bounds bounds() const;
    // The body it belongs to; null for a static collider (or one not in a world).
    Rigidbody* attachedRigidbody() const;
    // True while the physics world holds it (active, enabled, not destroyed).
    bool inWorld() const { return body_ != nullptr || trigger_ != nullptr; }

    // What the world builds; subclasses describe their shape.
    virtual ColliderGeometry geometry() const = 0;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // The geometry changed: the shape is rebuilt before the next step or query.
    void GeometryChanged();

  private:
    friend class detail::World;

    bool isTrigger_ = false;
    PhysicsMaterial material_;

    detail::World* world_ = nullptr;  // set while registered
    detail::Body* body_ = nullptr;
    detail::TriggerVolume* trigger_ = nullptr;
    // The built shape and what it was built for.
    std::shared_ptr<detail::ShapeHolder> shape_;
    bool shapeDirty_ = true;
};

}  // namespace engine

/*
 * Keeps colliders registered with the physics world and passes their changes on to it. Setters
 * store the value first and notify the world only while world_ is set, so a collider outside any
 * world can still be edited. Changes of shape or material also set shapeDirty_. The world box
 * comes from geometry() and the Transform alone, so it needs no registration.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/World.h"

namespace engine {

Collider::~Collider() {
    if (world_) world_->RemoveCollider(*this);
}

void Collider::OnEnable() {
    PhysicsWorld::Of(engine()).internal().AddCollider(*this);
}

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    if (world_) world_->ColliderTriggerChanged(*this);
}

void Collider::SetMaterial(const PhysicsMaterial& material) {
    if (material_ == material) return;
    material_ = material;
    GeometryChanged();
}

void Collider::GeometryChanged() {
    // Set even when world_ is null, so an edit made while disabled is not forgotten.
    shapeDirty_ = true;
    if (world_) world_->ColliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (body_) return body_->rigidbody;
    // A trigger has no body_ and is reached through its volume, whose owner may be null.
    if (trigger_ && trigger_->owner) return trigger_->owner->rigidbody;
    return nullptr;
}

Bounds Collider::bounds() const {
    const ColliderGeometry g = geometry();
    const Matrix4 m = transform().localToWorldMatrix();
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            return Bounds{g.center, glm::abs(g.size) * 0.5f}.Transformed(m);
        case ColliderGeometry::Kind::Sphere: {
            // The longest matrix column is the largest axis scale: scale (1, 3, 2) with radius 0.5
            // gives 1.5 each way.
            const float scale = std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])),
                                          glm::length(Vector3(m[2]))});
            return Bounds{Vector3(m * glm::vec4(g.center, 1.0f)), Vector3(g.radius * scale)};
        }
        case ColliderGeometry::Kind::Capsule: {
            Vector3 extents(std::abs(g.radius));
            const int axis = std::clamp(g.direction, 0, 2);
            // Half the height already includes the cap, but cannot fall below the radius: height
            // 0.6 with radius 0.5 gives 0.5, not 0.3.
            extents[axis] = std::max(std::abs(g.height) * 0.5f, std::abs(g.radius));
            return Bounds{g.center, extents}.Transformed(m);
        }
        case ColliderGeometry::Kind::Mesh:
            if (g.mesh) return g.mesh->bounds().Transformed(m);
            break;
        case ColliderGeometry::Kind::None:
            break;
    }
    // Reached for kind None or a missing mesh: a box without extent at the object's position.
    return Bounds{transform().position(), Vector3(0.0f)};
}

}  // namespace engine

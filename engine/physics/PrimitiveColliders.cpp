/*
 * Holds the dimensions of box, sphere and capsule colliders and describes them to the physics
 * world. A setter stores a changed value and calls GeometryChanged, which marks the shape as out
 * of date; geometry() then copies the current values into a ColliderGeometry tagged with its kind.
 */
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

#include <algorithm>

namespace engine {

void BoxCollider::SetCenter(const Vector3& center) {
    // Setting the same value every frame must not force a rebuild.
    if (center_ == center) return;
    center_ = center;
    GeometryChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
    if (size_ == size) return;
    // Stored with its sign; Collider::bounds() takes the absolute value.
    size_ = size;
    GeometryChanged();
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = center_;
    g.size = size_;
    return g;
}

void SphereCollider::SetCenter(const Vector3& center) {
    if (center_ == center) return;
    center_ = center;
    GeometryChanged();
}

void SphereCollider::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    GeometryChanged();
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = center_;
    // For a sphere Collider::bounds() reads only the centre and radius, so the other fields keep
    // their defaults.
    g.radius = radius_;
    return g;
}

void CapsuleCollider::SetCenter(const Vector3& center) {
    if (center_ == center) return;
    center_ = center;
    GeometryChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    GeometryChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (height_ == height) return;
    height_ = height;
    GeometryChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Clamped before the comparison, so an axis of 5 becomes 2 and changes nothing on a capsule
    // already along Z.
    axis = std::clamp(axis, 0, 2);
    if (direction_ == axis) return;
    direction_ = axis;
    GeometryChanged();
}

ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center_;
    g.radius = radius_;
    g.height = height_;
    g.direction = direction_;
    return g;
}

}  // namespace engine

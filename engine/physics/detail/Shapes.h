#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine::detail {

// A Bullet shape built from one collider's geometry at one scale, with the arrays a triangle
// mesh shape reads from.
struct ShapeHolder {
    std::unique_ptr<btCollisionShape> shape;  // null: the geometry gives no shape
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;

    // Where the shape sits in the collider object's (unscaled) frame.
    btTransform offset = btTransform::getIdentity();
    // Centre of its volume in the shape's own frame, and the volume (for the centre of mass).
    btVector3 centroid{0, 0, 0};
    float volume = 0.0f;

    // What it was built from.
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::None;
    Vector3 scale{1.0f};
    bool moving = false;
    uint64_t meshId = 0;
    uint64_t meshVersion = 0;

    bool Matches(const ColliderGeometry& geometry, const Vector3& scale, bool moving) const;
};

// Moving bodies (and convex mesh colliders) get a convex hull of at most this many points.
constexpr int kMaxHullPoints = 64;

std::shared_ptr<ShapeHolder> BuildShape(const ColliderGeometry& geometry, const Vector3& scale,
                                        bool moving);

// The points of a hull around `points`: those extreme along kMaxHullPoints fixed directions
// (all of them when there are few). Deterministic, in a fixed order.
std::vector<btVector3> SimplifiedHullPoints(const std::vector<btVector3>& points);
// Those directions, the six axes first.
const std::array<btVector3, kMaxHullPoints>& HullDirections();

}  // namespace engine::detail

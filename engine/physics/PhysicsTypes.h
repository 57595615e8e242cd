#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Surface of a collider. A body uses the material of its first collider; the two bodies of a
// contact combine theirs by averaging.
struct PhysicsMaterial {
    float friction = 0.6f;
    float bounciness = 0.0f;  // 0 keeps nothing of the impact speed, 1 bounces back fully
    bool operator==(const PhysicsMaterial&) const = default;
};

// How Rigidbody::AddForce reads its vector.
enum class ForceMode {
    Force,           // newtons, over the next step (mass matters)
    Acceleration,    // m/s², over the next step (mass ignored)
    Impulse,         // N·s, at once (mass matters)
    VelocityChange,  // m/s, at once (mass ignored)
};

// Interpolate: the Transform shown each frame is blended between the last two physics steps,
// so a body moves smoothly when frames and fixed steps do not line up.
enum class Interpolation { None, Interpolate };

// Axes a body may not move along or turn about (world axes).
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 0,
    FreezePositionY = 1u << 1,
    FreezePositionZ = 1u << 2,
    FreezeRotationX = 1u << 3,
    FreezeRotationY = 1u << 4,
    FreezeRotationZ = 1u << 5,
    FreezePosition = 0x7u,
    FreezeRotation = 0x38u,
    FreezeAll = 0x3Fu,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

// One point where two bodies touch, seen from one of them ("this").
struct ContactPoint {
    Vector3 point{0.0f};                // world position, on the surface of thisCollider
    Vector3 normal{0.0f};               // world direction from the other body towards this one
    Collider* thisCollider = nullptr;   // ours
    Collider* otherCollider = nullptr;  // theirs
    float separation = 0.0f;            // distance between the surfaces; negative: overlapping
};

// Two bodies that started touching in the last physics step, seen from one of them. Each body
// gets its own Collision: `contacts` lie on its own colliders, the other fields name the other.
struct Collision {
    // The other body's velocity relative to ours where they touch (the mean contact point),
    // taken just before the step that brought them together: theirs minus ours. For a body that
    // drives into a wall it points back against its motion, the way the impact pushes it; its
    // length is the closing speed.
    Vector3 relativeVelocity{0.0f};
    Collider* collider = nullptr;      // the other collider (of the first contact point)
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other body's rigid body; null for a static one
    std::vector<ContactPoint> contacts;

    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
};

constexpr uint32_t kAllLayers = ~0u;

// What a ray, sweep or overlap query may report.
struct QueryFilter {
    uint32_t layerMask = kAllLayers;  // bit n: colliders whose object is on layer n
    bool hitTriggers = false;
    const Rigidbody* ignoreBody = nullptr;  // this body's colliders are skipped (a car's own rays)
    // So are the bodies held on to ignoreBody by a fixed joint that holds (a car's loose
    // panels), before the query looks at their shapes.
    bool ignoreHeldBodies = false;
    // Asked of each collider a query meets: false looks through it (a car's own loose panels),
    // so a nearest-hit query stops at the first one it accepts.
    bool (*accept)(const Collider& collider, const void* context) = nullptr;
    const void* acceptContext = nullptr;
};

struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};   // of the surface hit, world space
    float distance = 0.0f;  // from the origin along the (normalised) direction
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the hit collider's body; null for a static one

    GameObject* gameObject() const;
    Transform* transform() const;
};

}  // namespace engine

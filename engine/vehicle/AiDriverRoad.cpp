// The computer driver's reading of the road ahead: how fast each coming bend and jump may be
// taken, and how early to brake for them.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"

namespace engine {
namespace {

// Reading the road ahead: it looks as far as it needs to brake from its speed, plus this much
// (metres), over at most this many waypoints; and it allows this long (seconds) for its speed
// to follow what it asks.
constexpr float kLookBeyondStop = 30.0f;
constexpr int kMostWaypointsAhead = 24;
constexpr float kReactionTime = 0.3f;
// Downhill the brakes lose what gravity adds, but it never plans with less than this share.
constexpr float kLeastDownhillBraking = 0.4f;
// Hits facing up more than this are ground or a ramp.
constexpr float kGroundNormal = 0.7f;

// Pitched up this much (rise over run) more steeply than the path climbs, it is on a ramp.
constexpr float kRampPitch = 0.06f;

// Off the ground this long (seconds) at this speed (km/h) or more, it was a jump.
constexpr float kJumpAirTime = 0.25f;
constexpr float kJumpMinSpeed = 30.0f;

// Looking for kickers: this far beyond where it would have to start braking for one, but no
// further than kFurthestRampLook (metres), from this high above the path; a road surface this
// much higher than it lies elsewhere is a ramp. The usual height follows the road by this share
// a look (one every other step: 5 % a step).
constexpr float kRampLookBeyond = 10.0f;
constexpr float kFurthestRampLook = 90.0f;
constexpr float kRampProbeHeight = 2.0f;
constexpr float kRampRise = 0.3f;
constexpr float kRoadHeightFollow = 0.0975f;

Vector3 Flat(const Vector3& v) {
    return Vector3(v.x, 0.0f, v.z);
}

// The radius of the circle through three points on the ground plan; a straight is endless.
float BendRadius(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = Flat(b - a), bc = Flat(c - b), ca = Flat(a - c);
    const float twiceArea = std::abs(ab.x * bc.z - ab.z * bc.x);
    const float sides = glm::length(ab) * glm::length(bc) * glm::length(ca);
    if (twiceArea < 1e-4f * std::max(sides, 1e-3f)) return 1e9f;
    return sides / (2.0f * twiceArea);
}

}  // namespace

void AiDriver::UpdateLimits(const VehicleController& car, const Rigidbody& body) {
    if (car.brakeTorque == limits_.brakeTorque && body.mass() == limits_.mass) return;
    limits_.brakeTorque = car.brakeTorque;
    limits_.mass = body.mass();
    const float g = glm::length(World().gravity());
    float sideways = 0.0f, along = 0.0f, brakeForce = 0.0f;
    int count = 0;
    for (const WheelCollider* wheel : car.wheels()) {
        sideways += wheel->sidewaysFriction.extremumValue * wheel->sidewaysFriction.stiffness;
        along += wheel->forwardFriction.extremumValue * wheel->forwardFriction.stiffness;
        brakeForce += std::max(car.brakeTorque, 0.0f) / std::max(wheel->radius, 0.05f);
        ++count;
    }
    if (count == 0) {
        limits_.lateral = limits_.braking = 0.0f;
        return;
    }
    // The tyres grip the ground with their peak friction times the weight on them; the brakes
    // (anti-lock on) stop the car no harder than either they or the tyres allow.
    const float mass = std::max(body.mass(), 1.0f);
    const float lateral = sideways / static_cast<float>(count) * g;
    const float braking = std::min(along / static_cast<float>(count) * g, brakeForce / mass);
    limits_.lateral = Clamp01(cornerGrip) * lateral;
    limits_.braking = Clamp01(brakingGrip) * braking;
}

float AiDriver::RoadSpeed(const Vector3& position, float kmh) const {
    const VehicleController& car = *car_.get();
    const int n = waypointCount();
    const float top = std::max(car.maxspeed, minCornerSpeed) / 3.6f;
    if (n < 3 || limits_.lateral <= 0.0f || limits_.braking <= 0.0f) return top * 3.6f;
    const float g = glm::length(World().gravity());
    const float v = std::max(kmh, 0.0f) / 3.6f;
    const float slowest = minCornerSpeed / 3.6f;
    const float lookAhead = v * v / (2.0f * limits_.braking) + v * kReactionTime + kLookBeyondStop;

    // Along the path from the car: at each waypoint the bend through it and its neighbours (or
    // a jump there), and the speed the car may have now to be down to that speed where the bend
    // begins, half a leg before the waypoint. `budget` sums deceleration × distance over the
    // legs on the way.
    auto brakingOn = [&](const Vector3& from, const Vector3& to) {
        const float length = glm::length(Flat(to - from));
        const float grade = length > 1e-3f ? (to.y - from.y) / length : 0.0f;
        return std::max(limits_.braking + g * grade, kLeastDownhillBraking * limits_.braking);
    };
    Vector3 before = WaypointPosition(current_ - 1), at = WaypointPosition(current_);
    float legIn = glm::length(Flat(at - before));
    float decelIn = brakingOn(before, at);
    float distance = glm::length(Flat(at - position));
    float budget = decelIn * distance;
    float allowed = top;
    // The bend it is in: the waypoint it has just taken, until half the leg on from it.
    const Vector3 taken = WaypointPosition(current_ - 1);
    if (glm::length(Flat(position - taken)) < 0.5f * legIn + static_cast<float>(passRadius)) {
        const float radius = BendRadius(WaypointPosition(current_ - 2), taken, at);
        allowed = std::min(allowed, std::max(std::sqrt(limits_.lateral * radius), slowest));
    }
    const int ahead = std::min(n, kMostWaypointsAhead);
    for (int k = 0; k < ahead; ++k) {
        const Vector3 after = WaypointPosition(current_ + k + 1);
        float bend = std::max(std::sqrt(limits_.lateral * BendRadius(before, at, after)), slowest);
        const float early = std::min(0.5f * legIn, k == 0 ? distance : legIn);
        const size_t index = static_cast<size_t>(((current_ + k) % n + n) % n);
        if (index < jumpAt_.size() && jumpAt_[index]) bend = std::min(bend, jumpSpeed / 3.6f);
        const float room = std::max(budget - decelIn * (early + v * kReactionTime), 0.0f);
        allowed = std::min(allowed, std::sqrt(bend * bend + 2.0f * room));
        if (distance > lookAhead) break;
        const float legOut = glm::length(Flat(after - at));
        const float decelOut = brakingOn(at, after);
        budget += decelOut * legOut;
        distance += legOut;
        before = at;
        at = after;
        legIn = legOut;
        decelIn = decelOut;
    }
    return allowed * 3.6f;
}

bool AiDriver::JumpAt(int index) const {
    const int n = static_cast<int>(jumpAt_.size());
    return n > 0 && jumpAt_[static_cast<size_t>(((index % n) + n) % n)] != 0;
}

void AiDriver::WatchForJumps(bool grounded, const Vector3& position, float kmh, float dt) {
    if (grounded) {
        airborneFor_ = 0.0f;
        lastOnGround_ = position;
        return;
    }
    const float before = airborneFor_;
    airborneFor_ += dt;
    const int n = waypointCount();
    if (before >= kJumpAirTime || airborneFor_ < kJumpAirTime || kmh < kJumpMinSpeed ||
        static_cast<int>(jumpAt_.size()) != n) {
        return;
    }
    MarkJumpNear(lastOnGround_);
}

void AiDriver::MarkJumpNear(const Vector3& point) {
    const int n = waypointCount();
    if (n == 0 || static_cast<int>(jumpAt_.size()) != n) return;
    // The waypoint nearest to it, among those about the car and ahead of it.
    int nearest = current_;
    float best = 1e30f;
    for (int k = current_ - 2; k <= current_ + kMostWaypointsAhead && k - current_ < n; ++k) {
        const float d = glm::length(Flat(WaypointPosition(k) - point));
        if (d < best) {
            best = d;
            nearest = ((k % n) + n) % n;
        }
    }
    jumpAt_[static_cast<size_t>(nearest)] = 1;
}

void AiDriver::LookForRamps(const Vector3& position, float kmh) {
    const float v = kmh / 3.6f, slow = jumpSpeed / 3.6f;
    if (waypointCount() < 2 || v <= slow || limits_.braking <= 0.0f) {
        roadAbovePathKnown_ = false;
        return;
    }
    const float reach =
        (v * v - slow * slow) / (2.0f * limits_.braking) + v * kReactionTime + kRampLookBeyond;
    const Vector3 ahead =
        PathPointAhead(position, std::min(reach, kFurthestRampLook), nullptr, true);
    QueryFilter filter;
    filter.ignoreBody = body_.get();
    RaycastHit hit;
    const Vector3 down(0.0f, -1.0f, 0.0f);
    if (!World().Raycast(ahead - down * kRampProbeHeight, down, 2.0f * kRampProbeHeight, hit,
                         filter) ||
        hit.rigidbody || hit.normal.y < kGroundNormal) {
        return;  // nothing, a car, or no road surface to read
    }
    // The road keeps its height against the path; a kicker rises out of it.
    const float above = hit.point.y - ahead.y;
    if (!roadAbovePathKnown_) {
        roadAbovePath_ = above;
        roadAbovePathKnown_ = true;
    } else if (above - roadAbovePath_ > kRampRise) {
        MarkJumpNear(ahead);
    } else {
        roadAbovePath_ += (above - roadAbovePath_) * kRoadHeightFollow;
    }
}

bool AiDriver::OnARamp(const Vector3& forward) const {
    // Nose up more steeply than the path climbs here: on a kicker.
    const Vector3 from = WaypointPosition(current_ - 1), to = WaypointPosition(current_);
    const float length = glm::length(Flat(to - from));
    if (waypointCount() < 2 || length < 1e-3f) return false;
    const float climb = (to.y - from.y) / length;
    const float pitch = forward.y / std::max(glm::length(Flat(forward)), 1e-3f);
    return pitch - climb > kRampPitch;
}

}  // namespace engine

#include "engine/vehicle/AiDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"

namespace engine {
namespace {

constexpr float kStuckSpeed = 3.0f;     // km/h: slower than this while trying is no progress
constexpr float kSensorHeight = 0.6f;   // metres above the car's origin
constexpr float kSideRayAngle = 25.0f;  // degrees off the nose
constexpr float kGroundNormal = 0.7f;   // hits facing up more than this are ground or a ramp

// Degrees off the nose: an aim further round than this lies behind the car.
constexpr float kTurnRoundAngle = 100.0f;
// Turning round it goes no faster than this (km/h), and backs out of the turn when a wall is
// this close ahead (metres), until the aim is within kTurnedRoundAngle of the nose.
constexpr float kTurnRoundSpeed = 20.0f;
constexpr float kTurnRoundRoom = 4.0f;
constexpr float kTurnRoundCreep = 6.0f;    // km/h it still creeps at towards that room
constexpr float kTurnRoundBackOff = 1.5f;  // metres: within this much more it backs out
constexpr float kTurnedRoundAngle = 60.0f;

// The point it steers at is never nearer than this many pass radii, nor further than this.
constexpr float kNearestAimShare = 0.8f;
constexpr float kFurthestAim = 40.0f;  // metres
// Going round things at speed: the rays' steering counts fully up to this speed (km/h), and
// falls with speed above it, to no less than this share.
constexpr float kAvoidFullUpTo = 60.0f;
constexpr float kLeastAvoidShare = 0.3f;
// From the grid it keeps to its side of the path, at most this far off it (metres), for this
// long (seconds), then drifts back onto it over this long.
constexpr float kWidestLane = 3.5f;
constexpr float kLaneHold = 6.0f;
constexpr float kLaneFade = 6.0f;
// A waypoint it has driven past (beside the next leg) counts as passed within this many pass
// radii of it.
constexpr float kPastReach = 2.5f;

// Sliding more than kSlideLiftFrom degrees off its heading (moving faster than kSlideCheckSpeed
// m/s) it lifts off the throttle, all of it kSlideLiftOver degrees later.
constexpr float kSlideCheckSpeed = 5.0f;
constexpr float kSlideLiftFrom = 6.0f;
constexpr float kSlideLiftOver = 10.0f;

// Behind another car it keeps at least this far from its back (from our middle, metres).
constexpr float kFollowGap = 6.0f;
constexpr float kClosingToPass = 4.0f;      // m/s faster than the car ahead: goes round it
constexpr float kFurthestCarSeen = 120.0f;  // metres the nose ray reaches at most
constexpr float kEdgeRoundSpeed = 12.0f;    // km/h past a car that stands in the way
constexpr float kStandingSpeed = 1.0f;      // m/s: a car ahead slower than this stands
// This much (km/h) faster than it wants, it brakes fully.
constexpr float kFullBrakeOver = 8.0f;
// A chaser within this many metres of its target, closing on it slower than kShoveClosing m/s
// (pushing it along after a ram), for kShoveTime seconds, backs off to charge again.
constexpr float kShoveReach = 6.0f;
constexpr float kShoveClosing = 1.0f;
constexpr float kShoveTime = 1.0f;
// Backing off for a run-up, a car that stands this long (seconds) instead of going backwards
// has something behind it: it charges from where it is.
constexpr float kRunUpBlockedAfter = 0.8f;

Vector3 Flat(const Vector3& v) {
    return Vector3(v.x, 0.0f, v.z);
}

// Degrees from `from` to `to` about world up, > 0 to the right.
float SignedYaw(const Vector3& from, const Vector3& to) {
    const Vector3 a = Flat(from), b = Flat(to);
    return glm::degrees(std::atan2(a.z * b.x - a.x * b.z, a.x * b.x + a.z * b.z));
}

}  // namespace

void AiDriver::SetWaypoints(const std::vector<Transform*>& nodes) {
    waypoints_.clear();
    for (Transform* node : nodes) {
        if (node) waypoints_.push_back({node, node->position()});
    }
    Restart();
}

void AiDriver::SetWaypoints(const std::vector<Vector3>& points) {
    waypoints_.clear();
    for (const Vector3& point : points) waypoints_.push_back({nullptr, point});
    Restart();
}

Vector3 AiDriver::WaypointPosition(int index) const {
    if (waypoints_.empty()) return Vector3(0.0f);
    const int n = static_cast<int>(waypoints_.size());
    const Waypoint& waypoint = waypoints_[static_cast<size_t>(((index % n) + n) % n)];
    Transform* node = waypoint.node.get();
    return node ? node->position() : waypoint.point;
}

void AiDriver::Restart() {
    jumpAt_.assign(waypoints_.size(), 0);
    airborneFor_ = 0.0f;
    current_ = 0;
    started_ = false;
    laps_ = 0;
}

VehicleController* AiDriver::Car() {
    if (!car_) car_ = GetComponent<VehicleController>();
    return car_.get();
}

void AiDriver::OnEnable() {
    // A driver added before its car is marked as the player's takes the car at once; TakeOver
    // hands it back at the next step when the mark comes later and the autopilot is off.
    VehicleController* car = Car();
    if (car && !car->isPlayerCar) {
        car->externalController = true;
        tookOver_ = true;
    }
}

void AiDriver::OnDisable() {
    VehicleController* car = car_.get();
    if (car && tookOver_) car->externalController = false;
    tookOver_ = false;
}

bool AiDriver::TakeOver(VehicleController& car) {
    if (!car.isPlayerCar) {
        car.externalController = true;
        tookOver_ = true;
        return true;
    }
    const Input* input = engine().Get<Input>();
    const bool autopilot = input && input->driving().autopilot;
    if (autopilot != tookOver_) {
        car.externalController = autopilot;  // hands the player's car over, and back
        tookOver_ = autopilot;
    }
    // The car's own scripts may switch outside input off again every step (a networked car
    // does, on its owner): while the autopilot drives, the switch stays on.
    if (autopilot) car.externalController = true;
    return autopilot;
}

void AiDriver::FixedUpdate() {
    ++steps_;
    VehicleController* car = Car();
    if (!car || !TakeOver(*car)) return;
    if (!body_) body_ = car->rigidbody();
    Rigidbody* body = body_.get();
    if (!body || !car->canControl) {
        stuckFor_ = 0.0f;
        reverseLeft_ = 0.0f;
        runningUp_ = rammedTarget_ = false;
        return;
    }
    const float dt = engine().time().fixedDeltaTime;
    const Vector3 position = body->position();
    const Quaternion rotation = body->rotation();
    const Vector3 forward = rotation * Vector3(0, 0, 1);
    const float kmh = glm::dot(body->velocity(), forward) * 3.6f;

    if (reverseLeft_ > 0.0f) {
        BackOut(*car, position, forward, kmh, dt);
        rammedTarget_ = false;
        return;
    }
    Drive drive = mode == Mode::ChaseTarget ? Chase(position, forward, kmh, dt)
                                            : FollowPath(position, forward, kmh);
    const Avoid avoid =
        Avoidance(position, rotation, kmh, mode == Mode::FollowWaypoints, drive.steer);
    // Turning round, the walls beside a narrow road must not hold the car on its wrong-way
    // course: it swings round on the aim alone and backs out where it meets a wall.
    if (!drive.turningRound) {
        // The closer something is ahead, the more going round it counts over the aim; at speed
        // a little steering goes a long way, so it goes round more gently.
        const float share =
            std::clamp(kAvoidFullUpTo / std::max(std::abs(kmh), 1.0f), kLeastAvoidShare, 1.0f);
        drive.steer = std::clamp(drive.steer * (1.0f - avoid.blocked * share) + avoid.steer * share,
                                 -1.0f, 1.0f);
    }
    if (drive.wanted >= 0.0f) SetPedals(drive, SpeedToHold(drive, avoid), kmh);
    if (avoid.brake > 0.0f) {
        drive.gas = std::min(drive.gas, 1.0f - avoid.brake);
        drive.brake = std::max(drive.brake, avoid.brake);
    }
    const bool grounded = car->isGrounded();
    if (mode == Mode::FollowWaypoints) {
        WatchForJumps(grounded, position, kmh, dt);
        KeepGrip(drive, glm::inverse(rotation) * body->velocity());
    }
    if (!grounded) {
        // In the air (over a jump): wheels straight and off the brakes, so that it lands
        // going the way it flies.
        drive.steer = 0.0f;
        drive.brake = 0.0f;
    } else if (mode == Mode::FollowWaypoints && OnARamp(forward)) {
        drive.steer = 0.0f;  // takes off straight
    }

    if (drive.turningRound && avoid.wallAhead < kTurnRoundRoom + kTurnRoundBackOff &&
        std::abs(kmh) < 2.0f * kStuckSpeed) {
        StartBackingOut(drive.steer);
        reversingToTurn_ = true;
    } else if (drive.backOff) {
        StartRunUp();
    } else {
        const bool trying = drive.gas > 0.3f;
        stuckFor_ = trying && std::abs(kmh) < kStuckSpeed ? stuckFor_ + dt : 0.0f;
        if (stuckFor_ >= stuckTime) {
            StartBackingOut(drive.steer);
            ++timesStuck_;
        }
    }
    Write(*car, drive);
}

void AiDriver::BackOut(VehicleController& car, const Vector3& position, const Vector3& forward,
                       float kmh, float dt) {
    // Reverse with the steering the other way; out of a turn-round only until the nose has
    // swung round far enough to drive on.
    reverseLeft_ -= dt;
    if (reversingToTurn_ && waypointCount() > 0) {
        const Vector3 aim = PathPointAhead(position, static_cast<float>(passRadius));
        if (std::abs(SignedYaw(forward, aim - position)) < kTurnedRoundAngle) reverseLeft_ = 0.0f;
    }
    if (runningUp_) {
        // Backing off for a run-up: the nose swings onto the target (going backwards the
        // steering works the other way round), until there is room enough to charge, or
        // something behind stops the car.
        runUpFor_ += dt;
        runUpStill_ = std::abs(kmh) < kStuckSpeed ? runUpStill_ + dt : 0.0f;
        const Transform* prey = target.get();
        const float distance = prey ? glm::length(Flat(prey->position() - position)) : 0.0f;
        const bool blocked = runUpStill_ > kRunUpBlockedAfter;
        reverseSteer_ = prey ? -SteerTowards(position, forward, prey->position()) : 0.0f;
        if (!prey || distance >= runUpDistance || runUpFor_ >= runUpTime || blocked) {
            reverseLeft_ = 0.0f;
            runningUp_ = false;
        }
    }
    Write(car, Drive{0.0f, 1.0f, reverseSteer_, 0.0f, false});
    if (reverseLeft_ <= 0.0f) {
        stuckFor_ = 0.0f;
        shovingFor_ = 0.0f;
        runningUp_ = false;
    }
}

void AiDriver::StartRunUp() {
    reverseLeft_ = std::max(runUpTime, 0.01f);
    reverseSteer_ = 0.0f;
    reversingToTurn_ = false;
    runningUp_ = true;
    runUpFor_ = runUpStill_ = 0.0f;
    stuckFor_ = 0.0f;
    shovingFor_ = 0.0f;
}

void AiDriver::OnCollisionEnter(const Collision& collision) {
    if (mode == Mode::ChaseTarget && PartOfTarget(collision)) rammedTarget_ = true;
}

bool AiDriver::PartOfTarget(const Collision& collision) const {
    const Transform* prey = target.get();
    if (!prey) return false;
    const Transform* other = collision.transform();
    if (other && other->IsChildOf(*prey)) return true;
    const Rigidbody* body = collision.rigidbody;
    if (!body) return false;
    for (const FixedJoint* joint : body->gameObject().GetComponents<FixedJoint>()) {
        const Rigidbody* holder = joint->broken() ? nullptr : joint->connectedBody();
        if (holder && holder->transform().IsChildOf(*prey)) return true;
    }
    return false;
}

float AiDriver::SpeedToHold(const Drive& drive, const Avoid& avoid) {
    float wanted = drive.wanted;
    const float braking = std::max(limits_.braking, 1.0f);
    if (avoid.carAhead < 1e8f) {
        // Behind a car it cannot get by yet: no faster than it can still stop behind it (and
        // slower than it when too close), but edging round one that stands.
        const float room = avoid.carAhead - kFollowGap;
        const float ahead = std::max(avoid.carAheadSpeed, 0.0f);
        const float keep = ahead + std::copysign(std::sqrt(2.0f * braking * std::abs(room)), room);
        const float least = ahead < kStandingSpeed ? kEdgeRoundSpeed : 0.0f;
        wanted = std::min(wanted, std::max(keep * 3.6f, least));
    }
    if (drive.turningRound) {
        // Swinging round towards a wall: slow enough to stop short of it and back out.
        const float room = std::max(avoid.wallAhead - kTurnRoundRoom, 0.0f);
        const float stop = std::sqrt(2.0f * braking * room) * 3.6f;
        wanted = std::min(wanted, std::max(stop, kTurnRoundCreep));
    }
    wantedSpeed_ = wanted;
    return wanted;
}

void AiDriver::KeepGrip(Drive& drive, const Vector3& localVelocity) const {
    // Sliding sideways (a powerful car stepping out): off the throttle until it grips.
    if (localVelocity.z <= kSlideCheckSpeed) return;
    const float slide = glm::degrees(std::atan2(std::abs(localVelocity.x), localVelocity.z));
    drive.gas *= 1.0f - Clamp01((slide - kSlideLiftFrom) / kSlideLiftOver);
}

void AiDriver::StartBackingOut(float steer) {
    reverseLeft_ = reverseTime;
    const float otherWay = reverseSteer_ > 0.0f ? -1.0f : 1.0f;  // after a straight one too
    reverseSteer_ = steer > 0.05f ? -1.0f : (steer < -0.05f ? 1.0f : otherWay);
    reversingToTurn_ = false;
    runningUp_ = false;
    stuckFor_ = 0.0f;
}

void AiDriver::PickStartWaypoint(const Vector3& position, const Vector3& forward) {
    // The nearest waypoint, or the one after it when the nearest is behind.
    const int n = waypointCount();
    int nearest = 0;
    float best = 1e30f;
    for (int i = 0; i < n; ++i) {
        const float d = glm::length(Flat(WaypointPosition(i) - position));
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    const Vector3 to = WaypointPosition(nearest) - position;
    if (glm::dot(Flat(to), Flat(forward)) < 0.0f && best > 1e-3f) nearest = (nearest + 1) % n;
    current_ = nearest;
    started_ = true;
    // Off to one side of the path (a place on the grid): it keeps to that side for a while, so
    // that the cars of a grid do not all make for the same line at the start.
    const Vector3 from = WaypointPosition(current_ - 1);
    const Vector3 leg = Flat(WaypointPosition(current_) - from);
    const float length = glm::length(leg);
    const Vector3 right = length > 1e-3f ? Vector3(leg.z, 0.0f, -leg.x) / length : Vector3(0.0f);
    lane_ = std::clamp(glm::dot(Flat(position - from), right), -kWidestLane, kWidestLane);
    laneAge_ = 0.0f;
}

float AiDriver::Lane() const {
    const float fading = Clamp01((laneAge_ - kLaneHold) / kLaneFade);
    return lane_ * (1.0f - fading);
}

void AiDriver::PassWaypoints(const Vector3& position) {
    const int n = waypointCount();
    const float reach = static_cast<float>(std::max(passRadius, 1));
    // Several may fall within reach at once on a tight path.
    for (int guard = 0; guard < n; ++guard) {
        const Vector3 at = WaypointPosition(current_);
        const Vector3 from = Flat(position - at);
        const float distance = glm::length(from);
        // Past it, wide of it: ahead of it along the leg that led there.
        const Vector3 leg = Flat(at - WaypointPosition(current_ - 1));
        const bool past = n >= 2 && distance < kPastReach * reach && glm::dot(from, leg) > 0.0f;
        if (distance >= reach && !past) break;
        if (current_ == 0) ++laps_;
        current_ = (current_ + 1) % n;
    }
}

Vector3 AiDriver::PathPointAhead(const Vector3& position, float ahead, Vector3* along,
                                 bool fromBesideCar) const {
    const int n = waypointCount();
    if (along) *along = Vector3(0.0f);
    if (n < 2) return WaypointPosition(current_);
    // The nearest point to the car on a leg, and how far it is from the car.
    auto nearestOn = [&](const Vector3& from, const Vector3& to, float& distance) {
        const Vector3 leg = Flat(to - from);
        const float length2 = glm::dot(leg, leg);
        const float t =
            length2 > 1e-6f ? Clamp01(glm::dot(Flat(position - from), leg) / length2) : 1.0f;
        const Vector3 at = from + (to - from) * t;
        distance = glm::length(Flat(position - at));
        return at;
    };
    // A waypoint is taken before the car reaches it: the car may still be beside the leg
    // before the one to the current waypoint.
    float offLast = 0.0f, offThis = 0.0f;
    const Vector3 last =
        nearestOn(WaypointPosition(current_ - 2), WaypointPosition(current_ - 1), offLast);
    Vector3 at = nearestOn(WaypointPosition(current_ - 1), WaypointPosition(current_), offThis);
    Vector3 to = WaypointPosition(current_);
    float left = ahead;
    if (!fromBesideCar) {
        // Steering: from the leg to the current waypoint, a little further on than the car is
        // just after taking one; off the path it looks further along it, to swing back onto it
        // rather than across it.
        left += std::min(std::min(offLast, offThis), kFurthestAim);
    } else if (n >= 3 && offLast < offThis) {
        const Vector3 corner = WaypointPosition(current_ - 1);
        const float rest = glm::length(Flat(corner - last));
        if (rest >= left) {
            if (along && rest > 1e-3f) *along = Flat(corner - last) / rest;
            return last + (corner - last) * (left / std::max(rest, 1e-3f));
        }
        left -= rest;
        at = corner;
    }
    for (int k = 0; k < n; ++k) {
        const float rest = glm::length(Flat(to - at));
        if (rest >= left) {
            if (along && rest > 1e-3f) *along = Flat(to - at) / rest;
            return at + (to - at) * (left / std::max(rest, 1e-3f));
        }
        left -= rest;
        at = to;
        to = WaypointPosition(current_ + k + 1);
    }
    return at;
}

AiDriver::Drive AiDriver::FollowPath(const Vector3& position, const Vector3& forward, float kmh) {
    Drive drive;
    const int n = waypointCount();
    if (n == 0) return Stop(kmh);
    if (!started_) PickStartWaypoint(position, forward);
    current_ = std::clamp(current_, 0, n - 1);
    PassWaypoints(position);
    UpdateLimits(*car_.get(), *body_.get());
    if (car_->isGrounded()) LookForRamps(position, kmh);

    const float reach = static_cast<float>(std::max(passRadius, 1));
    const float ahead = std::clamp(std::max(kmh, 0.0f) / 3.6f * lookAheadTime,
                                   kNearestAimShare * reach, std::max(kFurthestAim, reach));
    laneAge_ += engine().time().fixedDeltaTime;
    Vector3 along(0.0f);
    Vector3 aim = PathPointAhead(position, ahead, &along);
    aim += Vector3(along.z, 0.0f, -along.x) * Lane();  // to its side of the path
    drive.steer = SteerTowards(position, forward, aim);
    drive.turningRound = std::abs(SignedYaw(forward, aim - position)) > kTurnRoundAngle;
    float wanted = RoadSpeed(position, kmh);
    // Sharp steering wants less speed too, and turning round far less.
    wanted *= 1.0f - 0.5f * Clamp01((std::abs(drive.steer) - 0.5f) * 2.0f);
    if (drive.turningRound) wanted = std::min(wanted, kTurnRoundSpeed);
    drive.wanted = wanted;
    return drive;
}

void AiDriver::SetPedals(Drive& drive, float wanted, float kmh) {
    const float error = wanted - kmh;
    drive.gas = drive.brake = 0.0f;
    if (error > 2.0f) {
        drive.gas = std::clamp(error / 10.0f, 0.4f, 1.0f);
    } else if (error < -2.0f) {
        drive.brake = std::clamp(-error / kFullBrakeOver, 0.2f, 1.0f);
    } else if (error > 0.0f) {
        drive.gas = 0.35f;  // holding its speed; a little over it, it coasts
    }
}

AiDriver::Drive AiDriver::Chase(const Vector3& position, const Vector3& forward, float kmh,
                                float dt) {
    Drive drive;
    Transform* prey = target.get();
    if (!prey || &prey->gameObject() == &gameObject()) {
        haveTargetPosition_ = haveTargetDistance_ = false;
        shovingFor_ = 0.0f;
        return Stop(kmh);
    }
    const Vector3 at = prey->position();
    Vector3 velocity(0.0f);
    if (const Rigidbody* body = prey->gameObject().GetComponentInParent<Rigidbody>()) {
        velocity = body->velocity();
    } else if (haveTargetPosition_ && dt > 0.0f) {
        velocity = (at - lastTargetPosition_) / dt;
    }
    lastTargetPosition_ = at;
    haveTargetPosition_ = true;
    // Where it will be by the time we get there.
    const float distance = glm::length(Flat(at - position));
    // Pushing the target along does it little harm: after a while of that it comes again.
    const bool closingIn = !haveTargetDistance_ ||
                           (lastTargetDistance_ - distance) > kShoveClosing * std::max(dt, 1e-4f);
    shovingFor_ = distance < kShoveReach && !closingIn ? shovingFor_ + dt : 0.0f;
    lastTargetDistance_ = distance;
    haveTargetDistance_ = true;
    if (shovingFor_ >= kShoveTime || rammedTarget_) {
        shovingFor_ = 0.0f;
        drive.backOff = true;
    }
    rammedTarget_ = false;
    const float closing = std::max(std::abs(kmh) / 3.6f, 5.0f);
    const float lead = std::clamp(distance / closing, 0.0f, 2.0f);
    drive.steer = SteerTowards(position, forward, at + velocity * lead);
    drive.gas = 1.0f;
    drive.boost = std::abs(drive.steer) < 0.2f && distance > 20.0f;
    return drive;
}

AiDriver::Drive AiDriver::Stop(float kmh) const {
    // Brakes while moving, then holds with the handbrake (a brake held at a standstill would
    // select reverse).
    Drive drive;
    if (std::abs(kmh) > kStuckSpeed) {
        drive.brake = 0.6f;
    } else {
        drive.handbrake = 1.0f;
    }
    return drive;
}

float AiDriver::SteerTowards(const Vector3& position, const Vector3& forward,
                             const Vector3& aim) const {
    const Vector3 to = aim - position;
    if (glm::length(Flat(to)) < 1e-3f) return 0.0f;
    return std::clamp(SignedYaw(forward, to) / std::max(fullLockAngle, 1.0f), -1.0f, 1.0f);
}

AiDriver::Avoid AiDriver::Avoidance(const Vector3& position, const Quaternion& rotation, float kmh,
                                    bool carsToo, float aimSteer) {
    PhysicsWorld& world = PhysicsWorld::Of(engine());
    const Vector3 up = rotation * Vector3(0, 1, 0);
    const Vector3 right = rotation * Vector3(1, 0, 0);
    const Vector3 forward = rotation * Vector3(0, 0, 1);
    const Vector3 origin = position + up * kSensorHeight;
    const float length = obstacleCheckDistance * std::clamp(std::abs(kmh) / 60.0f, 0.6f, 1.5f);
    QueryFilter filter;
    filter.layerMask = obstacleLayers;
    filter.ignoreBody = body_.get();
    filter.ignoreHeldBodies = true;
    // The nearest hit that is not one of the car's own panels riding beside it: a nearest-hit
    // ray that looks through those stops at the first thing that counts.
    filter.accept = [](const Collider& collider, const void* self) {
        const Rigidbody* other = collider.attachedRigidbody();
        return !other || !static_cast<const AiDriver*>(self)->HeldByThisCar(*other);
    };
    filter.acceptContext = this;
    const Transform* prey = target.get();

    // Five rays: angled left, along the left flank, the nose, the right flank, angled right.
    struct Ray {
        float angle, offset;
    };
    const Ray rays[5] = {{-kSideRayAngle, 0.0f},
                         {0.0f, -sensorHalfWidth},
                         {0.0f, 0.0f},
                         {0.0f, sensorHalfWidth},
                         {kSideRayAngle, 0.0f}};
    // The nose ray reaches as far as the car needs to stop behind a standing car: what it sees
    // beyond the others' reach counts only as a car to keep a distance from.
    const float v = std::max(kmh, 0.0f) / 3.6f;
    const float stopping = v * v / (2.0f * std::max(limits_.braking, 1.0f)) + kFollowGap;
    const float noseLength =
        carsToo ? std::max(length, std::min(stopping, kFurthestCarSeen)) : length;
    Avoid avoid;
    float free[5];
    bool hitCar[5];
    const float dt = engine().time().fixedDeltaTime;
    for (int i = 0; i < 5; ++i) {
        free[i] = length;
        hitCar[i] = false;
        const Vector3 from = origin + right * rays[i].offset;
        const float reach = i == 2 ? noseLength : length;
        RaySeen& seen = seen_[i];
        // Two sets of rays take turns; one left out for longer (backing out) or cast for the
        // other kind of driving is cast again now.
        const bool thisTurn = (i == 1 || i == 3) == (steps_ % 2 == 0);
        if (thisTurn || seen.step < 0 || steps_ - seen.step > 1 || seen.carsToo != carsToo) {
            seen.step = steps_;
            seen.carsToo = carsToo;
            seen.something = false;
            seen.origin = from;
            seen.direction = rotation *
                             glm::angleAxis(glm::radians(rays[i].angle), Vector3(0, 1, 0)) *
                             Vector3(0, 0, 1);
            RaycastHit hit;
            if (!world.Raycast(from, seen.direction, reach, hit, filter)) continue;
            if (glm::dot(hit.normal, up) > kGroundNormal) continue;  // the road itself
            if (hit.rigidbody) {
                if (!carsToo) continue;  // a chaser rams cars
                if (prey && hit.transform() && hit.transform()->IsChildOf(*prey)) continue;
            }
            seen.something = true;
            seen.distance = hit.distance;
            seen.body = hit.rigidbody != nullptr;
            seen.rigidbody = hit.rigidbody;
        }
        if (!seen.something) continue;
        Rigidbody* other = seen.rigidbody.get();
        if (seen.body && !other) continue;  // gone since
        float distance = seen.distance;
        if (seen.step != steps_) {
            // Seen a step ago: nearer by how far we went along the ray, further by how far the
            // car it saw did.
            distance -= glm::dot(from - seen.origin, seen.direction);
            if (other) distance += glm::dot(other->velocity(), seen.direction) * dt;
            distance = std::max(distance, 0.0f);
            if (distance > reach) continue;
        }
        if (distance < length) {
            free[i] = distance;
            hitCar[i] = other != nullptr;
        } else if (!other) {
            continue;  // a wall further off than the others look
        }
        if (i >= 1 && i <= 3) {
            if (!other) {
                avoid.wallAhead = std::min(avoid.wallAhead, distance);
            } else if (distance < avoid.carAhead) {
                avoid.carAhead = distance;
                avoid.carAheadSpeed = glm::dot(other->velocity(), forward);
            }
        }
    }

    const float ahead = std::min({free[1], free[2], free[3]});
    if (ahead < length) {
        // Something ahead: go round it on the freer side (passing, when it is a car); with
        // room on both, on the side the way goes.
        avoid.blocked = Clamp01(2.0f * (1.0f - ahead / length));
        if (hitCar[1] || hitCar[2] || hitCar[3]) {
            // A car it is not catching up with is followed, not swerved round.
            const float closing = std::max(kmh / 3.6f - avoid.carAheadSpeed, 0.0f);
            avoid.blocked *= Clamp01(closing / kClosingToPass);
        }
        const float roomLeft = std::min(free[0], free[1]), roomRight = std::min(free[3], free[4]);
        float side = aimSteer < 0.0f ? -1.0f : 1.0f;
        if (std::abs(roomLeft - roomRight) > 0.5f) side = roomLeft > roomRight ? -1.0f : 1.0f;
        avoid.steer += side * avoid.blocked * avoidStrength;
        // A wall close ahead: slow down; a car ahead is gone round, and kept a distance from
        // till then (SpeedToHold).
        const bool car = hitCar[1] || hitCar[2] || hitCar[3];
        if (!car && ahead < std::max(length * 0.3f, 5.0f) && kmh > 20.0f) avoid.brake = 0.6f;
    }
    if (free[0] < length) avoid.steer += (1.0f - free[0] / length) * avoidStrength;
    if (free[4] < length) avoid.steer -= (1.0f - free[4] / length) * avoidStrength;
    return avoid;
}

bool AiDriver::HeldByThisCar(const Rigidbody& other) const {
    const FixedJoint* joint = other.GetComponent<FixedJoint>();
    return joint && !joint->broken() && joint->connectedBody() == body_.get();
}

void AiDriver::Write(VehicleController& car, const Drive& drive) const {
    car.gasInput = drive.gas;
    car.brakeInput = drive.brake;
    car.steerInput = drive.steer;
    car.handbrakeInput = drive.handbrake;
    car.boostInput = drive.boost ? 1.0f : 0.0f;
}

}  // namespace engine

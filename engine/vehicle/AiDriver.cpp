#include "engine/vehicle/AiDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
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
    current_ = 0;
    started_ = false;
    laps_ = 0;
}

VehicleController* AiDriver::Car() {
    if (!car_) car_ = GetComponent<VehicleController>();
    return car_.get();
}

void AiDriver::OnEnable() {
    VehicleController* car = Car();
    if (car && !car->isPlayerCar) car->externalController = true;
}

void AiDriver::OnDisable() {
    VehicleController* car = car_.get();
    if (car && tookOver_) car->externalController = false;
    tookOver_ = false;
}

bool AiDriver::TakeOver(VehicleController& car) {
    if (!car.isPlayerCar) {
        car.externalController = true;
        return true;
    }
    const Input* input = engine().Get<Input>();
    const bool autopilot = input && input->driving().autopilot;
    if (autopilot != tookOver_) {
        car.externalController = autopilot;  // hands the player's car over, and back
        tookOver_ = autopilot;
    }
    return autopilot;
}

void AiDriver::FixedUpdate() {
    VehicleController* car = Car();
    if (!car || !TakeOver(*car)) return;
    if (!body_) body_ = car->rigidbody();
    Rigidbody* body = body_.get();
    if (!body || !car->canControl) {
        stuckFor_ = 0.0f;
        reverseLeft_ = 0.0f;
        return;
    }
    const float dt = engine().time().fixedDeltaTime;
    const Vector3 position = body->position();
    const Quaternion rotation = body->rotation();
    const Vector3 forward = rotation * Vector3(0, 0, 1);
    const float kmh = glm::dot(body->velocity(), forward) * 3.6f;

    if (reverseLeft_ > 0.0f) {
        // Backing out: reverse with the steering the other way.
        reverseLeft_ -= dt;
        Write(*car, Drive{0.0f, 1.0f, reverseSteer_, 0.0f, false});
        if (reverseLeft_ <= 0.0f) stuckFor_ = 0.0f;
        return;
    }

    Drive drive = mode == Mode::ChaseTarget ? Chase(position, forward, kmh, dt)
                                            : FollowPath(position, forward, kmh);
    // The closer something is ahead, the more going round it counts over the aim.
    const Avoid avoid =
        Avoidance(position, rotation, kmh, mode == Mode::FollowWaypoints, drive.steer);
    // Turning round, the walls beside a narrow road must not hold the car on its wrong-way
    // course: it swings round on the aim alone and backs out where it meets a wall.
    if (!drive.turningRound) {
        drive.steer = std::clamp(drive.steer * (1.0f - avoid.blocked) + avoid.steer, -1.0f, 1.0f);
    }
    if (avoid.brake > 0.0f) {
        drive.gas = std::min(drive.gas, 1.0f - avoid.brake);
        drive.brake = std::max(drive.brake, avoid.brake);
    }

    const bool trying = drive.gas > 0.3f;
    stuckFor_ = trying && std::abs(kmh) < kStuckSpeed ? stuckFor_ + dt : 0.0f;
    if (stuckFor_ >= stuckTime) {
        reverseLeft_ = reverseTime;
        reverseSteer_ =
            drive.steer > 0.05f ? -1.0f : (drive.steer < -0.05f ? 1.0f : -reverseSteer_);
        stuckFor_ = 0.0f;
        ++timesStuck_;
    }
    Write(*car, drive);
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
}

AiDriver::Drive AiDriver::FollowPath(const Vector3& position, const Vector3& forward, float kmh) {
    Drive drive;
    const int n = waypointCount();
    if (n == 0) return Stop(kmh);
    if (!started_) PickStartWaypoint(position, forward);
    current_ = std::clamp(current_, 0, n - 1);
    const float reach = static_cast<float>(std::max(passRadius, 1));
    // Several may fall within reach at once on a tight path.
    for (int guard = 0;
         guard < n && glm::length(Flat(WaypointPosition(current_) - position)) < reach; ++guard) {
        if (current_ == 0) ++laps_;
        current_ = (current_ + 1) % n;
    }

    const Vector3 next = WaypointPosition(current_);
    const VehicleController& car = *car_.get();
    float wanted = car.maxspeed;
    if (n >= 3) {
        // The turn at the coming waypoint, towards the one after it.
        const Vector3 approach = Flat(next - position);
        const Vector3 leave = Flat(WaypointPosition(current_ + 1) - next);
        float turn = 0.0f;
        if (glm::length(approach) > 1e-3f && glm::length(leave) > 1e-3f) {
            turn = std::abs(SignedYaw(approach, leave));
        }
        const float factor = 1.0f + (cornerSpeedFactor - 1.0f) * Clamp01(turn / 90.0f);
        const float corner = std::max(minCornerSpeed, car.maxspeed * factor);
        const float v = std::max(kmh, 0.0f) / 3.6f, vc = corner / 3.6f;
        const float brakingDistance =
            std::max(v * v - vc * vc, 0.0f) / (2.0f * std::max(brakingDeceleration, 0.5f));
        if (glm::length(approach) - reach <= brakingDistance + v * 0.3f) wanted = corner;
    }
    drive.steer = SteerTowards(position, forward, next);
    drive.turningRound = std::abs(SignedYaw(forward, next - position)) > kTurnRoundAngle;
    // Sharp steering wants less speed too.
    wanted *= 1.0f - 0.5f * Clamp01((std::abs(drive.steer) - 0.5f) * 2.0f);
    const float error = wanted - kmh;
    if (error > 2.0f) {
        drive.gas = std::clamp(error / 10.0f, 0.4f, 1.0f);
    } else if (error < -4.0f) {
        drive.brake = std::clamp(-error / 20.0f, 0.2f, 1.0f);
    } else {
        drive.gas = 0.35f;
    }
    return drive;
}

AiDriver::Drive AiDriver::Chase(const Vector3& position, const Vector3& forward, float kmh,
                                float dt) {
    Drive drive;
    Transform* prey = target.get();
    if (!prey || &prey->gameObject() == &gameObject()) {
        haveTargetPosition_ = false;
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
    const Vector3 origin = position + up * kSensorHeight;
    const float length = obstacleCheckDistance * std::clamp(std::abs(kmh) / 60.0f, 0.6f, 1.5f);
    QueryFilter filter;
    filter.layerMask = obstacleLayers;
    filter.ignoreBody = body_.get();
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
    float free[5];
    bool hitCar[5];
    for (int i = 0; i < 5; ++i) {
        free[i] = length;
        hitCar[i] = false;
        const Vector3 direction = rotation *
                                  glm::angleAxis(glm::radians(rays[i].angle), Vector3(0, 1, 0)) *
                                  Vector3(0, 0, 1);
        RaycastHit hit;
        if (!world.Raycast(origin + right * rays[i].offset, direction, length, hit, filter)) {
            continue;
        }
        if (glm::dot(hit.normal, up) > kGroundNormal) continue;  // the road itself
        if (hit.rigidbody) {
            if (!carsToo) continue;  // a chaser rams cars
            if (prey && hit.transform() && hit.transform()->IsChildOf(*prey)) continue;
        }
        free[i] = hit.distance;
        hitCar[i] = hit.rigidbody != nullptr;
    }

    Avoid avoid;
    const float ahead = std::min({free[1], free[2], free[3]});
    if (ahead < length) {
        // Something ahead: go round it on the freer side (passing, when it is a car); with
        // room on both, on the side the way goes.
        avoid.blocked = Clamp01(2.0f * (1.0f - ahead / length));
        const float roomLeft = std::min(free[0], free[1]), roomRight = std::min(free[3], free[4]);
        float side = aimSteer < 0.0f ? -1.0f : 1.0f;
        if (std::abs(roomLeft - roomRight) > 0.5f) side = roomLeft > roomRight ? -1.0f : 1.0f;
        avoid.steer += side * avoid.blocked * avoidStrength;
        // A wall close ahead: slow down; a car ahead is passed, not braked for.
        const bool car = hitCar[1] || hitCar[2] || hitCar[3];
        if (!car && ahead < std::max(length * 0.3f, 5.0f) && kmh > 20.0f) avoid.brake = 0.6f;
    }
    if (free[0] < length) avoid.steer += (1.0f - free[0] / length) * avoidStrength;
    if (free[4] < length) avoid.steer -= (1.0f - free[4] / length) * avoidStrength;
    return avoid;
}

void AiDriver::Write(VehicleController& car, const Drive& drive) const {
    car.gasInput = drive.gas;
    car.brakeInput = drive.brake;
    car.steerInput = drive.steer;
    car.handbrakeInput = drive.handbrake;
    car.boostInput = drive.boost ? 1.0f : 0.0f;
}

}  // namespace engine

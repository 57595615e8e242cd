#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {

class Rigidbody;
class VehicleController;

// A computer driver for the VehicleController beside it: every physics step it writes the
// controller's inputs (and sets its externalController).
//
// FollowWaypoints drives a closed path of waypoints in order, looping: it aims at the current
// waypoint and takes the next once within passRadius; it slows for the corner at the coming
// waypoint (the turn towards the one after it) in time to make it, and steers round obstacles
// on obstacleLayers seen by five forward rays (the nose, both flanks, two angled), passing a
// slower car on the freer side. A car whose waypoint lies behind it (after a spin) turns round on
// the aim alone, the forward rays left out of the steering, backing out where it meets a wall.
// ChaseTarget steers at where the target will be when it gets there and rams it at full
// throttle, going round walls but not round cars.
//
// A car that makes no progress for stuckTime while trying backs out for reverseTime with the
// steering the other way, then drives on. While the controller cannot be controlled (the grid
// before the start) the driver leaves its inputs alone. On the player's car (isPlayerCar) the
// driver drives only while DrivingInput's autopilot is on, and hands the car back after.
class AiDriver : public Component {
  public:
    enum class Mode { FollowWaypoints, ChaseTarget };
    Mode mode = Mode::FollowWaypoints;

    // The path, in order; a waypoint whose object is gone is left out. Setting it starts again
    // at the nearest waypoint ahead.
    void SetWaypoints(const std::vector<Transform*>& nodes);
    void SetWaypoints(const std::vector<Vector3>& points);
    int waypointCount() const { return static_cast<int>(waypoints_.size()); }
    Vector3 WaypointPosition(int index) const;
    int currentWaypoint() const { return current_; }
    int passRadius = 10;  // metres
    // How many times it has passed waypoint 0.
    int lapsCompleted() const { return laps_; }

    TransformRef target;           // ChaseTarget: the car to ram; may change at any time
    uint32_t obstacleLayers = 1u;  // "Default"

    float cornerSpeedFactor = 0.35f;      // share of maxspeed left for a right-angle corner
    float minCornerSpeed = 30.0f;         // km/h
    float brakingDeceleration = 6.0f;     // m/s² it plans its slowing with
    float obstacleCheckDistance = 25.0f;  // metres at 60 km/h; shorter slower, longer faster
    float avoidStrength = 0.7f;
    float sensorHalfWidth = 1.0f;  // the flank rays run this far either side of the nose
    float fullLockAngle = 30.0f;   // degrees off the aim that get full steering
    float stuckTime = 2.0f;
    float reverseTime = 1.5f;

    bool reversing() const { return reverseLeft_ > 0.0f; }
    int timesStuck() const { return timesStuck_; }

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

  private:
    struct Waypoint {
        TransformRef node;  // null: a fixed point
        Vector3 point{0.0f};
    };
    // What the forward rays ask for: extra steering, how blocked the way ahead is (0..1), brake.
    struct Avoid {
        float steer = 0.0f, blocked = 0.0f, brake = 0.0f;
    };
    struct Drive {
        float gas = 0.0f, brake = 0.0f, steer = 0.0f, handbrake = 0.0f;
        bool boost = false;
        bool turningRound = false;  // the way on lies behind the car
    };

    VehicleController* Car();
    bool TakeOver(VehicleController& car);
    void Restart();
    void PickStartWaypoint(const Vector3& position, const Vector3& forward);
    Drive FollowPath(const Vector3& position, const Vector3& forward, float kmh);
    Drive Chase(const Vector3& position, const Vector3& forward, float kmh, float dt);
    Avoid Avoidance(const Vector3& position, const Quaternion& rotation, float kmh, bool carsToo,
                    float aimSteer);
    Drive Stop(float kmh) const;
    float SteerTowards(const Vector3& position, const Vector3& forward, const Vector3& aim) const;
    void Write(VehicleController& car, const Drive& drive) const;

    Ref<VehicleController> car_;
    Ref<Rigidbody> body_;
    std::vector<Waypoint> waypoints_;
    int current_ = 0;
    bool started_ = false;  // the first waypoint has been chosen
    int laps_ = 0;
    bool tookOver_ = false;
    float stuckFor_ = 0.0f;
    float reverseLeft_ = 0.0f;
    float reverseSteer_ = 1.0f;
    int timesStuck_ = 0;
    Vector3 lastTargetPosition_{0.0f};
    bool haveTargetPosition_ = false;
};

}  // namespace engine

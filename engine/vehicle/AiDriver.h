#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {

class Rigidbody;
class VehicleController;

// A computer driver for the VehicleController beside it: every physics step it writes the
// controller's inputs (and sets its externalController).
//
// FollowWaypoints drives a closed path of waypoints in order, looping: it takes the next
// waypoint once within passRadius of the current one (or once past it), and steers at a point
// on the path ahead of itself, further the faster it goes. Set off beside the path (a place on
// the grid), it keeps to that side for a few seconds, so that a grid does not all make for one
// line.
//
// Speed (AiDriverRoad.cpp): it reads the path as far ahead as it needs to stop. Each waypoint's
// bend has the radius of the circle through it and its two neighbours and is taken at
// sqrt(a · r), a being cornerGrip of the sideways grip of the car's tyres; it brakes for every
// such bend in time, planning with brakingGrip of the deceleration its brakes and tyres give
// (less downhill). It comes no faster than jumpSpeed to a jump: a kicker it sees (a ray looks
// down at the path where it would have to start braking for one), or a place where it once
// left the ground. It takes off and flies with the wheels straight, and lifts off the throttle
// while the car slides sideways.
//
// It steers round obstacles on obstacleLayers seen by five forward rays (the nose, both flanks,
// two angled), more gently the faster it goes: it passes a car it is catching up with on the
// freer side, and keeps its distance behind one it cannot get by (the nose ray reaches as far
// as it needs to stop). Bodies held to the car by a joint (its own loose panels) are no
// obstacles. The rays take turns: the nose and the angled ones at one step, the flanks at the
// next; a ray not cast this step counts what it saw a step ago, moved on by how far the car
// (and the car it saw) went since. A car whose way on lies behind it (after a spin) turns round
// slowly on the aim alone, the forward rays left out of the steering, backing out where it meets a
// wall.
//
// ChaseTarget steers at where the target will be when it gets there and rams it at full
// throttle, going round walls but not round cars. Each time it runs into the target, and when
// it only shoves the target along (close to it and no longer closing in, for a second), it
// backs straight off, swinging its nose onto the target, until it is runUpDistance from it (for
// at most runUpTime, less when something stops it), and charges again from there: a ram from a
// few metres is too slow to do much harm.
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

    float cornerGrip = 0.8f;              // share of the tyres' sideways grip it takes a bend on
    float brakingGrip = 0.55f;            // share of the car's hardest deceleration it plans with
    float minCornerSpeed = 25.0f;         // km/h: no bend is taken slower
    float lookAheadTime = 0.5f;           // seconds of its speed to the point it steers at
    float jumpSpeed = 80.0f;              // km/h at most over a jump
    float obstacleCheckDistance = 25.0f;  // metres at 60 km/h; shorter slower, longer faster
    float avoidStrength = 0.7f;
    float sensorHalfWidth = 1.0f;  // the flank rays run this far either side of the nose
    float fullLockAngle = 30.0f;   // degrees off the aim that get full steering
    float stuckTime = 2.0f;
    float reverseTime = 1.5f;
    float runUpDistance = 22.0f;  // ChaseTarget: metres from the target it backs off to
    float runUpTime = 3.5f;       // seconds it backs off at most

    // What it plans with, from the car's tyres, brakes and mass (m/s²; 0 before its first
    // step on a path), and the speed it wanted in the last step (km/h).
    float lateralAcceleration() const { return limits_.lateral; }
    float brakingDeceleration() const { return limits_.braking; }
    float wantedSpeed() const { return wantedSpeed_; }

    // Whether it has marked a jump (a kicker seen ahead, or a place it took off) at a waypoint.
    bool JumpAt(int index) const;

    bool reversing() const { return reverseLeft_ > 0.0f; }
    // Backing off its target to charge it again (ChaseTarget).
    bool backingOffForRunUp() const { return reversing() && runningUp_; }
    int timesStuck() const { return timesStuck_; }

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

  private:
    struct Waypoint {
        TransformRef node;  // null: a fixed point
        Vector3 point{0.0f};
    };
    // What the forward rays ask for: extra steering, how blocked the way ahead is (0..1), brake;
    // the nearest car ahead (metres; none: beyond the rays) and its speed along our nose (m/s).
    struct Avoid {
        float steer = 0.0f, blocked = 0.0f, brake = 0.0f;
        float wallAhead = 1e9f;
        float carAhead = 1e9f, carAheadSpeed = 0.0f;
    };
    struct Drive {
        float gas = 0.0f, brake = 0.0f, steer = 0.0f, handbrake = 0.0f;
        bool boost = false;
        bool turningRound = false;  // the way on lies behind the car
        bool backOff = false;       // a chaser shoving its target: back off to charge again
        float wanted = -1.0f;       // km/h to hold; < 0: the pedals are set already
    };
    // What the car can do, read from its wheels when its brakes or mass change.
    struct Limits {
        float lateral = 0.0f, braking = 0.0f;     // m/s², cornerGrip and brakingGrip applied
        float brakeTorque = -1.0f, mass = -1.0f;  // what they were read from
    };

    VehicleController* Car();
    bool TakeOver(VehicleController& car);
    void Restart();
    void PickStartWaypoint(const Vector3& position, const Vector3& forward);
    void PassWaypoints(const Vector3& position);
    Drive FollowPath(const Vector3& position, const Vector3& forward, float kmh);
    // The point on the path `ahead` metres on, and the path's direction there: from where the
    // car is beside the path, or (for steering) from beside the leg to the current waypoint.
    Vector3 PathPointAhead(const Vector3& position, float ahead, Vector3* along = nullptr,
                           bool fromBesideCar = false) const;
    // How far to the right of the path it keeps now (metres; < 0: left).
    float Lane() const;
    bool OnARamp(const Vector3& forward) const;
    // Notes where on the path it leaves the ground (a jump), to be slower there next time.
    void WatchForJumps(bool grounded, const Vector3& position, float kmh, float dt);
    // Looks down at the path where it would have to start braking for a jump: a rise there
    // (a kicker) is noted as a jump.
    void LookForRamps(const Vector3& position, float kmh);
    void MarkJumpNear(const Vector3& point);
    void UpdateLimits(const VehicleController& car, const Rigidbody& body);
    // The fastest it may go now (km/h) and still make every bend within its braking distance.
    float RoadSpeed(const Vector3& position, float kmh) const;
    Drive Chase(const Vector3& position, const Vector3& forward, float kmh, float dt);
    Avoid Avoidance(const Vector3& position, const Quaternion& rotation, float kmh, bool carsToo,
                    float aimSteer);
    // What one forward ray saw when it was last cast: nothing that counts, a wall, or a body.
    struct RaySeen {
        int64_t step = -1;  // the driver's step it was cast at; < 0: never
        bool carsToo = false;
        bool something = false;
        float distance = 0.0f;
        bool body = false;
        Ref<Rigidbody> rigidbody;
        Vector3 origin{0.0f}, direction{0.0f};
    };
    // A body fixed to this car by a joint (a panel that rides beside it): not an obstacle.
    bool HeldByThisCar(const Rigidbody& other) const;
    Drive Stop(float kmh) const;
    static void SetPedals(Drive& drive, float wanted, float kmh);
    float SteerTowards(const Vector3& position, const Vector3& forward, const Vector3& aim) const;
    void StartBackingOut(float steer);
    void StartRunUp();
    void BackOut(VehicleController& car, const Vector3& position, const Vector3& forward, float kmh,
                 float dt);
    // Whether a body that touched the car is the target's (its own, a child's, or a part held
    // on it by a joint).
    bool PartOfTarget(const Collision& collision) const;
    // The speed the path asks for, held back behind a car in the way and when turning round.
    float SpeedToHold(const Drive& drive, const Avoid& avoid);
    // Off the throttle while the car slides sideways (velocity in the car's frame).
    void KeepGrip(Drive& drive, const Vector3& localVelocity) const;
    void Write(VehicleController& car, const Drive& drive) const;

    Ref<VehicleController> car_;
    Ref<Rigidbody> body_;
    std::vector<Waypoint> waypoints_;
    std::vector<uint8_t> jumpAt_;  // per waypoint: a jump about it
    float airborneFor_ = 0.0f;
    Vector3 lastOnGround_{0.0f};
    float roadAbovePath_ = 0.0f;  // how high the road seen ahead lies against the path
    bool roadAbovePathKnown_ = false;
    int current_ = 0;
    bool started_ = false;  // the first waypoint has been chosen
    int laps_ = 0;
    bool tookOver_ = false;
    Limits limits_;
    float wantedSpeed_ = 0.0f;
    float lane_ = 0.0f;     // its side of the path when it set off
    float laneAge_ = 0.0f;  // seconds since
    float stuckFor_ = 0.0f;
    float reverseLeft_ = 0.0f;
    float reverseSteer_ = 1.0f;
    bool reversingToTurn_ = false;  // backing out of a turn-round, not out of being stuck
    bool runningUp_ = false;        // backing off the target to charge it again
    float runUpFor_ = 0.0f;         // seconds backing off so far
    float runUpStill_ = 0.0f;       // seconds of that standing
    bool rammedTarget_ = false;     // ran into the target since the last step
    int timesStuck_ = 0;
    Vector3 lastTargetPosition_{0.0f};
    bool haveTargetPosition_ = false;
    float lastTargetDistance_ = 0.0f;
    bool haveTargetDistance_ = false;
    float shovingFor_ = 0.0f;  // seconds close to the target without closing in
    int64_t steps_ = 0;        // physics steps it has seen
    RaySeen seen_[5];
};

}  // namespace engine

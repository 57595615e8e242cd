#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/net/Client.h"

namespace engine {
class FixedJoint;
class Rigidbody;
class VehicleController;
class WheelCollider;
}  // namespace engine
class CarControl;
class NetworkIdentity;
class RaceControllerLink;

// Keeps every copy of a networked car in step with its owner. On the owner it writes the car's
// state into the state stream whenever the service sends; on every other device it reads the
// owner's updates and, each physics step, glides (or, 5 units off or more, snaps) the copy to
// where the owner's car is predicted to be, from where it moves on through the step at the
// owner's velocity (so what it runs into it hits as hard as its owner does); it drives the
// copy's vehicle controller with the owner's inputs and settings and, once the race scene has
// run 10 s, shows the owner's health, place, lap and parts on the copy's CarControl. On the
// owner it hands the player the car once the race scene says the race is on (isInRace).
//
// The state stream is 64 values and one camber per wheel (68 for four wheels), in a fixed order
// with fixed types (see the source): two builds race together only if they agree on it. An
// update of any other length or types is dropped whole, so it never half-changes a copy.
class Motra_SkylinkNetwork : public engine::Component, public engine::net::StreamObserver {
  public:
    bool isMine = false;
    engine::Ref<engine::VehicleController> carController;
    std::vector<engine::Ref<engine::WheelCollider>> wheelColliders;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<CarControl> carControl;
    engine::Vector3 correctPlayerPos{0.0f};
    engine::Quaternion correctPlayerRot = engine::IdentityRotation();
    engine::Vector3 currentVelocity{0.0f};
    float updateTime = 0.0f;  // engine time of the last update read
    float gasInput = 0.0f, brakeInput = 0.0f, steerInput = 0.0f, handbrakeInput = 0.0f,
          boostInput = 0.0f, clutchInput = 0.0f, idleInput = 0.0f;
    int32_t gear = 0, direction = 1;
    bool changingGear = false, semiAutomaticGear = false;
    float fuelInput = 1.0f;
    bool engineRunning = false;
    std::vector<float> cambers;  // one per wheel collider
    bool applyEngineTorqueToExtraRearWheelColliders = false;
    int32_t _wheelTypeChoise = 0;
    float biasedWheelTorque = 0.0f;
    bool canGoReverseNow = false;
    float engineTorque = 0.0f, brakeTorque = 0.0f, minEngineRPM = 0.0f, maxEngineRPM = 0.0f,
          engineInertia = 0.0f;
    bool useRevLimiter = false, useExhaustFlame = false, useClutchMarginAtFirstGear = false;
    float highspeedsteerAngle = 0.0f, highspeedsteerAngleAtspeed = 0.0f,
          antiRollFrontHorizontal = 0.0f, antiRollRearHorizontal = 0.0f, antiRollVertical = 0.0f,
          maxspeed = 0.0f, engineHeat = 0.0f, engineHeatMultiplier = 0.0f;
    int32_t totalGears = 0;
    float gearShiftingDelay = 0.0f, gearShiftingThreshold = 0.0f, clutchInertia = 0.0f;
    bool NGear = false;
    float launched = 0.0f;
    bool ABS = false, TCS = false, ESP = false, steeringHelper = false, tractionHelper = false,
         applyCounterSteering = false, useNOS = false, useTurbo = false;
    float hitPoints = 100.0f;
    int32_t wheelIndex = 0, frontBumperIndex = 0, rearBumperIndex = 0, bodyTextureIndex = 0,
            hoodIndex = 0, LDoorIndex = 0, RDoorIndex = 0, trunkIndex = 0;
    int32_t racePosition = 6;
    int32_t currentLap = 0;
    bool lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
    // Set by the race scene on the player's own car at "GO!!!": from then on the car is driven.
    bool isInRace = false;
    engine::Ref<RaceControllerLink> raceController;
    int32_t indicatorsOn = 0;

    // A copy shows what its own template assembled for this long after the race scene came up;
    // from then on it shows the owner's health, place, lap and parts.
    static constexpr double kOwnersCarAfterSeconds = 10.0;
    // A copy this far from the owner's last position (or further) jumps there at once.
    static constexpr float kSnapDistance = 5.0f;
    // Share of the way to the owner's predicted position a copy glides per second.
    static constexpr float kGlidePerSecond = 5.0f;
    // How many values an update holds for a car with that many wheels.
    static constexpr size_t StreamLength(size_t wheels) { return 64 + wheels; }

    void Start() override;
    void FixedUpdate() override;
    // A copy that goes (its owner left, or destroyed the car) leaves the race here too.
    void OnDestroy() override;

    // Copies the car's own values into the fields: position and rotation, the vehicle values
    // (cambers excepted), and the part choices, health, place and lap of its CarControl.
    void GetValues();

    // The state stream: written from the car's live values, read into the fields.
    void WriteState(engine::net::List& values) override;
    void ReadState(const engine::net::List& values) override;

  private:
    template <class Pass>
    void VisitStream(Pass& pass);
    // The copy towards where the owner's car is now (step 5 of the physics step).
    void FollowOwner(float stepSeconds);
    // Moves the car's body, and the parts still bolted onto it, to a new pose, moving on at
    // that velocity.
    void PlaceCar(engine::Rigidbody& body, const engine::Vector3& from,
                  const engine::Quaternion& fromRotation, const engine::Vector3& to,
                  const engine::Quaternion& toRotation, const engine::Vector3& velocity);
    // The owner's health, place, lap and parts on the copy's CarControl.
    void ShowOwnersCar();

    // The bodies bolted onto the car by joints (panels, bumpers): placed with the car, or
    // placing the car alone would tear them off through their joints at speed.
    std::vector<engine::Ref<engine::FixedJoint>> boltedOn_;
    engine::Ref<NetworkIdentity> identity_;
    bool warnedBadUpdate_ = false;
};

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {

class Engine;
class Light;
class Rigidbody;
class VehicleEffects;
class WheelCollider;

// A drivable car beside its Rigidbody: engine, automatic gearbox, brakes, steering, boost, four
// ray-cast wheels and the arcade aids that make it fun on a phone.
//
// Wheels: the four wheel nodes are the Transforms that hold the visible wheels (and their
// variants). Each has a WheelCollider whose wheel model it is; a node without one is given one
// when the car is set up (Awake, and again at Start for nodes set after the component was
// added): on an object of its own beside the node, named after it + "Collider", at its place.
// Any other WheelCollider on the car's body is an extra rear wheel.
//
// Inputs: with externalController set, gasInput … boostInput are written from outside every
// step (a computer driver, a networked copy). Otherwise a car with isPlayerCar reads them from
// Input's DrivingInput each step, while it can be controlled. Inputs are clamped to their ranges
// and anything that is not a number counts as 0; the fields keep what was written.
//
// canControl false: throttle, brake, steering and boost are ignored; the car coasts, brakes
// gently and steers straight. A handbrake written from outside still holds (it keeps cars on the
// grid). engineRunning false (KillOrStartEngine): no drive at all.
//
// Speeds are km/h, torques N·m, angles degrees.
class VehicleController : public Component {
  public:
    enum class WheelType : int32_t { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
    enum class IndicatorsOn : int32_t { Off = 0, Right = 1, Left = 2, All = 3 };

    VehicleController();
    ~VehicleController() override;

    // --- The wheels ---
    TransformRef FrontLeftWheel, FrontRightWheel, RearLeftWheel, RearRightWheel;
    // Every wheel collider of the car: front left, front right, rear left, rear right, then the
    // extra rear wheels, as the controller last found them (on Awake, Start, each fixed step
    // and RefreshWheels). Wheels whose objects are gone are left out.
    std::vector<WheelCollider*> wheels() const;
    // The same into a list the caller keeps (no allocation once it is big enough).
    void CollectWheels(std::vector<WheelCollider*>& list) const;
    // Finds (or makes) the wheel colliders again, after the wheel nodes changed.
    void RefreshWheels();

    // --- Inputs (0..1; steer -1..1, > 0 right) ---
    float gasInput = 0.0f;
    float brakeInput = 0.0f;  // brakes; held at a standstill it selects reverse
    float steerInput = 0.0f;
    float handbrakeInput = 0.0f;
    float boostInput = 0.0f;
    // Written by the car itself each step: the clutch (1 pressed, no drive), worked by the
    // gearbox, and idling (1 while the running engine gets no throttle).
    float clutchInput = 0.0f;
    float idleInput = 0.0f;
    float fuelInput = 1.0f;  // fuel supply; 0 starves the engine of torque

    bool canControl = true;
    bool externalController = false;
    bool isPlayerCar = false;

    // --- Engine ---
    bool engineRunning = true;
    // Stops a running engine, starts a stopped one.
    void KillOrStartEngine();
    float engineTorque = 100.0f;
    float minEngineRPM = 800.0f;
    float maxEngineRPM = 7000.0f;
    float engineInertia = 0.15f;  // seconds the revolutions take to follow
    bool useRevLimiter = true;    // cuts the drive for a moment at maxEngineRPM
    float engineHeat = 15.0f;     // degrees; rises with revolutions and throttle
    float engineHeatMultiplier = 1.0f;
    float engineRPM() const { return engineRPM_; }

    // --- Gearbox ---
    int32_t gear = 0;       // forward gear in use, 0 is first
    int32_t direction = 1;  // 1 forward, -1 reverse
    int32_t totalGears = 5;
    bool changingGear = false;        // no drive while a shift is under way
    bool semiAutomaticGear = false;   // gears change only through GearShiftUp / GearShiftDown
    bool NGear = false;               // neutral
    float gearShiftingDelay = 0.25f;  // seconds a shift takes
    // Share of the revolution range (minEngineRPM..maxEngineRPM) at which the gearbox shifts up.
    float gearShiftingThreshold = 0.87f;
    float clutchInertia = 0.2f;              // seconds the clutch takes to follow
    bool useClutchMarginAtFirstGear = true;  // the clutch slips while pulling away in first
    float launched = 0.0f;         // 0..1: how hard the car is pulling away from a standstill
    bool canGoReverseNow = false;  // stopped with the brake held: reverse engages
    void GearShiftUp();
    void GearShiftDown();

    // --- Drive ---
    WheelType _wheelTypeChoise = WheelType::RWD;
    float biasedWheelTorque = 50.0f;  // BIASED: percent of the torque going to the rear
    bool applyEngineTorqueToExtraRearWheelColliders = false;
    float maxspeed = 120.0f;  // a cap: no drive above it
    float maxReverseSpeed = 35.0f;
    // Multiplies engine torque into wheel torque in every gear (the final drive).
    float finalDriveRatio = 11.0f;
    float engineBraking = 0.1f;  // share of the torque that slows the car off the throttle

    // --- Brakes and steering ---
    float brakeTorque = 1500.0f;  // per wheel at full brake; the front gets 1.2×, the rear 0.8×
    float handbrakeTorque = 6000.0f;  // per rear wheel: enough to lock it
    // Rear grip under a full handbrake, sideways and along (the locked wheels slide and slow
    // the car less than the brakes would: it keeps its speed through the drift).
    float handbrakeSidewaysGrip = 0.45f;
    float handbrakeForwardGrip = 0.5f;
    // Under the handbrake the car turns no faster than this (rad/s, 0: no limit): a drift to be
    // caught, not a spin.
    float handbrakeYawLimit = 1.4f;
    float steerAngle = 40.0f;
    float highspeedsteerAngle = 15.0f;  // the lock left at highspeedsteerAngleAtspeed and above
    float highspeedsteerAngleAtspeed = 100.0f;
    float steeringSpeed = 250.0f;  // degrees per second the front wheels turn

    // --- Chassis ---
    float antiRollFrontHorizontal = 20000.0f;  // N per metre of travel between the two sides
    float antiRollRearHorizontal = 12000.0f;
    float antiRollVertical = 15000.0f;  // N·m per radian of roll that turns it back level
    float downforce = 0.5f;             // N per (m/s)²
    float airDrag = 0.35f;              // N per (m/s)²
    // Centre of mass, in the car's frame: at the wheel centres' height, between the axles, plus
    // this offset, unless the Rigidbody's centre was set by hand.
    bool autoCenterOfMass = true;
    Vector3 centerOfMassOffset{0.0f};

    // --- Aids ---
    bool ABS = true;                   // the brakes never lock
    bool TCS = true;                   // the drive never spins the wheels
    bool ESP = false;                  // checks a spin: turning faster than the steering asks
    bool steeringHelper = true;        // the car goes a little more where it points
    bool tractionHelper = true;        // less lock while the front tyres slide
    bool applyCounterSteering = true;  // steers into a slide by itself
    float steerHelperStrength = 1.0f;  // share of the slide taken out per second
    float tractionHelperStrength = 0.6f;
    float counterSteeringFactor = 0.5f;
    float espStrength = 4.0f;  // share of the excess turning taken out per second

    // --- Boost ---
    bool useNOS = false;              // boostInput fires the nitrous while the tank holds some
    float nosTank = 100.0f;           // 0..100
    float nosConsumption = 25.0f;     // per second while boosting
    float nosRegenerateRate = 10.0f;  // per second, once nosRegenerateDelay has passed unused
    float nosRegenerateDelay = 2.0f;
    float nosTorqueBoost = 0.6f;  // torque × (1 + this) while boosting
    float nosSpeedBoost = 0.2f;   // maxspeed × (1 + this) while boosting
    bool boosting() const { return boosting_; }
    bool useTurbo = false;  // more torque at high revolutions, once the turbo has spooled
    float turboTorqueBoost = 0.35f;
    float turboBoost() const { return turboBoost_; }  // 0..1

    // --- Lights and effects ---
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;
    std::vector<Ref<Light>> lowBeamLights, highBeamLights, leftIndicatorLights,
        rightIndicatorLights;
    bool useExhaustFlame = true;  // a flame from the exhaust on each shift up and with nitrous
    // Where the exhaust sits, in the car's frame; zero: behind the rear axle, low.
    Vector3 exhaustPosition{0.0f};

    // --- Recovery ---
    // A car that rests on its roof or side, or with no wheel on the ground, for resetTime is set
    // back on its wheels resetHeight above where it was, facing where it was going.
    bool recoveryEnabled = true;
    float resetTime = 2.0f;
    float resetHeight = 1.0f;
    void ResetUpright();
    int resetCount() const { return resetCount_; }

    // --- Readings ---
    float speed() const;         // km/h, from the rigid body's velocity (never negative)
    float forwardSpeed() const;  // km/h along the nose; < 0 going backwards
    bool isGrounded() const;     // at least one wheel on the ground
    float currentSteerAngle() const { return currentSteerAngle_; }
    Rigidbody* rigidbody() const;
    // The engine's enabled controller with isPlayerCar, if any (the first enabled).
    static VehicleController* FindPlayerCar(Engine& engine);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // Where a wheel sits: the four corners, or an extra rear wheel.
    enum class Corner { FrontLeft, FrontRight, RearLeft, RearRight, ExtraRear };
    struct WheelSlot {
        Ref<WheelCollider> collider;
        Corner corner = Corner::ExtraRear;
        // Read at the start of each step (ReadWheels): the wheel while it is there and active,
        // and its share of the drive torque.
        WheelCollider* live = nullptr;
        float share = 0.0f;
        bool front() const { return corner == Corner::FrontLeft || corner == Corner::FrontRight; }
    };
    // This step's inputs after control, clamping and direction.
    struct Command {
        float throttle = 0.0f;  // drive in the current direction
        float brake = 0.0f;
        float steer = 0.0f;
        float handbrake = 0.0f;
        bool boost = false;
    };

    bool EnsureSetup();
    void BuildWheels();
    WheelCollider* ColliderFor(Transform* node);
    void PlaceCenterOfMass();
    void ReadPlayerInput();
    Command MakeCommand(float dt);
    // Drivetrain (VehicleDrivetrain.cpp).
    float GearRatio(int g) const;
    float GearTopSpeed(int g) const;
    float RevFraction(int g, float kmh) const;
    float DrivenWheelSpeed() const;
    // Which wheels take part in this step and the share of the drive torque that goes to each
    // (0 for an undriven one).
    void ReadWheels();
    WheelCollider* CornerWheel(Corner corner) const;
    void UpdateDirection(const Command& raw, float dt);
    void UpdateGearbox(const Command& command, float dt);
    void UpdateBoost(const Command& command, float dt);
    float DriveTorque(const Command& command, float dt);
    void UpdateEngineHeat(const Command& command, float dt);
    // Wheels and chassis (VehicleStability.cpp).
    void UpdateSteering(const Command& command, float dt);
    void ApplyWheelTorques(const Command& command, float driveTorque);
    void ApplyAntiRoll();
    void ApplyBodyForces();
    void ApplyAids(const Command& command, float dt);
    bool UpdateRecovery(float dt);  // true when it set the car upright
    void UpdateLights();

    bool setUp_ = false;
    Ref<Rigidbody> body_;
    std::vector<WheelSlot> slots_;
    std::unique_ptr<VehicleEffects> effects_;

    float speed_ = 0.0f;
    float engineRPM_ = 0.0f;
    float currentSteerAngle_ = 0.0f;
    float wheelBase_ = 2.5f;
    float clutchEngage_ = 0.0f;       // the clutch worked for shifts and neutral, 0..1
    float engineBrakeTorque_ = 0.0f;  // this step, shared by the driven wheels
    float shiftTimer_ = 0.0f;
    int32_t shiftTarget_ = 0;
    float reverseTimer_ = 0.0f;
    float revLimiterTimer_ = 0.0f;
    bool boosting_ = false;
    float nosIdleTime_ = 0.0f;
    float turboBoost_ = 0.0f;
    float recoveryTimer_ = 0.0f;
    bool justReset_ = false;
    int resetCount_ = 0;
    int shiftsUp_ = 0;  // counted for the exhaust flame
    double indicatorClock_ = 0.0;

    friend class VehicleEffects;
};

}  // namespace engine

// The controller's set-up, its inputs, the order of one step, and recovery.
#include "engine/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Light.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleEffects.h"
#include "engine/vehicle/WheelCollider.h"

namespace engine {
namespace {

// A car that cannot be controlled slows itself with this much brake.
constexpr float kIdleBrake = 0.15f;
// Below these a car counts as resting (for recovery).
constexpr float kRestingSpeed = 1.5f;         // m/s
constexpr float kRestingAngularSpeed = 1.0f;  // rad/s
// Up vectors lower than this (about 66° of tilt) count as lying on a side or the roof.
constexpr float kUprightUp = 0.4f;

// The enabled controllers of one engine, for FindPlayerCar. Engines never share it, so two
// games in one process (tests, the server's bots) cannot find each other's cars.
class EnabledControllers : public EngineSystem {
  public:
    // Makes the list on first use and hands back the same one for that engine from then on.
    static EnabledControllers& Of(Engine& engine) {
        if (auto* list = engine.Get<EnabledControllers>()) return *list;
        return engine.AddSystem<EnabledControllers>();
    }
    // Looks the list up without creating it, and erasing a controller that is not on it does
    // nothing. So OnDisable and OnDestroy can both call it, in either order.
    static void Forget(Engine& engine, VehicleController* controller) {
        if (auto* list = engine.Get<EnabledControllers>())
            std::erase(list->controllers, controller);
    }
    std::vector<VehicleController*> controllers;
};

// NaN and both infinities become 0, not the nearer limit, so a broken input lets go of the
// control. The check has to come first because std::clamp would pass NaN through into the forces.
float CleanInput(float value, float low, float high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0f;
}

}  // namespace

VehicleController::VehicleController() : effects_(std::make_unique<VehicleEffects>(*this)) {}

// Every enabled controller hears OnDisable before it goes, which takes it off the list.
VehicleController::~VehicleController() = default;

Rigidbody* VehicleController::rigidbody() const {
    return body_.get();
}

// Builds a new list on each call, leaving out wheels that no longer exist, so it can be shorter
// than slots_. The four named corners come first, then the extras.
std::vector<WheelCollider*> VehicleController::wheels() const {
    std::vector<WheelCollider*> list;
    for (const WheelSlot& slot : slots_) {
        if (WheelCollider* wheel = slot.collider.get()) list.push_back(wheel);
    }
    return list;
}

// Call this after changing the wheel nodes or adding wheels. If there is no Rigidbody yet, setUp_
// stays false and the next EnsureSetup tries again.
void VehicleController::RefreshWheels() {
    setUp_ = false;
    EnsureSetup();
}

void VehicleController::KillOrStartEngine() {
    engineRunning = !engineRunning;
}

// Speed in km/h in whatever direction the body moves, so sliding and falling count and it is never
// negative; forwardSpeed is the signed one. The lookup of the Rigidbody serves callers that ask
// before set-up has filled body_.
float VehicleController::speed() const {
    const Rigidbody* body = body_.get();
    if (!body) body = GetComponent<Rigidbody>();
    return body ? glm::length(body->velocity()) * 3.6f : 0.0f;
}

float VehicleController::forwardSpeed() const {
    const Rigidbody* body = body_.get();
    if (!body) body = GetComponent<Rigidbody>();
    return body ? glm::dot(body->velocity(), body->rotation() * Vector3(0, 0, 1)) * 3.6f : 0.0f;
}

// One enabled wheel on the ground is enough. UpdateRecovery relies on this, so a car with a single
// wheel down and its roof up does not count as off its wheels.
bool VehicleController::isGrounded() const {
    for (const WheelSlot& slot : slots_) {
        const WheelCollider* wheel = slot.collider.get();
        if (wheel && wheel->isActiveAndEnabled() && wheel->isGrounded()) return true;
    }
    return false;
}

// With several player cars enabled, the one enabled earliest wins, since OnEnable appends to the
// list.
VehicleController* VehicleController::FindPlayerCar(Engine& engine) {
    for (VehicleController* controller : EnabledControllers::Of(engine).controllers) {
        if (controller->isPlayerCar) return controller;
    }
    return nullptr;
}

void VehicleController::Awake() {
    EnsureSetup();
}

void VehicleController::OnEnable() {
    EnabledControllers::Of(engine()).controllers.push_back(this);
}

// Builds the wheels a second time after Awake, which picks up nodes and colliders put in place
// between the two.
void VehicleController::Start() {
    RefreshWheels();
}

// Returns false only when there is no Rigidbody, and callers must then leave body_ alone. Finding
// a new body forces the wheels and centre of mass to be set up again; otherwise repeated calls
// cost next to nothing, which lets FixedUpdate call it every step.
bool VehicleController::EnsureSetup() {
    if (!body_) {
        body_ = GetComponent<Rigidbody>();
        if (!body_) return false;
        setUp_ = false;
    }
    if (!setUp_) {
        BuildWheels();
        PlaceCenterOfMass();
        if (engineRPM_ <= 0.0f && engineRunning) engineRPM_ = minEngineRPM;  // already idling
        setUp_ = true;
    }
    return true;
}

// Looks for a collider already tied to this model before making one, so that running BuildWheels
// again does not add a second mount for the same wheel.
WheelCollider* VehicleController::ColliderFor(Transform* node) {
    for (WheelCollider* wheel : gameObject().GetComponentsInChildren<WheelCollider>(true)) {
        if (wheel->wheelModel() == node) return wheel;
    }
    // A mount of its own at the node's place, square to the car (the model may be turned).
    GameObject* mount = engine().CreateObject(node->gameObject().name() + "Collider",
                                              node->parent() ? node->parent() : &transform());
    mount->SetLayer(node->gameObject().layer());
    mount->transform().SetPosition(node->position());
    mount->transform().SetRotation(transform().rotation());
    auto* wheel = mount->AddComponent<WheelCollider>();
    wheel->SetWheelModel(node);
    return wheel;
}

// Fills slots_ in two passes: the four named nodes get their corners first, then the colliders
// left over join as ExtraRear. The order matters, because the second pass tells an extra wheel by
// its not being in slots_ yet.
void VehicleController::BuildWheels() {
    slots_.clear();
    const std::pair<Transform*, Corner> nodes[] = {{FrontLeftWheel, Corner::FrontLeft},
                                                   {FrontRightWheel, Corner::FrontRight},
                                                   {RearLeftWheel, Corner::RearLeft},
                                                   {RearRightWheel, Corner::RearRight}};
    for (const auto& [node, corner] : nodes) {
        if (!node) continue;
        WheelCollider* wheel = ColliderFor(node);
        wheel->SetManager(this);
        slots_.push_back({wheel, corner});
    }
    for (WheelCollider* wheel : gameObject().GetComponentsInChildren<WheelCollider>(true)) {
        const bool known = std::any_of(slots_.begin(), slots_.end(), [&](const WheelSlot& s) {
            return s.collider.get() == wheel;
        });
        // A collider that belongs to another Rigidbody lower in the hierarchy is not this car's
        // wheel and must not be driven by it.
        if (known || wheel->gameObject().GetComponentInParent<Rigidbody>() != body_.get()) {
            continue;
        }
        wheel->SetManager(this);
        slots_.push_back({wheel, Corner::ExtraRear});
    }

    // The wheelbase, for the stability aid: from the front wheels' mounts to the rear's.
    float front = 0.0f, rear = 0.0f;
    int fronts = 0, rears = 0;
    for (const WheelSlot& slot : slots_) {
        // Measured in the car's own space, so the result does not depend on where the car stands
        // or faces.
        const float z = transform().InverseTransformPoint(slot.collider->transform().position()).z;
        if (slot.corner == Corner::ExtraRear) continue;
        (slot.front() ? front : rear) += z;
        ++(slot.front() ? fronts : rears);
    }
    // Averages each axle: fronts at 1.3 and rears at -1.4 give 2.7. The floor of 0.5 keeps the
    // wheelbase away from zero, and with one axle missing the earlier value stays.
    if (fronts > 0 && rears > 0) {
        wheelBase_ = std::max(std::abs(front / fronts - rear / rears), 0.5f);
    }
}

// Puts the centre of mass at the average of the four corner wheels' resting centres, plus
// centerOfMassOffset. A centre that was already set on the body is left as it is.
void VehicleController::PlaceCenterOfMass() {
    Rigidbody* body = body_.get();
    if (!autoCenterOfMass || !body || body->centerOfMassIsSet()) return;
    Vector3 sum(0.0f);
    int count = 0;
    for (const WheelSlot& slot : slots_) {
        WheelCollider* wheel = slot.collider.get();
        if (!wheel || slot.corner == Corner::ExtraRear) continue;
        // How far below its mount the wheel rests: a suspensionDistance of 0.2 with targetPosition
        // 0.5 gives 0.1.
        const float rest = wheel->suspensionDistance * (1.0f - Clamp01(wheel->targetPosition));
        sum += transform().InverseTransformPoint(wheel->transform().position()) -
               Vector3(0.0f, rest, 0.0f);
        ++count;
    }
    if (count == 0) return;
    Vector3 center = sum / static_cast<float>(count);
    center.x = 0.0f;  // on the centre line, whatever the mounts' rounding
    body->SetCenterOfMass(center + centerOfMassOffset);
}

// On each early return the inputs keep their last values, which is how an external controller's
// own writes survive the step.
void VehicleController::ReadPlayerInput() {
    if (externalController || !isPlayerCar || !canControl) return;
    const Input* input = engine().Get<Input>();
    if (!input) return;
    const DrivingInput& driving = input->driving();
    gasInput = std::max(driving.throttle, 0.0f);
    // A negative throttle axis also works as the brake, and the stronger of the two counts:
    // throttle -0.6 with brake 0.2 gives 0 gas and 0.6 brake.
    brakeInput = std::max(driving.brake, -driving.throttle);
    steerInput = driving.steer;
    handbrakeInput = driving.handbrake;
    boostInput = driving.boost ? 1.0f : 0.0f;
}

VehicleController::Command VehicleController::MakeCommand(float dt) {
    Command raw;
    raw.handbrake = CleanInput(handbrakeInput, 0.0f, 1.0f);
    if (canControl) {
        raw.throttle = CleanInput(gasInput, 0.0f, 1.0f);
        raw.brake = CleanInput(brakeInput, 0.0f, 1.0f);
        raw.steer = CleanInput(steerInput, -1.0f, 1.0f);
        raw.boost = CleanInput(boostInput, 0.0f, 1.0f) > 0.5f;
    } else {
        raw.brake = kIdleBrake;
    }
    // The direction is settled from the pedals as pressed, before any swap; the swap below then
    // uses this step's direction.
    UpdateDirection(raw, dt);
    Command command = raw;
    if (direction < 0) {  // the pedals swap: the brake drives backwards, the throttle stops
        command.throttle = raw.brake;
        command.brake = raw.throttle;
        command.boost = false;
    }
    // In reverse the swap has just turned kIdleBrake into throttle, which would drive an
    // uncontrolled car backwards.
    if (!canControl) command.throttle = 0.0f;
    return command;
}

// Runs one physics step, and the order carries the data: inputs, wheel contacts, recovery,
// command, drive torque, wheel torques, then the wheels' forces. A body that is kinematic or
// outside the world gets none of it.
void VehicleController::FixedUpdate() {
    if (!EnsureSetup()) return;
    Rigidbody* body = body_.get();
    if (!body->inWorld() || body->isKinematic()) return;
    const float dt = engine().time().fixedDeltaTime;
    if (dt <= 0.0f) return;

    // Set upright from outside since the last step: the body is only placed there by the
    // coming step, so no force may act from where it was.
    if (justReset_) {
        justReset_ = false;
        return;
    }

    ReadPlayerInput();
    speed_ = glm::dot(body->velocity(), body->rotation() * Vector3(0, 0, 1)) * 3.6f;
    // All wheels renew their contact before UpdateRecovery asks isGrounded and before any of them
    // applies a force.
    for (const WheelSlot& slot : slots_) {
        WheelCollider* wheel = slot.collider.get();
        if (wheel && wheel->isActiveAndEnabled()) wheel->UpdateContact();
    }
    // After a reset the rest of the step is dropped, since its forces would belong to the old
    // pose. Clearing the flag keeps the next step from being skipped as well.
    if (UpdateRecovery(dt)) {
        justReset_ = false;  // this very step places it
        return;
    }

    const Command command = MakeCommand(dt);
    UpdateBoost(command, dt);
    UpdateGearbox(command, dt);
    const float driveTorque = DriveTorque(command, dt);
    UpdateEngineHeat(command, dt);
    UpdateSteering(command, dt);
    ApplyWheelTorques(command, driveTorque);
    ApplyAntiRoll();
    for (const WheelSlot& slot : slots_) {
        WheelCollider* wheel = slot.collider.get();
        if (wheel && wheel->isActiveAndEnabled()) wheel->ApplyForces(dt);
    }
    ApplyBodyForces();
    ApplyAids(command, dt);
    // Throttle or steering wakes a sleeping body, which would otherwise not answer the driver; the
    // brake alone lets it sleep.
    if (command.throttle > 0.0f || command.steer != 0.0f) body->WakeUp();
}

// Counts the time the car lies still off its wheels and resets it at resetTime. A single step in
// which any condition fails starts the count over, so a car still rolling or sliding is left to
// finish.
bool VehicleController::UpdateRecovery(float dt) {
    Rigidbody* body = body_.get();
    const Vector3 up = body->rotation() * Vector3(0, 1, 0);
    const bool resting = glm::length(body->velocity()) < kRestingSpeed &&
                         glm::length(body->angularVelocity()) < kRestingAngularSpeed;
    const bool offItsWheels = up.y < kUprightUp || !isGrounded();
    if (recoveryEnabled && engineRunning && resting && offItsWheels) {
        recoveryTimer_ += dt;
    } else {
        recoveryTimer_ = 0.0f;
    }
    if (recoveryTimer_ < resetTime) return false;
    ResetUpright();
    return true;
}

void VehicleController::ResetUpright() {
    Rigidbody* body = body_.get();
    const Vector3 position = body ? body->position() : transform().position();
    const Quaternion rotation = body ? body->rotation() : transform().rotation();

    // Facing where it was going: its travel, else its nose, else its roof, laid flat.
    const Vector3 velocity = body ? body->velocity() : Vector3(0.0f);
    const Vector3 candidates[] = {velocity, rotation * Vector3(0, 0, 1),
                                  rotation * Vector3(0, 1, 0)};
    Vector3 heading(0, 0, 1);
    // A car standing on its nose has no flat forward part, so its roof direction decides. Nose and
    // roof are at right angles and cannot both be vertical, so one of them always serves.
    for (size_t i = 0; i < std::size(candidates); ++i) {
        const Vector3 flat(candidates[i].x, 0.0f, candidates[i].z);
        const float least = i == 0 ? 1.0f : 0.1f;  // travel counts from 1 m/s
        if (glm::length(flat) > least) {
            heading = glm::normalize(flat);
            break;
        }
    }
    // Turns +Z onto the heading: a heading of (1, 0, 0) gives atan2(1, 0), a yaw of 90°.
    const Quaternion upright = glm::angleAxis(std::atan2(heading.x, heading.z), Vector3(0, 1, 0));

    // resetHeight above the ground under it (or above where it is, over nothing).
    Vector3 target = position + Vector3(0.0f, resetHeight, 0.0f);
    QueryFilter filter;
    filter.ignoreBody = body;
    RaycastHit hit;
    // Starts 2 m above the body and so reaches 4 m below it. The car's own body is ignored, or the
    // ray could take its shell for the ground.
    if (PhysicsWorld::Of(engine()).Raycast(position + Vector3(0, 2, 0), Vector3(0, -1, 0), 6.0f,
                                           hit, filter)) {
        target.y = hit.point.y + resetHeight;
    }
    transform().SetPositionAndRotation(target, upright);
    if (body) {
        body->SetVelocity(Vector3(0.0f));
        body->SetAngularVelocity(Vector3(0.0f));
    }
    currentSteerAngle_ = 0.0f;
    recoveryTimer_ = 0.0f;
    // Tells the next FixedUpdate to sit out; UpdateRecovery clears it again because it resets from
    // within a step.
    justReset_ = true;
    ++resetCount_;
}

void VehicleController::Update() {
    UpdateLights();
    effects_->Update(engine().time().deltaTime);
}

void VehicleController::UpdateLights() {
    auto show = [](const std::vector<Ref<Light>>& lights, bool on) {
        for (const Ref<Light>& light : lights) {
            // Touches a light only when its state differs, so steady lights are not switched every
            // frame.
            if (Light* l = light.get(); l && l->enabled() != on) l->SetEnabled(on);
        }
    };
    show(lowBeamLights, lowBeamHeadLightsOn);
    show(highBeamLights, highBeamHeadLightsOn);
    // Indicators blink at 1.5 Hz.
    indicatorClock_ += engine().time().deltaTime;
    // One period is about 0.67 s, lit for the first half. Both sides share the phase, so All
    // blinks them together. The clock also runs while the indicators are off, so the first flash
    // may be cut short.
    const bool phase = std::fmod(indicatorClock_, 1.0 / 1.5) < 0.5 / 1.5;
    const bool left = indicatorsOn == IndicatorsOn::Left || indicatorsOn == IndicatorsOn::All;
    const bool right = indicatorsOn == IndicatorsOn::Right || indicatorsOn == IndicatorsOn::All;
    show(leftIndicatorLights, left && phase);
    show(rightIndicatorLights, right && phase);
}

// Leaving the list first means FindPlayerCar no longer returns this car once it is disabled.
void VehicleController::OnDisable() {
    EnabledControllers::Forget(engine(), this);
    effects_->Stop();
    // The wheels step themselves from now on: they must not keep the last drive.
    for (const WheelSlot& slot : slots_) {
        if (WheelCollider* wheel = slot.collider.get()) {
            wheel->motorTorque = 0.0f;
            wheel->steerAngle = 0.0f;
        }
    }
}

void VehicleController::OnDestroy() {
    EnabledControllers::Forget(engine(), this);
    effects_->Stop();
}

}  // namespace engine

// The controller's steering, what each wheel gets for the step, the anti-roll bars, the forces on
// the body, and the arcade aids.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"

namespace engine {
namespace {

// The two shares average 1, so on a car with two front and two rear wheels the total braking stays
// four times brakeTorque.
constexpr float kFrontBrakeShare = 1.2f;
constexpr float kRearBrakeShare = 0.8f;
// Counter-steering starts past this much slide, degrees.
constexpr float kSlideDeadZone = 3.0f;
// The steering helper leaves slides wider than this alone (a spin is a spin), degrees.
constexpr float kHelperWidestSlide = 60.0f;

// Angle in radians that turns from onto to about axis, which must be of unit length. The other two
// need not be, as their lengths scale both arguments alike.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    return std::atan2(glm::dot(glm::cross(from, to), axis), glm::dot(from, to));
}

}  // namespace

// Null when the corner has no slot or its wheel is not live. Relies on ReadWheels having filled in
// live.
WheelCollider* VehicleController::CornerWheel(Corner corner) const {
    for (const WheelSlot& slot : slots_) {
        if (slot.corner == corner) return slot.live;
    }
    return nullptr;
}

// Sets each slot's live wheel and its share of the drive torque. The other steps read both, so
// this comes before them.
void VehicleController::ReadWheels() {
    const bool extrasDriven = applyEngineTorqueToExtraRearWheelColliders;
    int fronts = 0, rears = 0;
    for (WheelSlot& slot : slots_) {
        WheelCollider* wheel = slot.collider.get();
        slot.live = wheel && wheel->isActiveAndEnabled() ? wheel : nullptr;
        // Extra rear wheels that are not driven stay live for braking but do not thin out the rear
        // share.
        if (slot.live && (slot.corner != Corner::ExtraRear || extrasDriven)) {
            ++(slot.front() ? fronts : rears);
        }
    }
    float frontShare = 0.0f;
    switch (_wheelTypeChoise) {
        case WheelType::FWD:
            frontShare = 1.0f;
            break;
        case WheelType::RWD:
            frontShare = 0.0f;
            break;
        case WheelType::AWD:
            frontShare = 0.5f;
            break;
        case WheelType::BIASED:
            // The bias is the rear's percentage: 60 leaves 0.4 for the front.
            frontShare = 1.0f - Clamp01(biasedWheelTorque / 100.0f);
            break;
    }
    // An axle with no driven wheel hands its part to the other, so no torque is lost.
    if (rears == 0) frontShare = 1.0f;
    if (fronts == 0) frontShare = 0.0f;
    // AWD with two front and four driven rear wheels gives 0.25 to each front and 0.125 to each
    // rear, 1 in all.
    const float perFront = frontShare / static_cast<float>(std::max(fronts, 1));
    const float perRear = (1.0f - frontShare) / static_cast<float>(std::max(rears, 1));
    for (WheelSlot& slot : slots_) {
        const bool driven = slot.live && (slot.corner != Corner::ExtraRear || extrasDriven);
        slot.share = !driven ? 0.0f : (slot.front() ? perFront : perRear);
    }
}

// Needs body_ to be set, as do the other steps here that fetch it.
void VehicleController::UpdateSteering(const Command& command, float dt) {
    Rigidbody* body = body_.get();
    const float kmh = std::abs(speed_);
    // The lock blends from steerAngle to highspeedsteerAngle: with 40 and 10 degrees, half the
    // given speed allows 25. A speed setting of zero or less means the high-speed lock throughout.
    const float atSpeed =
        highspeedsteerAngleAtspeed > 0.0f ? Clamp01(kmh / highspeedsteerAngleAtspeed) : 1.0f;
    const float lock = steerAngle + (highspeedsteerAngle - steerAngle) * atSpeed;
    float target = command.steer * lock;

    const Vector3 local = glm::inverse(body->rotation()) * body->velocity();
    if (applyCounterSteering && direction > 0 && local.z > 3.0f && isGrounded()) {
        // Into the slide: towards where the car is really going.
        const float slide = glm::degrees(std::atan2(local.x, local.z));
        if (std::abs(slide) > kSlideDeadZone) {
            // The dead zone is subtracted, so the correction grows from zero without a jump: a 10
            // degree slide at factor 0.5 adds 3.5 degrees.
            target += (slide - std::copysign(kSlideDeadZone, slide)) * counterSteeringFactor;
        }
    }
    if (tractionHelper) {
        // Less lock while the front tyres slide: more lock would only slide them further.
        float slip = 0.0f;
        int count = 0;
        for (Corner corner : {Corner::FrontLeft, Corner::FrontRight}) {
            WheelCollider* wheel = CornerWheel(corner);
            WheelHit hit;
            if (wheel && wheel->GetGroundHit(hit)) {
                const float peak = std::max(wheel->sidewaysFriction.extremumSlip, 0.01f);
                // Zero up to the friction peak and 1 at twice the peak; with a peak of 0.2, a slip
                // of 0.3 counts as 0.5.
                slip += Clamp01((std::abs(hit.sidewaysSlip) - peak) / peak);
                ++count;
            }
        }
        // Averages over the front wheels that touch the ground. An average of 0.5 at strength 0.5
        // leaves 75% of the target.
        if (count > 0) target *= 1.0f - Clamp01(tractionHelperStrength) * slip / count;
    }
    // Counter-steering may go past the lock for the present speed, but not past the wider of the
    // two locks.
    const float widest = std::max(std::abs(steerAngle), std::abs(highspeedsteerAngle));
    target = std::clamp(target, -widest, widest);
    const float step = std::max(steeringSpeed, 0.0f) * dt;
    // The wheels turn at most steeringSpeed degrees a second, so a sudden input takes several
    // steps to arrive.
    currentSteerAngle_ += std::clamp(target - currentSteerAngle_, -step, step);
}

void VehicleController::ApplyWheelTorques(const Command& command, float driveTorque) {
    // Blends from 1 with the handbrake off to the full handbrake multiplier when it is pulled all
    // the way.
    const float sideGrip = 1.0f + (handbrakeSidewaysGrip - 1.0f) * command.handbrake;
    const float alongGrip = 1.0f + (handbrakeForwardGrip - 1.0f) * command.handbrake;
    for (const WheelSlot& slot : slots_) {
        WheelCollider* wheel = slot.live;
        if (!wheel) continue;
        const bool front = slot.front();
        const float share = slot.share;
        float brake = std::max(brakeTorque, 0.0f) * command.brake *
                      (front ? kFrontBrakeShare : kRearBrakeShare);
        if (!front) brake += std::max(handbrakeTorque, 0.0f) * command.handbrake;
        // Engine braking follows the drive shares, so undriven wheels get none.
        brake += engineBrakeTorque_ * share;
        wheel->motorTorque = driveTorque * share;
        wheel->brakeTorque = brake;
        wheel->steerAngle = front ? currentSteerAngle_ : 0.0f;
        wheel->forwardGripMultiplier = front ? 1.0f : alongGrip;
        wheel->sidewaysGripMultiplier = front ? 1.0f : sideGrip;
        // The handbrake is meant to lock: anti-lock leaves it alone.
        wheel->preventLock = ABS && (front || command.handbrake < 0.05f);
        wheel->limitWheelspin = TCS;
        // Cleared each step because ApplyAntiRoll writes it just for grounded wheels of a complete
        // pair; it must therefore run after this, or its force would be wiped.
        wheel->antiRollForce = 0.0f;
    }
}

void VehicleController::ApplyAntiRoll() {
    Rigidbody* body = body_.get();
    const Vector3 up = body->rotation() * Vector3(0, 1, 0);
    auto bar = [&](WheelCollider* left, WheelCollider* right, float stiffness) {
        if (!left || !right || stiffness <= 0.0f) return;
        const float travelLeft = left->compression() * left->suspensionDistance;
        const float travelRight = right->compression() * right->suspensionDistance;
        // Positive when the left side is pressed in further: 0.08 against 0.03 at a stiffness of
        // 20000 gives 1000, added to the left tyre's load and taken from the right's.
        const float force = (travelLeft - travelRight) * stiffness;
        // On the ground the bar shifts load between the two tyres; a side in the air is pulled
        // down through its mount.
        if (left->isGrounded()) {
            left->antiRollForce = force;
        } else {
            body->AddForceAtPosition(up * force, left->wheelCenter());
        }
        if (right->isGrounded()) {
            right->antiRollForce = -force;
        } else {
            body->AddForceAtPosition(-up * force, right->wheelCenter());
        }
    };
    bar(CornerWheel(Corner::FrontLeft), CornerWheel(Corner::FrontRight), antiRollFrontHorizontal);
    bar(CornerWheel(Corner::RearLeft), CornerWheel(Corner::RearRight), antiRollRearHorizontal);
}

void VehicleController::ApplyBodyForces() {
    Rigidbody* body = body_.get();
    const Quaternion rotation = body->rotation();
    const Vector3 forward = rotation * Vector3(0, 0, 1);
    const Vector3 up = rotation * Vector3(0, 1, 0);
    const Vector3 velocity = body->velocity();
    // Drag grows with the square of the speed and acts in the air too, so it comes before the
    // grounded check.
    body->AddForce(-velocity * glm::length(velocity) * std::max(airDrag, 0.0f));

    Vector3 normals(0.0f);
    int grounded = 0;
    for (const WheelSlot& slot : slots_) {
        WheelHit hit;
        if (slot.live && slot.live->GetGroundHit(hit)) {
            normals += hit.normal;
            ++grounded;
        }
    }
    if (grounded == 0) return;
    const float along = glm::dot(velocity, forward);
    // Uses the speed along the car's nose, so a purely sideways slide gives no downforce.
    body->AddForce(-up * std::max(downforce, 0.0f) * along * along);
    // The length test keeps normals that cancel out from being normalized.
    if (grounded >= 2 && antiRollVertical > 0.0f && glm::length(normals) > 1e-3f) {
        // Turns the body's roll back towards the ground's normal.
        const Vector3 normal = glm::normalize(normals);
        // Close to the sine of the roll angle, about 0.17 at 10 degrees; pitch drops out because
        // just the part about the forward axis is taken.
        const float roll = glm::dot(glm::cross(up, normal), forward);
        body->AddTorque(forward * roll * antiRollVertical);
    }
}

// These aids edit the body's velocities directly instead of adding forces, and need at least three
// wheels on the ground.
void VehicleController::ApplyAids(const Command& command, float dt) {
    Rigidbody* body = body_.get();
    int grounded = 0;
    for (const WheelSlot& slot : slots_) {
        if (slot.live && slot.live->isGrounded()) ++grounded;
    }
    if (grounded < 3) return;
    const Quaternion rotation = body->rotation();
    const Vector3 up = rotation * Vector3(0, 1, 0);
    const Vector3 forward = rotation * Vector3(0, 0, 1);
    if (command.handbrake > 0.1f) {
        // Drifting on purpose: the other aids stay out, only the spin is held in.
        const Vector3 spin = body->angularVelocity();
        const float yaw = glm::dot(spin, up);
        if (handbrakeYawLimit > 0.0f && std::abs(yaw) > handbrakeYawLimit) {
            // Removes just the yaw beyond the limit and keeps pitch and roll: a yaw of 3 with a
            // limit of 2 loses 1.
            body->SetAngularVelocity(spin - up * (yaw - std::copysign(handbrakeYawLimit, yaw)));
        }
        return;
    }

    if (steeringHelper && std::abs(speed_) > 5.0f) {
        // A little of the slide turned into going where the car points.
        const Vector3 velocity = body->velocity();
        const Vector3 vertical = up * glm::dot(velocity, up);
        const Vector3 flat = velocity - vertical;
        // In reverse the tail is the heading, or the helper would read straight backing as a
        // half-turn slide.
        const Vector3 heading = speed_ >= 0.0f ? forward : -forward;
        const float slide = SignedAngle(flat, heading, up);
        if (std::abs(slide) < glm::radians(kHelperWidestSlide)) {
            // Strength is a rate per second: 5 with a step of 0.02 s takes out a tenth of the
            // slide each step.
            const float turn = slide * Clamp01(steerHelperStrength * dt);
            // Turning the flat velocity keeps its speed, and the vertical part goes back
            // untouched.
            body->SetVelocity(glm::angleAxis(turn, up) * flat + vertical);
        }
    }
    if (ESP && speed_ > 10.0f) {
        // Takes out turning beyond what the steering asks for: a spin caught early.
        const Vector3 spin = body->angularVelocity();
        const float yaw = glm::dot(spin, up);
        // Yaw rate of a car rolling without slip, speed over wheelbase times the tangent of the
        // steering angle. At 36 km/h, 2.5 m and 10 degrees that is 10 / 2.5 * 0.176, about 0.7
        // rad/s.
        const float asked = speed_ / 3.6f / wheelBase_ * std::tan(glm::radians(currentSteerAngle_));
        const float excess = yaw - asked;
        // A car that turns less than asked is left alone, and so is a tiny excess.
        if (std::abs(yaw) > std::abs(asked) && std::abs(excess) > 0.05f) {
            body->SetAngularVelocity(spin - up * excess * Clamp01(espStrength * dt));
        }
    }
}

}  // namespace engine

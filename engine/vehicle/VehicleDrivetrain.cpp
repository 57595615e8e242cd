// The controller's engine and gearbox: direction, gears, revolutions, clutch, nitrous, turbo,
// heat, and the torque that reaches the driven wheels.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"

namespace engine {
namespace {

// Gear ratios fall evenly (geometrically) from first to top.
constexpr float kFirstGearRatio = 2.2f;
constexpr float kTopGearRatio = 1.0f;
// Used when totalGears clamps to 1, where the geometric formula would divide by zero gear steps.
constexpr float kSingleGearRatio = 1.8f;
constexpr int kMostGears = 10;
// The top gear reaches maxEngineRPM this far above maxspeed, so the cap, not the revolutions,
// is what stops the car.
constexpr float kTopGearHeadroom = 1.1f;
// Standing still, for reverse and back.
constexpr float kStillSpeed = 3.0f;  // km/h
constexpr float kReverseEngageTime = 0.2f;
// Below this share of first gear's range the clutch slips while pulling away.
constexpr float kLaunchBand = 0.35f;
// The drive fades out over this last share of the speed cap.
constexpr float kCapFade = 0.04f;
constexpr float kRevLimiterCut = 0.1f;  // seconds
constexpr float kAmbientHeat = 15.0f;

// Share of engineTorque at a point in the rev range: 0.75 at the bottom, about 0.92 at 0.61, and
// back to 0.85 at the limit.
float TorqueCurve(float revFraction) {
    const float x = Clamp01(revFraction);
    return 0.75f + 0.55f * x - 0.45f * x * x;  // fullest a little past mid-range
}

// Closes dt / seconds of the remaining gap: with dt 0.02 and seconds 0.2, a tenth per step. The
// clamp stops a long step from overshooting, and a time of zero or less jumps straight to the
// target.
float Approach(float value, float target, float dt, float seconds) {
    if (seconds <= 0.0f) return target;
    return value + (target - value) * Clamp01(dt / seconds);
}

}  // namespace

float VehicleController::GearRatio(int g) const {
    const int gears = std::clamp(static_cast<int>(totalGears), 1, kMostGears);
    if (gears == 1) return kSingleGearRatio;
    const float t = static_cast<float>(std::clamp(g, 0, gears - 1)) / static_cast<float>(gears - 1);
    // With five gears the ratios are about 2.2, 1.81, 1.48, 1.22 and 1.
    return kFirstGearRatio * std::pow(kTopGearRatio / kFirstGearRatio, t);
}

float VehicleController::GearTopSpeed(int g) const {
    const int gears = std::clamp(static_cast<int>(totalGears), 1, kMostGears);
    const float top = std::max(maxspeed, 1.0f) * kTopGearHeadroom;
    // Speed at which a gear reaches maxEngineRPM. With maxspeed 120 and five gears, fifth reaches
    // 132 km/h and first 132 / 2.2 = 60.
    return top * GearRatio(gears - 1) / GearRatio(g);
}

float VehicleController::RevFraction(int g, float kmh) const {
    // Reverse ignores the gear and has one band of its own, 38.5 km/h at the default
    // maxReverseSpeed.
    const float band =
        direction < 0 ? std::max(maxReverseSpeed, 1.0f) * kTopGearHeadroom : GearTopSpeed(g);
    return std::abs(kmh) / band;
}

void VehicleController::GearShiftUp() {
    const int gears = std::clamp(static_cast<int>(totalGears), 1, kMostGears);
    if (changingGear || gear >= gears - 1) return;
    // Only the target is stored here; gear itself changes when UpdateGearbox has run the timer
    // out, or at once if there is no delay.
    shiftTarget_ = gear + 1;
    ++shiftsUp_;
    changingGear = gearShiftingDelay > 0.0f;
    shiftTimer_ = gearShiftingDelay;
    if (!changingGear) gear = shiftTarget_;
}

void VehicleController::GearShiftDown() {
    if (changingGear || gear <= 0) return;
    shiftTarget_ = gear - 1;
    changingGear = gearShiftingDelay > 0.0f;
    shiftTimer_ = gearShiftingDelay;
    if (!changingGear) gear = shiftTarget_;
}

// Relies on live and share from ReadWheels, so that has to run earlier in the step. Without a
// driven wheel it falls back to the car's own speed.
float VehicleController::DrivenWheelSpeed() const {
    float sum = 0.0f;
    int count = 0;
    for (const WheelSlot& slot : slots_) {
        const WheelCollider* wheel = slot.live;
        if (!wheel || slot.share <= 0.0f) continue;
        // Revolutions per minute to metres per second at the tread; the 3.6 below turns the
        // average into km/h.
        sum += std::abs(wheel->rpm()) * 2.0f * glm::pi<float>() / 60.0f * wheel->radius;
        ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) * 3.6f : std::abs(speed_);
}

void VehicleController::UpdateDirection(const Command& raw, float dt) {
    const bool still = std::abs(speed_) < kStillSpeed;
    canGoReverseNow = still && raw.brake > 0.1f && raw.throttle < 0.1f && canControl;
    if (direction >= 0) {
        direction = 1;
        // Any break in the condition restarts the count, so a brief brake tap at a standstill does
        // not select reverse.
        reverseTimer_ = canGoReverseNow ? reverseTimer_ + dt : 0.0f;
        if (reverseTimer_ >= kReverseEngageTime) {
            direction = -1;
            gear = 0;
            // Drops a shift still under way, which would otherwise hold back the drive in reverse
            // until its timer ended.
            changingGear = false;
            reverseTimer_ = 0.0f;
        }
    } else {
        direction = -1;  // whatever negative value was written
        // Forward engages without a delay, but only once the car rolls backwards slower than
        // kStillSpeed.
        if (raw.throttle > 0.1f && speed_ > -kStillSpeed) direction = 1;
    }
}

void VehicleController::UpdateGearbox(const Command& command, float dt) {
    const int gears = std::clamp(static_cast<int>(totalGears), 1, kMostGears);
    gear = std::clamp(static_cast<int>(gear), 0, gears - 1);
    if (changingGear) {
        shiftTimer_ -= dt;
        if (shiftTimer_ <= 0.0f) {
            // Clamped again because totalGears can change while the shift is under way.
            gear = std::clamp(static_cast<int>(shiftTarget_), 0, gears - 1);
            changingGear = false;
        }
    } else if (!semiAutomaticGear && !NGear && direction > 0) {
        const float wheelSpeed = DrivenWheelSpeed();
        // The shift points are kept apart so the gearbox does not hunt: with the defaults, first
        // goes up at 52.2 km/h, and second comes back down only below 60 × 0.87 × 0.8, about 41.8.
        if (gear < gears - 1 && RevFraction(gear, wheelSpeed) >= gearShiftingThreshold &&
            command.throttle > 0.1f && isGrounded()) {
            GearShiftUp();
        } else if (gear > 0 && RevFraction(gear - 1, wheelSpeed) < gearShiftingThreshold * 0.8f) {
            GearShiftDown();
        }
    }
    if (direction < 0) gear = 0;

    // Revolutions: from the driven wheels through the gear; free while the clutch is out; the
    // clutch slips while pulling away in first, letting the engine rev up.
    const float range = std::max(maxEngineRPM - minEngineRPM, 1.0f);
    const float wheelFraction = RevFraction(gear, DrivenWheelSpeed());
    const bool disengaged = NGear || changingGear || !engineRunning;
    float target = 0.0f;
    float slip = 0.0f;
    if (engineRunning) {
        if (disengaged) {
            target = minEngineRPM + range * 0.9f * command.throttle;
        } else {
            target = minEngineRPM + range * wheelFraction;
            if (useClutchMarginAtFirstGear && gear == 0 && wheelFraction < kLaunchBand) {
                // Full slip at a standstill, none at kLaunchBand. At 10.5 km/h in a 60 km/h first
                // gear the fraction is 0.175 and slip 0.5; full throttle then aims for 2970 rpm
                // instead of the 1885 the wheels would give.
                slip = 1.0f - wheelFraction / kLaunchBand;
                target = std::max(target, minEngineRPM + range * kLaunchBand * command.throttle);
            }
        }
    }
    engineRPM_ = Approach(engineRPM_, target, dt, engineInertia);
    engineRPM_ = std::min(engineRPM_, useRevLimiter ? maxEngineRPM : maxEngineRPM * 1.02f);
    launched = slip * command.throttle;
    idleInput = engineRunning && command.throttle < 0.05f ? 1.0f : 0.0f;

    clutchEngage_ = Approach(clutchEngage_, disengaged ? 1.0f : 0.0f, dt, clutchInertia);
    // Slip shows in clutchInput only; DriveTorque uses clutchEngage_, so pulling away costs no
    // torque.
    clutchInput = std::max(clutchEngage_, 0.5f * slip);
}

void VehicleController::UpdateBoost(const Command& command, float dt) {
    boosting_ = useNOS && command.boost && nosTank > 0.0f && command.throttle > 0.1f &&
                engineRunning && direction > 0 && canControl;
    if (boosting_) {
        nosTank = std::max(nosTank - nosConsumption * dt, 0.0f);
        nosIdleTime_ = 0.0f;
    } else {
        // Counts from the last boosted step, so even a short burst restarts the wait before the
        // tank refills.
        nosIdleTime_ += dt;
        if (nosIdleTime_ >= nosRegenerateDelay) {
            nosTank = std::min(nosTank + nosRegenerateRate * dt, 100.0f);
        }
    }
    const float range = std::max(maxEngineRPM - minEngineRPM, 1.0f);
    const float revs = Clamp01((engineRPM_ - minEngineRPM) / range);
    // The turbo gives nothing below a fifth of the rev range, then rises to full at the limit: at
    // 0.6 of the range it aims for half the throttle.
    const float spool =
        useTurbo && engineRunning ? Clamp01(revs * 1.25f - 0.25f) * command.throttle : 0.0f;
    turboBoost_ = Approach(turboBoost_, spool, dt, 0.4f);
}

float VehicleController::DriveTorque(const Command& command, float dt) {
    // Cleared first so that every early return without engine braking leaves none over from the
    // previous step.
    engineBrakeTorque_ = 0.0f;
    if (revLimiterTimer_ > 0.0f) revLimiterTimer_ -= dt;
    if (!engineRunning || NGear || changingGear) return 0.0f;

    const float range = std::max(maxEngineRPM - minEngineRPM, 1.0f);
    const float revs = Clamp01((engineRPM_ - minEngineRPM) / range);
    // clutchEngage_ fades after a shift rather than dropping to zero, so the torque returns
    // gradually.
    const float ratio = GearRatio(gear) * finalDriveRatio * (1.0f - clutchEngage_);
    if (command.throttle < 0.05f) {
        engineBrakeTorque_ = engineBraking * engineTorque * ratio * revs;
        return 0.0f;
    }
    // Set again on each driven step near the limit, so the cut lasts until kRevLimiterCut after
    // the last one.
    if (useRevLimiter && engineRPM_ >= maxEngineRPM * 0.995f) revLimiterTimer_ = kRevLimiterCut;
    if (revLimiterTimer_ > 0.0f) return 0.0f;

    const float fuel = std::isfinite(fuelInput) ? Clamp01(fuelInput) : 0.0f;
    float torque = engineTorque * TorqueCurve(revs) * command.throttle * fuel;
    if (boosting_) torque *= 1.0f + nosTorqueBoost;
    torque *= 1.0f + turboTorqueBoost * turboBoost_;

    // The cap: the drive fades out over the last few km/h below it.
    const float cap =
        direction > 0 ? maxspeed * (boosting_ ? 1.0f + nosSpeedBoost : 1.0f) : maxReverseSpeed;
    // Positive along the selected direction; a car rolling the other way is below the cap and gets
    // full drive.
    const float along = speed_ * static_cast<float>(direction);
    // For a cap of 120 the fade spans 5.3 km/h: full drive up to 114.7, half at 117.35, none from
    // 120.
    const float fade = Clamp01((cap - along) / (std::max(cap, 1.0f) * kCapFade + 0.5f));
    return torque * ratio * fade * static_cast<float>(direction);
}

void VehicleController::UpdateEngineHeat(const Command& command, float dt) {
    const float range = std::max(maxEngineRPM - minEngineRPM, 1.0f);
    const float revs = Clamp01((engineRPM_ - minEngineRPM) / range);
    const float target =
        kAmbientHeat + (engineRunning ? 95.0f * revs * (0.4f + 0.6f * command.throttle) : 0.0f);
    // Closes about 5% of the gap per second at multiplier 1. The multiplier scales heating and
    // cooling alike, and zero or less freezes the temperature.
    engineHeat =
        Approach(engineHeat, target, dt * 0.05f * std::max(engineHeatMultiplier, 0.0f), 1.0f);
}

}  // namespace engine

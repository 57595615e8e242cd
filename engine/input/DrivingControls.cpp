/*
 * Merges the driving devices into one wish per frame. OnInput folds keyboard, gamepad, tilt and
 * the registered sources together with Strongest, so each reader only has to translate its own
 * device into a DrivingInput that starts out neutral. The result is kept in wish_ and active_, and
 * is copied into Input's shared driving state only when there is something to say or to let go of.
 */
#include "engine/input/DrivingControls.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// On equal size a wins: -1 in a against 1 in b gives -1.
float Larger(float a, float b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

float Held(bool down) {
    return down ? 1.0f : 0.0f;
}

}  // namespace

DrivingInput Strongest(const DrivingInput& a, const DrivingInput& b) {
    DrivingInput out = a;
    out.throttle = Larger(a.throttle, b.throttle);
    out.steer = Larger(a.steer, b.steer);
    out.brake = Larger(a.brake, b.brake);
    out.handbrake = Larger(a.handbrake, b.handbrake);
    out.boost = a.boost || b.boost;
    return out;
}

bool IsNeutral(const DrivingInput& input) {
    return input.throttle == 0 && input.steer == 0 && input.brake == 0 && input.handbrake == 0 &&
           !input.boost;
}

// With a dead zone of 0.15, a value of -0.575 becomes (0.575 - 0.15) / 0.85 = 0.5 and is returned
// as -0.5. The output therefore grows from 0 at the edge of the zone instead of jumping to 0.15.
float ApplyDeadZone(float value, float deadZone) {
    if (!(std::abs(value) > deadZone)) return 0;  // also not-a-number
    // Keeps the divisor below above 0.
    if (deadZone >= 1) return 0;
    const float scaled = (std::abs(value) - deadZone) / (1 - deadZone);
    return std::copysign(std::min(scaled, 1.0f), value);
}

ControlScheme ControlSchemeFromSetting(int setting) {
    // The upper bound is the last enumerator, so a scheme added after Joystick has to take its
    // place here, or its stored setting reads as TouchButtons.
    if (setting < 0 || setting > static_cast<int>(ControlScheme::Joystick)) {
        return ControlScheme::TouchButtons;
    }
    return static_cast<ControlScheme>(setting);
}

void DrivingControls::AddSource(DrivingSource* source) {
    // The list does not own its sources: one must be removed before it is destroyed, or OnInput
    // would call through a dead pointer.
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
        sources_.push_back(source);
    }
}

void DrivingControls::RemoveSource(DrivingSource* source) {
    std::erase(sources_, source);
}

void DrivingControls::OnInput() {
    Input* input = engine_.Get<Input>();
    if (!input) return;

    DrivingInput wish = Strongest(FromKeyboard(*input), FromGamepad(*input));
    if (scheme_ == ControlScheme::Tilt) wish = Strongest(wish, FromTilt(*input));
    // A copy: a control that switches itself off while read leaves the list.
    const std::vector<DrivingSource*> sources = sources_;
    for (DrivingSource* source : sources) wish = Strongest(wish, source->ReadDriving(*input));

    // Read before active_ is overwritten: the step from true to false is what lets the releasing
    // zeros through the test below.
    const bool wasActive = active_;
    active_ = !IsNeutral(wish);
    wish_ = wish;
    if (!active_ && !wasActive) return;

    // Copied field by field, since assigning the whole struct would also overwrite autopilot.
    DrivingInput& driving = input->driving();
    driving.throttle = wish.throttle;
    driving.steer = wish.steer;
    driving.brake = wish.brake;
    driving.handbrake = wish.handbrake;
    driving.boost = wish.boost;
}

DrivingInput DrivingControls::FromKeyboard(const Input& input) const {
    DrivingInput out;
    out.throttle = Held(input.GetKey("up") || input.GetKey("w"));
    out.brake = Held(input.GetKey("down") || input.GetKey("s"));
    // Both directions at once cancel out.
    out.steer = Held(input.GetKey("right") || input.GetKey("d")) -
                Held(input.GetKey("left") || input.GetKey("a"));
    out.handbrake = Held(input.GetKey("space"));
    out.boost = input.GetKey("left shift") || input.GetKey("right shift");
    return out;
}

DrivingInput DrivingControls::FromGamepad(const Input& input) const {
    DrivingInput out;
    out.steer = ApplyDeadZone(input.GetGamepadAxis(GamepadAxis::LeftX), stickDeadZone);
    out.throttle = ApplyDeadZone(input.GetGamepadAxis(GamepadAxis::RightTrigger), triggerDeadZone);
    out.brake = ApplyDeadZone(input.GetGamepadAxis(GamepadAxis::LeftTrigger), triggerDeadZone);
    out.handbrake = Held(input.GetGamepadButton(GamepadButton::A));
    out.boost = input.GetGamepadButton(GamepadButton::B);
    return out;
}

DrivingInput DrivingControls::FromTilt(const Input& input) const {
    DrivingInput out;
    // Written as a negation so that a not-a-number limit gives no steering either; past this test
    // the divisor below is above 0.
    if (!input.hasTilt() || !(tiltFullLock > tiltDeadZone)) return out;
    const Vector3 up = input.tilt();
    // Lying nearly flat, the roll is noise: the screen counts as level.
    const float inPlane = std::hypot(up.x, up.y);
    // A quarter of the length means the screen is about 14.5 degrees off flat. The second test
    // catches an all-zero reading, where the first one compares 0 with 0.
    if (inPlane < 0.25f * glm::length(up) || inPlane == 0) return out;
    // Rolling the right edge down (clockwise, as a wheel turns right) tips "up" toward -x.
    const float roll = glm::degrees(std::atan2(-up.x, up.y));
    const float beyond = std::abs(roll) - tiltDeadZone;
    if (beyond <= 0) return out;
    // With the defaults of 3 and 30 degrees, a roll of 16.5 gives 13.5 / 27 = 0.5, half steering
    // to the right.
    out.steer = std::copysign(std::min(beyond / (tiltFullLock - tiltDeadZone), 1.0f), roll);
    return out;
}

}  // namespace engine

#pragma once

#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {

// Something besides the keyboard, the gamepad and the tilt that drives: an on-screen control.
// It registers with DrivingControls while it is enabled.
class DrivingSource {
  public:
    virtual ~DrivingSource() = default;
    // What it asks for this frame, read once per frame in the input phase after Input has taken
    // in the frame's events. All zero while untouched.
    virtual DrivingInput ReadDriving(const Input& input) = 0;
};

// The on-screen control scheme, as the 0..3 setting stores it. Tilt steering is read only in
// Tilt.
enum class ControlScheme { TouchButtons = 0, Tilt = 1, SteeringWheel = 2, Joystick = 3 };
// The scheme a stored setting names; anything outside 0..3 (a damaged setting) is TouchButtons.
ControlScheme ControlSchemeFromSetting(int setting);

// Builds the player's DrivingInput every frame from the keyboard, the gamepad, the tilt (tilt
// scheme only) and the registered on-screen controls; per axis the strongest of them wins.
// It writes Input::driving() only while one of them is active, and once more on the frame they
// all go quiet (to let go of the car), so values written there directly — by a script — hold
// while nobody touches the controls. autopilot is never touched.
//
//   keyboard: up / w throttle, down / s brake, left / a and right / d steer, space handbrake,
//             left shift / right shift boost;
//   gamepad:  left stick x steer, right trigger throttle, left trigger brake, A handbrake,
//             B boost;
//   tilt:     rolling the screen steers, full lock at tiltFullLock degrees.
//
// Add it after Input: its OnInput reads what Input's OnInput moved into the frame.
class DrivingControls : public EngineSystem {
  public:
    explicit DrivingControls(Engine& engine) : engine_(engine) {}

    ControlScheme controlScheme() const { return scheme_; }
    void SetControlScheme(ControlScheme scheme) { scheme_ = scheme; }
    void SetControlScheme(int setting) { scheme_ = ControlSchemeFromSetting(setting); }

    // Stick travel that counts as centred, as a share of full travel.
    float stickDeadZone = 0.15f;
    // Trigger travel that counts as released.
    float triggerDeadZone = 0.05f;
    // Roll of the screen, in degrees, that counts as level, and that steers fully.
    float tiltDeadZone = 3;
    float tiltFullLock = 30;

    void AddSource(DrivingSource* source);
    void RemoveSource(DrivingSource* source);

    // What the controls asked for in the last frame, written or not.
    const DrivingInput& wish() const { return wish_; }
    // Whether any control was active in the last frame.
    bool active() const { return active_; }

    void OnInput() override;

  private:
    DrivingInput FromKeyboard(const Input& input) const;
    DrivingInput FromGamepad(const Input& input) const;
    DrivingInput FromTilt(const Input& input) const;

    Engine& engine_;
    ControlScheme scheme_ = ControlScheme::TouchButtons;
    std::vector<DrivingSource*> sources_;
    DrivingInput wish_;
    bool active_ = false;
};

// Per axis the value of larger size; boost when either boosts. autopilot is a's.
DrivingInput Strongest(const DrivingInput& a, const DrivingInput& b);
// Nothing asked for: every axis 0 and no boost (autopilot does not count).
bool IsNeutral(const DrivingInput& input);
// Maps |value| in deadZone..1 onto 0..1, keeping the sign; inside the dead zone 0.
float ApplyDeadZone(float value, float deadZone);

}  // namespace engine

#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

// One press, drag step or release of a pointer. A touch and a mouse button are the same pointer.
// The position is in canvas units (origin bottom-left; 1920×1080 at 16:9, see FitCanvas).
struct PointerEvent {
    enum class Type { Down, Move, Up } type = Type::Down;
    Vector2 position{0.0f, 0.0f};
    int pointerId = 0;
};

// The local player's driving inputs, each axis -1..1 (throttle, steer; steer > 0 turns right)
// or 0..1 (brakes).
struct DrivingInput {
    float throttle = 0, steer = 0, brake = 0, handbrake = 0;
    bool boost = false;
    bool autopilot = false;
};

// A game controller's axes: sticks -1..1 with +x right and +y pushed away from the player,
// triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr int kGamepadAxisCount = 6;

// A game controller's buttons, named by their place on the common layout (A is the lower face
// button, B the right one).
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight
};
inline constexpr int kGamepadButtonCount = 15;

// What the player drove or pointed with last: the screen (a touch, or the mouse, which is the
// same pointer), the keyboard or a gamepad. None before anything was used.
enum class InputKind { None, Pointer, Keyboard, Gamepad };

// Headless input state. Whoever produces input (the window, the automation harness, a test)
// queues it at any time; OnInput moves the queues into the current frame, so every reader sees
// the same input for the whole frame.
class Input : public EngineSystem {
  public:
    void QueuePointer(PointerEvent event);
    // A press and a release at the same point within one frame.
    void QueueClick(Vector2 position, int pointerId = 0);
    // Typed text, UTF-8; "\b" stands for one backspace.
    void QueueText(std::string utf8);
    // Key names are lower-case SDL-style names: "escape", "return", "space", "up", "a".
    void SetKey(std::string_view name, bool down);

    // Held during this frame.
    bool GetKey(std::string_view name) const;
    // Went down / up during this frame (a press and release within one frame reports both).
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;

    DrivingInput& driving() { return driving_; }
    const DrivingInput& driving() const { return driving_; }

    // Mouse wheel notches; > 0 turned away from the player.
    void QueueWheel(float notches);
    // Connecting or disconnecting releases every button and centres every axis.
    void SetGamepadConnected(bool connected);
    // Sticks are clamped to -1..1, triggers to 0..1; not-a-number reads as 0.
    void SetGamepadAxis(GamepadAxis axis, float value);
    void SetGamepadButton(GamepadButton button, bool down);
    // The accelerometer in the screen's frame as the player holds it: x toward the right edge,
    // y toward the top edge, z out of the screen; at rest it points away from the ground. Any
    // unit; readings with a non-finite component are dropped.
    void SetTilt(Vector3 accelerometer);

    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    const std::string& textThisFrame() const { return text_; }
    // Where the pointer was last seen and whether it is held, after this frame's events.
    Vector2 pointerPosition() const { return pointerPosition_; }
    bool pointerHeld() const { return heldPointerCount_ > 0; }

    // Each pointer on its own, after this frame's events, so several fingers can be followed at
    // once. A released pointer is still known in the frame of its release, then forgotten.
    bool IsPointerHeld(int pointerId) const;
    // Ids of the pointers held now, ascending.
    std::vector<int> heldPointerIds() const;
    // Last position seen for the pointer ({0, 0} for one that is not known).
    Vector2 PointerPosition(int pointerId) const;
    // How far the held pointer was dragged during this frame (its press itself moves nothing).
    Vector2 PointerDelta(int pointerId) const;
    bool PointerWentDown(int pointerId) const;
    bool PointerWentUp(int pointerId) const;

    // Wheel notches turned during this frame.
    float wheelDelta() const { return wheel_; }

    bool gamepadConnected() const { return gamepadConnected_; }
    float GetGamepadAxis(GamepadAxis axis) const;
    bool GetGamepadButton(GamepadButton button) const;
    bool GetGamepadButtonDown(GamepadButton button) const;
    bool GetGamepadButtonUp(GamepadButton button) const;

    // The latest accelerometer reading, and whether there has been one.
    Vector3 tilt() const { return tilt_; }
    bool hasTilt() const { return hasTilt_; }

    // The kind of the last press: a pointer going down, a key going down, or a gamepad button
    // going down or a stick or trigger pushed past half way (so drift and noise do not count).
    // Within one frame a pointer counts over a gamepad, a gamepad over a key.
    InputKind lastInputKind() const { return lastKind_; }

    // Drops everything queued and held (focus lost, scene reset). The gamepad stays connected
    // and the last tilt reading stays: both describe the device, not something held; so does
    // the kind of the last input.
    void Clear();

    void OnInput() override;

  private:
    struct KeyChange {
        std::string name;
        bool down;
    };
    struct GamepadChange {
        enum class Kind { Connection, Axis, Button } kind;
        int index = 0;
        float value = 0;
    };
    struct TrackedPointer {
        Vector2 position{0.0f, 0.0f};
        Vector2 delta{0.0f, 0.0f};
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
    };

    void TrackPointer(const PointerEvent& event);
    void ApplyGamepad(const GamepadChange& change);
    void ReleaseGamepad();
    const TrackedPointer* Tracked(int pointerId) const;

    std::vector<PointerEvent> queuedPointers_;
    std::string queuedText_;
    std::vector<KeyChange> queuedKeys_;
    float queuedWheel_ = 0;
    std::vector<GamepadChange> queuedGamepad_;
    bool tiltQueued_ = false;
    Vector3 queuedTilt_{0.0f};

    std::vector<PointerEvent> pointerEvents_;
    std::string text_;
    std::unordered_set<std::string> held_;
    std::unordered_set<std::string> wentDown_;
    std::unordered_set<std::string> wentUp_;
    std::map<int, TrackedPointer> pointers_;
    int heldPointerCount_ = 0;
    Vector2 pointerPosition_{0.0f, 0.0f};
    float wheel_ = 0;
    bool gamepadConnected_ = false;
    std::array<float, kGamepadAxisCount> axes_{};
    std::array<bool, kGamepadButtonCount> buttons_{};
    std::array<bool, kGamepadButtonCount> buttonsDown_{};
    std::array<bool, kGamepadButtonCount> buttonsUp_{};
    Vector3 tilt_{0.0f};
    bool hasTilt_ = false;
    InputKind lastKind_ = InputKind::None;
    DrivingInput driving_;
};

}  // namespace engine

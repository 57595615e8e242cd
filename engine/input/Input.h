#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

// One press, drag step or release of a pointer. A touch and a mouse button are the same pointer.
// The position is in canvas units (origin bottom-left, 1920×1080).
struct PointerEvent {
    enum class Type { Down, Move, Up } type = Type::Down;
    Vector2 position{0.0f, 0.0f};
    int pointerId = 0;
};

// The local player's driving inputs, each axis -1..1 (throttle, steer) or 0..1 (brakes).
struct DrivingInput {
    float throttle = 0, steer = 0, brake = 0, handbrake = 0;
    bool autopilot = false;
};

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

    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    const std::string& textThisFrame() const { return text_; }
    // Where the pointer was last seen and whether it is held, after this frame's events.
    Vector2 pointerPosition() const { return pointerPosition_; }
    bool pointerHeld() const { return !heldPointers_.empty(); }

    // Drops everything queued and held (focus lost, scene reset).
    void Clear();

    void OnInput() override;

private:
    struct KeyChange {
        std::string name;
        bool down;
    };

    std::vector<PointerEvent> queuedPointers_;
    std::string queuedText_;
    std::vector<KeyChange> queuedKeys_;

    std::vector<PointerEvent> pointerEvents_;
    std::string text_;
    std::unordered_set<std::string> held_;
    std::unordered_set<std::string> wentDown_;
    std::unordered_set<std::string> wentUp_;
    std::unordered_set<int> heldPointers_;
    Vector2 pointerPosition_{0.0f, 0.0f};
    DrivingInput driving_;
};

}  // namespace engine

/*
 * Collects input in queues and turns them into one stable frame. The Queue and Set methods check
 * and store, and OnInput then empties the queues: keys first, then gamepad changes, then pointers.
 * That order also decides lastKind_, since the later device overwrites the earlier one. The
 * getters look only at the frame's state, so what they report about the devices changes in OnInput
 * or Clear and not while events are being queued.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

bool IsTrigger(GamepadAxis axis) {
    return axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
}

// A stick or trigger pushed this far is the player's doing, not drift.
constexpr float kDeliberateTravel = 0.5f;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void Input::QueuePointer(PointerEvent event) {
    queuedPointers_.push_back(event);
}

// Both events land in the same frame, so after it the pointer reads as gone down and gone up, but
// not as held.
void Input::QueueClick(Vector2 position, int pointerId) {
    QueuePointer({PointerEvent::Type::Down, position, pointerId});
    QueuePointer({PointerEvent::Type::Up, position, pointerId});
}

void Input::QueueText(std::string utf8) {
    queuedText_ += utf8;
}

void Input::SetKey(std::string_view name, bool down) {
    queuedKeys_.push_back({std::string(name), down});
}

void Input::QueueWheel(float notches) {
    // Turns add up until the next frame, so 1 and -0.5 give 0.5. A single not-a-number would spoil
    // the whole sum.
    if (std::isfinite(notches)) queuedWheel_ += notches;
}

void Input::SetGamepadConnected(bool connected) {
    queuedGamepad_.push_back({GamepadChange::Kind::Connection, 0, connected ? 1.0f : 0.0f});
}

void Input::SetGamepadAxis(GamepadAxis axis, float value) {
    // Comparisons with not-a-number are false, so clamp alone would let it through.
    if (std::isnan(value)) value = 0;
    value = std::clamp(value, IsTrigger(axis) ? 0.0f : -1.0f, 1.0f);
    queuedGamepad_.push_back({GamepadChange::Kind::Axis, static_cast<int>(axis), value});
}

void Input::SetGamepadButton(GamepadButton button, bool down) {
    queuedGamepad_.push_back(
        {GamepadChange::Kind::Button, static_cast<int>(button), down ? 1.0f : 0.0f});
}

void Input::SetTilt(Vector3 accelerometer) {
    if (!Finite(accelerometer)) return;
    // Only the latest reading matters, so it replaces the one before. The flag tells OnInput that
    // something new came, as no vector value could stand for "none".
    queuedTilt_ = accelerometer;
    tiltQueued_ = true;
}

bool Input::GetKey(std::string_view name) const {
    return held_.count(std::string(name)) > 0;
}

bool Input::GetKeyDown(std::string_view name) const {
    return wentDown_.count(std::string(name)) > 0;
}

bool Input::GetKeyUp(std::string_view name) const {
    return wentUp_.count(std::string(name)) > 0;
}

// Null for a pointer that is not known; the getters for a single pointer turn that into false or a
// zero vector.
const Input::TrackedPointer* Input::Tracked(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

bool Input::IsPointerHeld(int pointerId) const {
    const TrackedPointer* p = Tracked(pointerId);
    return p && p->held;
}

std::vector<int> Input::heldPointerIds() const {
    std::vector<int> ids;
    // The map is ordered by id, which is what makes the result ascending.
    for (const auto& [id, pointer] : pointers_) {
        if (pointer.held) ids.push_back(id);
    }
    return ids;
}

Vector2 Input::PointerPosition(int pointerId) const {
    const TrackedPointer* p = Tracked(pointerId);
    return p ? p->position : Vector2(0.0f, 0.0f);
}

Vector2 Input::PointerDelta(int pointerId) const {
    const TrackedPointer* p = Tracked(pointerId);
    return p ? p->delta : Vector2(0.0f, 0.0f);
}

bool Input::PointerWentDown(int pointerId) const {
    const TrackedPointer* p = Tracked(pointerId);
    return p && p->wentDown;
}

bool Input::PointerWentUp(int pointerId) const {
    const TrackedPointer* p = Tracked(pointerId);
    return p && p->wentUp;
}

// The enumerator's value is the index here and in the button getters, so the count constants must
// grow together with the enums.
float Input::GetGamepadAxis(GamepadAxis axis) const {
    return axes_[static_cast<size_t>(axis)];
}

bool Input::GetGamepadButton(GamepadButton button) const {
    return buttons_[static_cast<size_t>(button)];
}

bool Input::GetGamepadButtonDown(GamepadButton button) const {
    return buttonsDown_[static_cast<size_t>(button)];
}

bool Input::GetGamepadButtonUp(GamepadButton button) const {
    return buttonsUp_[static_cast<size_t>(button)];
}

void Input::Clear() {
    queuedPointers_.clear();
    queuedText_.clear();
    queuedKeys_.clear();
    pointerEvents_.clear();
    text_.clear();
    // Keys held now vanish without a key-up: wentUp_ is emptied too, and a release queued later is
    // ignored because the key no longer counts as held.
    held_.clear();
    wentDown_.clear();
    wentUp_.clear();
    pointers_.clear();
    heldPointerCount_ = 0;
    queuedWheel_ = 0;
    wheel_ = 0;
    // A disconnect queued before the clear still counts; everything else queued is dropped.
    bool connected = gamepadConnected_;
    // The last connection change wins, so a connect followed by a disconnect leaves the pad
    // disconnected.
    for (const GamepadChange& change : queuedGamepad_) {
        if (change.kind == GamepadChange::Kind::Connection) connected = change.value != 0;
    }
    queuedGamepad_.clear();
    gamepadConnected_ = connected;
    axes_.fill(0);
    buttons_.fill(false);
    buttonsDown_.fill(false);
    buttonsUp_.fill(false);
    driving_ = DrivingInput{};
}

void Input::OnInput() {
    // The exchange empties the queue and drops the previous frame's events in one step; whatever
    // is queued from here on waits for the next call.
    pointerEvents_ = std::exchange(queuedPointers_, {});
    text_ = std::exchange(queuedText_, {});

    wentDown_.clear();
    wentUp_.clear();
    // Applied in order, so a key pressed and released between two frames still reports both.
    for (const KeyChange& change : std::exchange(queuedKeys_, {})) {
        const bool wasHeld = held_.count(change.name) > 0;
        // Only real changes count. A repeated press of a held key does not report another
        // key-down, and the release of a key that is not held is ignored.
        if (change.down && !wasHeld) {
            held_.insert(change.name);
            wentDown_.insert(change.name);
            lastKind_ = InputKind::Keyboard;
        } else if (!change.down && wasHeld) {
            held_.erase(change.name);
            wentUp_.insert(change.name);
        }
    }

    // Pointers released last frame are forgotten; the others start the frame unmoved.
    std::erase_if(pointers_, [](const auto& entry) { return !entry.second.held; });
    // Has to run before this frame's events are applied, or it would wipe the drags and presses
    // they record.
    for (auto& [id, pointer] : pointers_) {
        pointer.delta = {0.0f, 0.0f};
        pointer.wentDown = pointer.wentUp = false;
    }
    // Also cleared before the changes are applied, since ApplyGamepad and ReleaseGamepad set these
    // flags for the current frame.
    buttonsDown_.fill(false);
    buttonsUp_.fill(false);
    for (const GamepadChange& change : std::exchange(queuedGamepad_, {})) ApplyGamepad(change);

    for (const PointerEvent& event : pointerEvents_) {
        // Shared by all pointers: with several fingers down it follows whichever one had the
        // latest event.
        pointerPosition_ = event.position;
        TrackPointer(event);
        if (event.type == PointerEvent::Type::Down) lastKind_ = InputKind::Pointer;
    }
    // Counted from the map, since a pointer that merely moves without being pressed is tracked as
    // well.
    heldPointerCount_ = static_cast<int>(std::count_if(
        pointers_.begin(), pointers_.end(), [](const auto& entry) { return entry.second.held; }));

    wheel_ = std::exchange(queuedWheel_, 0.0f);

    if (std::exchange(tiltQueued_, false)) {
        tilt_ = queuedTilt_;
        hasTilt_ = true;
    }
}

void Input::TrackPointer(const PointerEvent& event) {
    // An unknown id gets a fresh entry that is not held. A move without a press is thus tracked
    // for one frame with no drag, and a stray release does not report wentUp.
    TrackedPointer& pointer = pointers_[event.pointerId];
    switch (event.type) {
        case PointerEvent::Type::Down:
            // A second press without a release (a lost event) starts afresh.
            pointer.held = true;
            pointer.wentDown = true;
            pointer.delta = {0.0f, 0.0f};
            break;
        case PointerEvent::Type::Move:
            // Steps add up: a press at (100, 100) followed by moves to (110, 100) and (130, 105)
            // in one frame gives a delta of (30, 5).
            if (pointer.held) pointer.delta += event.position - pointer.position;
            break;
        case PointerEvent::Type::Up:
            if (pointer.held) {
                // The release may lie away from the last move, and that final stretch belongs to
                // the drag.
                pointer.delta += event.position - pointer.position;
                pointer.wentUp = true;
            }
            pointer.held = false;
            break;
    }
    // Must stay last, because the deltas above are measured from the old position.
    pointer.position = event.position;
}

void Input::ApplyGamepad(const GamepadChange& change) {
    switch (change.kind) {
        case GamepadChange::Kind::Connection:
            // A pad plugged in or pulled out mid-turn must not leave anything held.
            ReleaseGamepad();
            gamepadConnected_ = change.value != 0;
            break;
        case GamepadChange::Kind::Axis:
            axes_[static_cast<size_t>(change.index)] = change.value;
            // Tests the level and not the crossing, so each new value from a stick kept past half
            // way claims lastKind_ again.
            if (std::abs(change.value) > kDeliberateTravel) lastKind_ = InputKind::Gamepad;
            break;
        case GamepadChange::Kind::Button: {
            const size_t i = static_cast<size_t>(change.index);
            const bool down = change.value != 0;
            if (down && !buttons_[i]) {
                buttonsDown_[i] = true;
                lastKind_ = InputKind::Gamepad;
            }
            if (!down && buttons_[i]) buttonsUp_[i] = true;
            buttons_[i] = down;
            break;
        }
    }
}

// Buttons held at this moment report a release in the current frame, so code waiting for a
// button-up still gets it. Axes fall back to 0 with no such signal.
void Input::ReleaseGamepad() {
    axes_.fill(0);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]) buttonsUp_[i] = true;
        buttons_[i] = false;
    }
}

}  // namespace engine

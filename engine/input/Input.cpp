#include "engine/input/Input.h"

#include <utility>

namespace engine {

void Input::QueuePointer(PointerEvent event) {
    queuedPointers_.push_back(event);
}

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

bool Input::GetKey(std::string_view name) const {
    return held_.count(std::string(name)) > 0;
}

bool Input::GetKeyDown(std::string_view name) const {
    return wentDown_.count(std::string(name)) > 0;
}

bool Input::GetKeyUp(std::string_view name) const {
    return wentUp_.count(std::string(name)) > 0;
}

void Input::Clear() {
    queuedPointers_.clear();
    queuedText_.clear();
    queuedKeys_.clear();
    pointerEvents_.clear();
    text_.clear();
    held_.clear();
    wentDown_.clear();
    wentUp_.clear();
    heldPointers_.clear();
    driving_ = DrivingInput{};
}

void Input::OnInput() {
    pointerEvents_ = std::exchange(queuedPointers_, {});
    text_ = std::exchange(queuedText_, {});

    wentDown_.clear();
    wentUp_.clear();
    // Applied in order, so a key pressed and released between two frames still reports both.
    for (const KeyChange& change : std::exchange(queuedKeys_, {})) {
        const bool wasHeld = held_.count(change.name) > 0;
        if (change.down && !wasHeld) {
            held_.insert(change.name);
            wentDown_.insert(change.name);
        } else if (!change.down && wasHeld) {
            held_.erase(change.name);
            wentUp_.insert(change.name);
        }
    }

    for (const PointerEvent& event : pointerEvents_) {
        pointerPosition_ = event.position;
        if (event.type == PointerEvent::Type::Down) heldPointers_.insert(event.pointerId);
        if (event.type == PointerEvent::Type::Up) heldPointers_.erase(event.pointerId);
    }
}

}  // namespace engine

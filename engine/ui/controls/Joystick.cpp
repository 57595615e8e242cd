/*
 * Maps the finger's offset from the rect's centre to steer, throttle and brake. Follow stores it
 * in value_ on press and drag, Wish splits the vertical axis by sign, and Centre zeroes it on
 * release or disable.
 */
#include "engine/ui/controls/Joystick.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Joystick::OnDisable() {
    OnScreenControl::OnDisable();
    Centre();
}

void Joystick::OnPress(Vector2 position) {
    Follow(position);
}

void Joystick::OnDrag(Vector2 position) {
    Follow(position);
}

void Joystick::OnRelease() {
    Centre();
}

DrivingInput Joystick::Wish() const {
    DrivingInput wish;
    wish.steer = value_.x;
    wish.throttle = std::max(value_.y, 0.0f);
    wish.brake = std::max(-value_.y, 0.0f);
    return wish;
}

void Joystick::Follow(Vector2 position) {
    const Rect rect = CanvasRect();
    const float radius = 0.5f * std::min(rect.width, rect.height);
    if (!(radius > 0)) return;
    Vector2 offset = position - rect.center();
    const float length = glm::length(offset);
    if (length > radius) offset *= radius / length;
    const float reach = std::min(length / radius, 1.0f);

    // Capped at 0.99 so the division by 1 - zone stays finite. With deadZone 0.15, a finger at
    // 0.575 of the radius gives (0.575 - 0.15) / 0.85 = 0.5.
    const float zone = std::clamp(deadZone, 0.0f, 0.99f);
    value_ = {0, 0};
    if (reach > zone) {
        // Same direction, the length spread from the dead zone's edge to the rim.
        value_ = offset / (reach * radius) * ((reach - zone) / (1 - zone));
    }
    if (RectTransform* t = thumb.get()) t->SetAnchoredPosition(offset);
}

void Joystick::Centre() {
    value_ = {0, 0};
    if (RectTransform* t = thumb.get()) t->SetAnchoredPosition({0, 0});
}

}  // namespace engine

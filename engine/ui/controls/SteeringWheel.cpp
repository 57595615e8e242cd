#include "engine/ui/controls/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

namespace {

// Inside this share of the radius the finger's angle jumps about with every small move.
constexpr float kCentreShare = 0.15f;

// The same turn brought into -180..180, so crossing the 180° line does not spin the wheel.
float Wrapped(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    return degrees;
}

}  // namespace

float SteeringWheel::steer() const {
    if (!(maxAngle > 0)) return 0;
    return std::clamp(angle_ / maxAngle, -1.0f, 1.0f);
}

void SteeringWheel::Awake() {
    PlaceMarker();
}

void SteeringWheel::OnDisable() {
    OnScreenControl::OnDisable();
    // Shown again later, it starts straight.
    angle_ = 0;
    hasPointerAngle_ = false;
    PlaceMarker();
}

void SteeringWheel::OnPress(Vector2 position) {
    hasPointerAngle_ = PointerAngle(position, lastPointerAngle_);
}

void SteeringWheel::OnDrag(Vector2 position) {
    float pointer = 0;
    if (!PointerAngle(position, pointer)) return;
    if (hasPointerAngle_) {
        const float limit = std::max(maxAngle, 0.0f);
        angle_ = std::clamp(angle_ + Wrapped(pointer - lastPointerAngle_), -limit, limit);
    }
    lastPointerAngle_ = pointer;
    hasPointerAngle_ = true;
}

void SteeringWheel::Step(float deltaSeconds) {
    if (!pressed()) {
        hasPointerAngle_ = false;
        const float back = std::max(returnSpeed, 0.0f) * deltaSeconds;
        angle_ = std::abs(angle_) <= back ? 0 : angle_ - std::copysign(back, angle_);
    }
    PlaceMarker();
}

DrivingInput SteeringWheel::Wish() const {
    DrivingInput wish;
    wish.steer = steer();
    return wish;
}

bool SteeringWheel::PointerAngle(Vector2 position, float& degrees) const {
    const Rect rect = CanvasRect();
    const Vector2 offset = position - rect.center();
    const float radius = 0.5f * std::min(rect.width, rect.height);
    if (glm::length(offset) <= kCentreShare * radius) return false;
    // Canvas y points up, so atan2 turns counter-clockwise; the wheel counts clockwise.
    degrees = -glm::degrees(std::atan2(offset.y, offset.x));
    return true;
}

void SteeringWheel::PlaceMarker() {
    RectTransform* rect = marker.get();
    if (!rect) return;
    const Rect own = CanvasRect();
    const float radius = 0.5f * std::min(own.width, own.height) * markerRadius;
    const float a = glm::radians(angle_);
    // Straight up at rest, clockwise as the wheel turns right.
    rect->SetAnchoredPosition({radius * std::sin(a), radius * std::cos(a)});
}

}  // namespace engine

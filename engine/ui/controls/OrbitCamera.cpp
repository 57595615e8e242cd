#include "engine/ui/controls/OrbitCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/HitTest.h"

namespace engine {

namespace {

// Two fingers closer than this give no steady pinch.
constexpr float kMinPinchSpan = 10;
// Momentum below this many degrees per second has stopped.
constexpr float kRestingSpeed = 0.5f;

// Within lo..hi; a value already outside may stay there or move back, never further out.
float Limit(float previous, float next, float lo, float hi) {
    return std::clamp(next, std::min(lo, previous), std::max(hi, previous));
}

}  // namespace

void OrbitCamera::SetTarget(Transform* targetTransform) {
    target = targetTransform ? &targetTransform->gameObject() : nullptr;
}

Vector3 OrbitCamera::TargetPosition() const {
    if (GameObject* t = target.get()) return t->transform().position();
    return targetPoint;
}

void OrbitCamera::SetOrbit(float yaw, float pitch, float distance) {
    yaw_ = yaw;
    pitch_ = std::clamp(pitch, minPitch, maxPitch);
    distance_ = std::clamp(distance, minDistance, maxDistance);
    velocity_ = {0.0f, 0.0f};
    aimOffset_ = IdentityRotation();
    pickUpPending_ = false;
    Place(0);
}

void OrbitCamera::OnEnable() {
    // Taken at the next LateUpdate: by then the builder has set the target, or whoever moved the
    // camera this frame has done so.
    pickUpPending_ = true;
}

void OrbitCamera::OnDisable() {
    pointers_.clear();
    velocity_ = {0.0f, 0.0f};
}

void OrbitCamera::LateUpdate() {
    const Time& time = engine().time();
    const float dt = std::min(time.unscaledDeltaTime, time.maximumDeltaTime);
    if (pickUpPending_) PickUpPose();
    pickUpPending_ = false;

    if (const Input* input = engine().Get<Input>()) {
        TrackPointers(*input);
        if (!pointers_.empty()) {
            Drag(*input, dt);
        } else {
            Coast(dt);
        }
        // Pointers let go this frame still moved the camera; now they are done.
        std::erase_if(pointers_, [&](int id) { return !input->IsPointerHeld(id); });
        if (input->wheelDelta() != 0) {
            Zoom(std::pow(1 - std::clamp(zoomPerNotch, 0.0f, 0.9f), input->wheelDelta()));
        }
    } else {
        Coast(dt);
    }
    Place(dt);
}

void OrbitCamera::PickUpPose() {
    velocity_ = {0.0f, 0.0f};
    pointers_.clear();
    const Vector3 offset = transform().position() - TargetPosition();
    const float length = glm::length(offset);
    if (length > 1e-4f) {
        const Vector3 forward = -offset / length;
        pitch_ = glm::degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));
        // Straight above or below, the yaw is whatever it was.
        if (std::abs(forward.y) < 0.9999f) yaw_ = glm::degrees(std::atan2(forward.x, forward.z));
        distance_ = length;
    } else {
        distance_ = std::clamp(distance_, minDistance, maxDistance);
    }
    aimOffset_ = glm::normalize(glm::inverse(OrbitRotation()) * transform().rotation());
}

void OrbitCamera::TrackPointers(const Input& input) {
    for (const PointerEvent& event : input.pointerEvents()) {
        if (event.type != PointerEvent::Type::Down) continue;
        if (std::find(pointers_.begin(), pointers_.end(), event.pointerId) != pointers_.end()) {
            continue;
        }
        if (RaycastUi(engine(), event.position) == nullptr) pointers_.push_back(event.pointerId);
    }
}

void OrbitCamera::Drag(const Input& input, float deltaSeconds) {
    if (pointers_.size() == 1) {
        const int id = pointers_[0];
        const Vector2 moved = input.PointerDelta(id) * dragSensitivity;
        const Vector2 turn{moved.x, -moved.y};
        Turn(turn.x, turn.y);
        // The turn rate of the last frame held is what carries on once let go; a release
        // where the finger last was is no stop.
        const bool releasedInPlace = !input.IsPointerHeld(id) && turn == Vector2(0.0f, 0.0f);
        if (!releasedInPlace) {
            velocity_ = deltaSeconds > 0 ? turn / deltaSeconds : Vector2(0.0f, 0.0f);
        }
        return;
    }
    velocity_ = {0.0f, 0.0f};
    const Vector2 a = input.PointerPosition(pointers_[0]);
    const Vector2 b = input.PointerPosition(pointers_[1]);
    const float span = glm::length(a - b);
    const float spanBefore = glm::length((a - input.PointerDelta(pointers_[0])) -
                                         (b - input.PointerDelta(pointers_[1])));
    // Fingers spread apart bring the camera closer.
    if (span > kMinPinchSpan && spanBefore > kMinPinchSpan) Zoom(spanBefore / span);
}

void OrbitCamera::Coast(float deltaSeconds) {
    if (velocity_ == Vector2(0.0f, 0.0f)) return;
    Turn(velocity_.x * deltaSeconds, velocity_.y * deltaSeconds);
    velocity_ *= std::exp(-std::max(inertiaDamping, 0.0f) * deltaSeconds);
    if (glm::length(velocity_) < kRestingSpeed) velocity_ = {0.0f, 0.0f};
}

void OrbitCamera::Zoom(float factor) {
    distance_ = Limit(distance_, distance_ * factor, minDistance, maxDistance);
}

void OrbitCamera::Turn(float yawDegrees, float pitchDegrees) {
    yaw_ = std::remainder(yaw_ + yawDegrees, 360.0f);
    const float before = pitch_;
    pitch_ = Limit(pitch_, pitch_ + pitchDegrees, minPitch, maxPitch);
    // At a limit the pitch stops dead instead of pressing against it.
    if (pitch_ != before + pitchDegrees) velocity_.y = 0;
}

void OrbitCamera::Place(float deltaSeconds) {
    const Quaternion orbit = OrbitRotation();
    const Vector3 forward = orbit * Vector3(0, 0, 1);
    const float settle = 1 - std::exp(-std::max(aimSettleRate, 0.0f) * deltaSeconds);
    aimOffset_ = glm::normalize(glm::slerp(aimOffset_, IdentityRotation(), settle));
    transform().SetPositionAndRotation(TargetPosition() - forward * distance_,
                                       glm::normalize(orbit * aimOffset_));
}

Quaternion OrbitCamera::OrbitRotation() const {
    return glm::angleAxis(glm::radians(yaw_), Vector3(0, 1, 0)) *
           glm::angleAxis(glm::radians(pitch_), Vector3(1, 0, 0));
}

}  // namespace engine

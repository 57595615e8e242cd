#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Input;
class Transform;

// Orbits its object (a camera) round a target point by dragging. One pointer turns it: a drag
// to the right swings the camera round to the left as if the scene were dragged along (yaw,
// round the world's up), a drag up lowers it (pitch; positive looks down from above). Two
// pointers pinch the distance, the mouse wheel zooms. Only drags that start on no UI element
// count. Let go, the turn carries on and slows smoothly. The object sits at `distance` from the
// target, looking at it.
//
// Disabled, it does nothing and forgets its drags and momentum. Enabled again, it takes yaw,
// pitch and distance from where the object stands at its next LateUpdate, and eases its aim
// onto the target, so the camera never jumps. Limits work the same way: a camera picked up
// outside them may stay or move back toward them, never further out.
class OrbitCamera : public Component {
  public:
    // The target's position is orbited while it is set; targetPoint otherwise.
    Ref<GameObject> target;
    Vector3 targetPoint{0.0f};
    void SetTarget(Transform* targetTransform);
    Vector3 TargetPosition() const;

    float minDistance = 2;
    float maxDistance = 15;
    float minPitch = 0;
    float maxPitch = 80;
    // Degrees turned per canvas unit dragged.
    float dragSensitivity = 0.2f;
    // Rate per second at which a carried turn dies away (1/e after 1 / inertiaDamping s).
    float inertiaDamping = 4;
    // Share of the distance one wheel notch takes off (turned away from the player: closer).
    float zoomPerNotch = 0.1f;
    // Rate per second at which the aim settles onto the target after being picked up.
    float aimSettleRate = 6;

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    float distance() const { return distance_; }
    // Turn speed carried by momentum, degrees per second (yaw, pitch).
    Vector2 momentum() const { return velocity_; }
    bool dragging() const { return !pointers_.empty(); }
    // Places the camera at once, aimed straight at the target; limits apply.
    void SetOrbit(float yaw, float pitch, float distance);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void PickUpPose();
    void TrackPointers(const Input& input);
    void Drag(const Input& input, float deltaSeconds);
    void Coast(float deltaSeconds);
    void Zoom(float factor);
    void Turn(float yawDegrees, float pitchDegrees);
    void Place(float deltaSeconds);
    Quaternion OrbitRotation() const;

    float yaw_ = 0;
    float pitch_ = 20;
    float distance_ = 6;
    Vector2 velocity_{0.0f, 0.0f};
    // Pointers that went down on no UI while enabled, in the order they went down.
    std::vector<int> pointers_;
    // What is left of the aim the camera had when it was picked up.
    Quaternion aimOffset_ = IdentityRotation();
    bool pickUpPending_ = true;
};

}  // namespace engine

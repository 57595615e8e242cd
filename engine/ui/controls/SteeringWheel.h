#pragma once

#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/controls/OnScreenControl.h"

namespace engine {

// An on-screen steering wheel: a finger on it turns it by circling its centre, and once let go
// it springs back to the centre. The angle is in degrees, clockwise positive (turning right);
// steer is angle / maxAngle. The UI draws rects unturned, so the wheel shows its angle by
// moving `marker` (a child element anchored at the wheel's centre) round its rim.
class SteeringWheel : public OnScreenControl {
  public:
    float maxAngle = 180;
    // How fast it turns back once let go, in degrees per second.
    float returnSpeed = 720;
    // Where on the radius the marker sits, as a share of the radius.
    float markerRadius = 0.78f;
    Ref<RectTransform> marker;

    float angle() const { return angle_; }
    float steer() const;

    void Awake() override;
    void OnDisable() override;

  protected:
    void OnPress(Vector2 position) override;
    void OnDrag(Vector2 position) override;
    void Step(float deltaSeconds) override;
    DrivingInput Wish() const override;

  private:
    // The pointer's clockwise angle round the centre; false too near the centre to tell.
    bool PointerAngle(Vector2 position, float& degrees) const;
    void PlaceMarker();

    float angle_ = 0;
    float lastPointerAngle_ = 0;
    bool hasPointerAngle_ = false;
};

}  // namespace engine

#pragma once

#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/controls/OnScreenControl.h"

namespace engine {

// An on-screen joystick: the finger's offset from the centre, held within the circle that
// fits the rect, steers (x) and gives gas (up) or brake (down). Within deadZone (a share of the
// radius) it is centred; beyond, the travel is spread over the rest of the radius. Released,
// it centres at once. `thumb`, a child element anchored at the centre, follows the finger.
class Joystick : public OnScreenControl {
  public:
    float deadZone = 0.15f;
    Ref<RectTransform> thumb;

    // Each axis -1..1 after the dead zone; {0, 0} when not held.
    Vector2 value() const { return value_; }

    void OnDisable() override;

  protected:
    void OnPress(Vector2 position) override;
    void OnDrag(Vector2 position) override;
    void OnRelease() override;
    DrivingInput Wish() const override;

  private:
    void Follow(Vector2 position);
    void Centre();

    Vector2 value_{0, 0};
};

}  // namespace engine

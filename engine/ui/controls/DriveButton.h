#pragma once

#include "engine/core/Math.h"
#include "engine/ui/controls/OnScreenControl.h"

namespace engine {

// An on-screen button that drives while it is held: steer left or right, gas, brake,
// handbrake or boost. The finger may slide off it; it lets go when the finger is lifted.
// Its Image, if any, shows restColor at rest and heldColor while held.
class DriveButton : public OnScreenControl {
  public:
    enum class Action { SteerLeft, SteerRight, Gas, Brake, Handbrake, Boost };

    Action action = Action::Gas;
    Color restColor{1, 1, 1, 0.3f};
    Color heldColor{1, 1, 1, 0.6f};

    void Awake() override;

  protected:
    void OnPress(Vector2 position) override;
    void OnRelease() override;
    DrivingInput Wish() const override;

  private:
    void ShowState();
};

}  // namespace engine

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AiDriver;
}
class CarControl;

// On the player's car in a derby: while the autopilot drives it, its computer driver goes for
// the nearest car still in the fight. The race's cars die as it goes and, online, other
// players' cars come and go, so the choice is made again every physics step.
class DerbyAutopilotTarget : public engine::Component {
  public:
    void FixedUpdate() override;

  private:
    engine::Ref<CarControl> car_;
    engine::Ref<engine::AiDriver> driver_;
};

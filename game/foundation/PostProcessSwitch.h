#pragma once

#include "engine/core/Component.h"

// Sits beside a camera's PostProcess effect and switches the effect off when its scene starts
// while the player has post-processing turned off ("postprocess" 0). A change in the options
// therefore shows from the next scene on.
class PostProcessSwitch : public engine::Component {
  public:
    void Awake() override;
};

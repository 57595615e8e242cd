#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Something drawn in a UI rect. raycastTarget false lets the pointer pass through it.
class Graphic : public Component {
  public:
    Color color;
    bool raycastTarget = true;
};

}  // namespace engine

#pragma once

#include "engine/core/Component.h"

namespace engine {

// Base of the UI elements that take pointer input.
class Selectable : public Component {
  public:
    bool interactable = true;

    // Interactable, active and enabled, and every FadeGroup above allows interaction.
    bool IsInteractableNow() const;
};

}  // namespace engine

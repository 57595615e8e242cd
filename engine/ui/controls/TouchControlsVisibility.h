#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class FadeGroup;

// Shows the on-screen controls below its object while the player uses the screen, and hides
// them while a keyboard or gamepad is in use (Input's last input kind), until the screen is
// touched again: on a computer they would only cover the road. Before any input they show, as
// a touch device needs them from the start. Hidden, they take no pointer and let the pointer
// through, so the touch that brings them back does not press one; they work from the next.
// Works through the FadeGroup on its object, which it adds if there is none.
class TouchControlsVisibility : public Component {
  public:
    bool shown() const { return shown_; }

    void Awake() override;
    void Update() override;

  private:
    void Apply();

    Ref<FadeGroup> group_;
    bool shown_ = true;
};

}  // namespace engine

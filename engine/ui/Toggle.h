#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Selectable.h"

namespace engine {

// An on/off switch; a click flips it.
class Toggle : public Selectable {
  public:
    UiEvent<bool> onValueChanged;
    // Shown (active) only while the toggle is on.
    Ref<GameObject> checkmark;

    bool isOn() const { return isOn_; }
    // Notifies onValueChanged only when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void Awake() override;

  private:
    void UpdateVisuals();

    bool isOn_ = false;
};

}  // namespace engine

/*
 * Stores the on/off state and shows the checkmark to match; SetIsOn notifies listeners after both
 * are up to date.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    UpdateVisuals();
}

void Toggle::Awake() {
    UpdateVisuals();
}

void Toggle::UpdateVisuals() {
    if (checkmark) checkmark->SetActive(isOn_);
}

}  // namespace engine

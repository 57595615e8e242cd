#include "game/race/HitPointsDisplay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/race/mainSceneScript.h"
#include "game/vehicle/CarControl.h"

void HitPointsDisplay::LateUpdate() {
    const mainSceneScript* race = scene.get();
    engine::GameObject* car = race ? race->currentVehicle.get() : nullptr;
    const CarControl* control = car ? car->GetComponent<CarControl>() : nullptr;
    if (!control) return;
    if (shown_.get() != car) {
        shown_ = car;
        full_ = std::max(1.0f, control->hitPoints);
    }
    const float hitPoints = std::max(0.0f, control->hitPoints);
    if (fill) {
        fill->SetFillAmount(hitPoints / full_);
        // Red from where the car starts to smoke.
        fill->color = control->hitPoints < kSmokingHitPoints ? kLowColour : kHealthyColour;
    }
    if (label) label->text = "HP " + std::to_string(static_cast<int>(std::ceil(hitPoints)));
}

/*
 * Shows the current car's hit points as a bar and a whole number, read afresh after each frame's
 * updates. The bar is relative to the hit points the car had when first seen here.
 */
#include "game/race/HitPointsDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
        // At least 1, so the division below never meets zero. A car first seen with 100 and now at
        // 25 fills a quarter of the bar, in the low colour.
        full_ = std::max(1.0f, control->hitPoints);
    }
    const float hitPoints = std::max(0.0f, control->hitPoints);
    if (fill) {
        fill->SetFillAmount(hitPoints / full_);
        // Red from where the car starts to smoke.
        fill->color = control->hitPoints < kSmokingHitPoints ? kLowColour : kHealthyColour;
    }
    // Rounded up, so 0.4 still reads 1 and 0 appears only when nothing is left.
    const int shown = static_cast<int>(std::ceil(hitPoints));
    if (label && shown != shownHitPoints_) {
        // Into the label's own string: no new string every frame.
        shownHitPoints_ = shown;
        char characters[24];
        const int length = std::snprintf(characters, sizeof characters, "HP %d", shown);
        label->text.assign(characters, static_cast<size_t>(std::max(length, 0)));
    }
}

#include "game/garage/CarFiguresPanel.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/foundation/CarModels.h"
#include "game/foundation/PrefKeys.h"
#include "game/tuning/TuningPrices.h"
#include "game/vehicle/CarControl.h"

namespace {
constexpr int kSegments = 4;
constexpr std::array<const char*, 3> kRows = {"SpecsEngine", "SpecsBrake", "SpecsSteer"};

// A stored part index as the car itself takes it: a value it has no part for counts as none.
int StoredPart(const engine::PreferenceStore* store, int carNumber, const char* suffix, int last) {
    if (!store) return 0;
    const int value = store->GetInt(PrefKeys::Car(carNumber, suffix));
    return value >= 0 && value <= last ? value : 0;
}

// The bonus the bumpers and body parts stored for car number N give it, which the car adds to
// its hit points when it stands in the garage.
float StoredPartsHitPoints(const engine::PreferenceStore* store, int carNumber) {
    namespace car = PrefKeys::car;
    return PartsHitPoints(StoredPart(store, carNumber, car::frontBumperIndex, kLastBumper),
                          StoredPart(store, carNumber, car::rearBumperIndex, kLastBumper),
                          StoredPart(store, carNumber, car::hoodIndex, 1),
                          StoredPart(store, carNumber, car::trunkIndex, 1),
                          StoredPart(store, carNumber, car::LDoorIndex, 1),
                          StoredPart(store, carNumber, car::RDoorIndex, 1));
}

}  // namespace

std::string PanelFigure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    // A locale with a decimal comma would print one; the panel always reads a point.
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    return text;
}

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
    const double down = std::floor(value);
    const double fraction = value - down;
    if (fraction < 0.5) return down;
    if (fraction > 0.5) return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

void carSpecsScript::UpdateSpecs(engine::GameObject& car) {
    const auto* control = car.GetComponent<CarControl>();
    const engine::VehicleController* vehicle = control ? control->carController() : nullptr;
    if (!control || !vehicle) return;
    SetFigure("SpecsEngineText", PanelFigure(vehicle->engineTorque));
    SetBar("SpecsEngine", control->engineTuningIndex);
    SetFigure("SpecsBrakeText", PanelFigure(RoundHalfEven(vehicle->brakeTorque)));
    SetBar("SpecsBrake", control->brakesTuningIndex);
    SetFigure("SpecsSteerText", PanelFigure(RoundHalfEven(vehicle->steerAngle)));
    SetBar("SpecsSteer", control->controlTuningIndex);
    SetFigure("SpecsHitpointsText", PanelFigure(control->hitPoints));
}

void carSpecsScript::CarShopSpecs(int index) {
    for (const char* row : kRows) SetBar(row, 0);
    const CarModels* models = engine().Get<CarModels>();
    const ShopFigures figures = models ? models->ShopFiguresOf(index) : ShopFigures{};
    SetFigure("SpecsEngineText", std::to_string(figures.engine));
    SetFigure("SpecsBrakeText", std::to_string(figures.brake));
    SetFigure("SpecsSteerText", std::to_string(figures.steer));
    // The car with the parts it has (every car comes with its hood, trunk and doors), as the
    // garage will show it: the same car reads the same hit points on both screens.
    const CarModel* model = models ? models->Find(index) : nullptr;
    const float hitPoints =
        model ? model->defaultHitpoints +
                    StoredPartsHitPoints(engine().Get<engine::PreferenceStore>(), index)
              : 0.0f;
    SetFigure("SpecsHitpointsText", PanelFigure(hitPoints));
}

void carSpecsScript::SetFigure(const char* name, const std::string& text) {
    if (engine::Transform* found = transform().FindInChildren(name)) {
        if (auto* label = found->gameObject().GetComponent<engine::Text>()) label->text = text;
    }
}

void carSpecsScript::SetBar(const char* row, int level) {
    for (int k = 1; k <= kSegments; ++k) {
        const std::string name = row + std::to_string(k);
        if (engine::Transform* found = transform().FindInChildren(name)) {
            if (auto* segment = found->gameObject().GetComponent<engine::Image>()) {
                segment->fillCenter = k <= level;
            }
        }
    }
}

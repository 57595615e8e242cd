// The body panel (bumpers, wheels, paint) and the body parts panel.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageUi.h"
#include "game/garage/TuningPrices.h"
#include "game/garage/garageScript.h"
#include "game/vehicle/CarControl.h"

namespace {

// Wheel sets are numbered from 0, so the browser goes round 15 of them.
constexpr int kLastWheel = 14;

// Gives null both for a missing owner and for an owner with no child called "Panel", so callers
// have one case to handle.
engine::GameObject* PanelOf(engine::GameObject* owner) {
    if (!owner) return nullptr;
    engine::Transform* panel = owner->transform().Find("Panel");
    return panel ? &panel->gameObject() : nullptr;
}

}  // namespace

// Maps a tuning type to the name of its button in the parts panel. A type that is not one of the
// four body parts gives an empty string rather than null.
const char* BodyPartButton(int tuningType) {
    switch (tuningType) {
        case TuningType::Hood: return "Hood";
        case TuningType::Trunk: return "Trunk";
        case TuningType::LDoor: return "LDoor";
        case TuningType::RDoor: return "RDoor";
        default: return "";
    }
}

engine::GameObject* garageScript::BodyPanel() const { return PanelOf(bodyTuning); }
engine::GameObject* garageScript::PartsPanel() const { return PanelOf(PartsTuning); }

// Drops whatever is only on preview by building the car again from its saved state. The modes call
// it on entry and the panel calls it on the way out, so an option that was tried but not bought
// does not stay on.
void garageScript::ReassembleShownCar() {
    CarControl* car = ShownCar();
    if (!car) return;
    car->AssembleFromStore();
    // The rebuild leaves bumpers as they are; a bumper only previewed would stay on the car.
    car->SetBumpers();
}

// Fills the panel's price, description and currency icon together, so all three agree on the
// currency. Each label is looked up on its own, and one the panel lacks is skipped.
void garageScript::ShowBodyLabels(const std::string& price, const std::string& description,
                                  bool gold) {
    engine::GameObject* panel = BodyPanel();
    const engine::Color colour = GarageUi::CurrencyColour(gold);
    ShowBodyPrice(price, false);
    if (engine::Text* label = GarageUi::TextBelow(panel, "Price")) label->color = colour;
    if (engine::Text* label = GarageUi::TextBelow(panel, "Description")) {
        label->text = description;
        label->color = colour;
    }
    if (engine::Image* icon = GarageUi::ImageBelow(panel, "MoneyIcon")) {
        icon->sprite = gold ? "gold" : "money";
    }
}

// The shared start of the paint, wheel and bumper modes. One pair of arrow buttons serves them
// all: each mode binds the arrows to its own change method, which gets -1 for previous and 1 for
// next. The mode opens on the fitted option, so the panel is marked as owned and the car is
// rebuilt without the previous mode's preview.
void garageScript::EnterBodyMode(const char* pivot, void (garageScript::*change)(int)) {
    StopAll();
    SetViewpoint(pivot);
    GarageUi::Bind(GarageUi::ButtonNamed(engine(), "BodyTuningPrev"),
                   [this, change] { (this->*change)(-1); });
    GarageUi::Bind(GarageUi::ButtonNamed(engine(), "BodyTuningNext"),
                   [this, change] { (this->*change)(1); });
    ShowBodyOptionOwned();
    ReassembleShownCar();
}

// Body tuning opens in paint mode, whose labels, arrows and camera target are set before the panel
// is moved in. Turning the orbit off lets Update glide the camera to that target.
void garageScript::OnBodyTuningClick() {
    OnPaintTuningClick();
    MoveMenu(brakesTuning, false);
    MoveMenu(controlTuning, false);
    MoveMenu(engineTuning, false);
    ReassembleShownCar();
    MoveMenu(generalTuning, false);
    MoveMenu(bodyTuning, true);
    isOrbit = false;
}

// Rebuilding the car first takes off any preview before the view returns to the general tuning
// menu. That menu is opened last, after everything else has been moved out.
void garageScript::OnBodyTuningBackClick() {
    ReassembleShownCar();
    StopAll();
    SetViewpoint("PaintPivot");
    MoveMenu(generalTuning, false);
    CloseAllMenus();
    MoveMenu(bodyTuning, false);
    MoveMenu(generalTuning, true);
    isOrbit = true;
}

void garageScript::OnPaintTuningClick() {
    // The paint the car wears: entering the mode puts the fitted one back on.
    const CarControl* car = ShownCar();
    ShowBodyLabels(std::to_string(itemPrices.paint.amount),
                   PaintName(car ? car->bodyTextureIndex : 0), false);
    EnterBodyMode("PaintPivot", &garageScript::ChangePaint);
}

void garageScript::OnWheelsTuningClick() {
    ShowBodyLabels(std::to_string(itemPrices.wheels.amount), "Wheels", false);
    EnterBodyMode("WheelsPivot", &garageScript::ChangeWheel);
}

// The mode must be entered before the change: EnterBodyMode puts the fitted bumpers back, which
// would undo the preview. The step of 0 then shows the current variant with its own price and
// currency, without moving on.
void garageScript::OnFrontBumperTuningClick() {
    EnterBodyMode("FBPivot", &garageScript::ChangeFrontBumper);
    ChangeFrontBumper(0);
}

void garageScript::OnRearBumperTuningClick() {
    EnterBodyMode("RBPivot", &garageScript::ChangeRearBumper);
    ChangeRearBumper(0);
}

// Offers the four body parts of the car on show. CloseAllMenus also closes the parts panel, so the
// panel is opened after it.
void garageScript::OnBodyPartsClick() {
    StopAll();
    MoveMenu(garageMenu, false);
    CloseAllMenus();
    MoveMenu(PartsTuning, true);
    const CarControl* car = ShownCar();
    engine::GameObject* panel = PartsPanel();
    // With no car on show each part counts as 1, which leaves all four buttons off.
    const std::pair<int, int> parts[] = {
        {TuningType::Hood, car ? car->hoodIndex : 1},
        {TuningType::Trunk, car ? car->trunkIndex : 1},
        {TuningType::LDoor, car ? car->LDoorIndex : 1},
        {TuningType::RDoor, car ? car->RDoorIndex : 1},
    };
    // A button can be pressed only while its part's index is 0: a hood at 0 and a trunk at 1 give
    // an active "Hood" and an inactive "Trunk".
    for (const auto& [type, owned] : parts) {
        GarageUi::SetInteractable(GarageUi::ButtonBelow(panel, BodyPartButton(type)), owned == 0);
    }
}

void garageScript::OnBodyPartsBackClick() {
    StopAll();
    SetViewpoint("PaintPivot");
    MoveMenu(PartsTuning, false);
    MoveMenu(garageMenu, true);
}

// The common end of every browse step: the buy button buys what is on preview, unless it is
// what the car already has fitted.
void garageScript::OfferBodyOption(void (garageScript::*tryBuy)(), bool fitted) {
    engine::GameObject* panel = BodyPanel();
    engine::Button* buy = GarageUi::ButtonBelow(panel, "Buy");
    GarageUi::Bind(buy, [this, tryBuy] { (this->*tryBuy)(); });
    // The button is switched on before the fitted check, because the previous step may have ended
    // on the fitted option and left it off.
    GarageUi::SetInteractable(buy, true);
    if (fitted) ShowBodyOptionOwned();
}

// Steps the garage's browse position and puts that paint on the car as a preview. The position
// wraps at both ends: with 5 paints, -1 becomes 4 and 5 becomes 0. The car's own bodyTextureIndex
// is what the preview is compared with to tell whether it is already fitted.
void garageScript::ChangePaint(int index) {
    CarControl* car = ShownCar();
    const int skins = car ? static_cast<int>(car->bodyTextures.size()) : 0;
    bodyTextureIndex += index;
    if (bodyTextureIndex < 0) bodyTextureIndex = skins - 1;
    if (bodyTextureIndex > skins - 1) bodyTextureIndex = 0;
    // Without a car or paints, skins is 0 and a step back wraps to -1; this brings it to 0 before
    // it is used as an index.
    if (bodyTextureIndex < 0) bodyTextureIndex = 0;
    if (car) car->SetTexture(bodyTextureIndex);
    ShowBodyPrice(std::to_string(itemPrices.paint.amount), false);
    GarageUi::SetText(GarageUi::TextBelow(BodyPanel(), "Description"),
                      PaintName(bodyTextureIndex));
    OfferBodyOption(&garageScript::TryBuyPaint, car && bodyTextureIndex == car->bodyTextureIndex);
}

// Wraps in both directions: one step back from 0 gives 14, one step on from 14 gives 15 and so 0.
// A call with 0 would preview the current set again.
void garageScript::ChangeWheel(int index) {
    CarControl* car = ShownCar();
    int next = wheelIndex + index;
    if (next < 0) next = kLastWheel;
    wheelIndex = next <= kLastWheel ? next : 0;
    if (car) car->SetupWheels(wheelIndex);
    ShowBodyPrice(std::to_string(itemPrices.wheels.amount), false);
    OfferBodyOption(&garageScript::TryBuyWheels, car && wheelIndex == car->wheelIndex);
}

// Browses either end of the car. The variant is a reference to the garage's front or rear index,
// so the step is remembered there and the two ends are browsed independently.
void garageScript::ChangeBumper(int& variant, int step, bool front) {
    CarControl* car = ShownCar();
    variant += step;
    if (variant < 0) variant = kLastBumper;
    if (variant > kLastBumper) variant = 0;
    if (car) {
        if (front) {
            car->SetupFrontBumper(variant);
        } else {
            car->SetupRearBumper(variant);
        }
    }
    // Variants up to kLastMoneyBumper are sold for money and the ones above it for gold, and the
    // bonus text follows the same split.
    const bool gold = variant > kLastMoneyBumper;
    ShowBodyLabels(std::to_string(BumperPrice(itemPrices, variant).amount),
                   gold ? "+15 HP" : "+10 HP", gold);
    // With no car the fitted index is -1, which a wrapped variant does not match, so nothing is
    // shown as owned.
    const int fitted = car ? (front ? car->frontBumperIndex : car->rearBumperIndex) : -1;
    OfferBodyOption(front ? &garageScript::TryBuyFrontBumper : &garageScript::TryBuyRearBumper,
                    variant == fitted);
}

void garageScript::ChangeFrontBumper(int index) { ChangeBumper(frontBumperIndex, index, true); }
void garageScript::ChangeRearBumper(int index) { ChangeBumper(rearBumperIndex, index, false); }
// OfferBodyOption takes a method without arguments, so these two wrappers supply the end being
// bought: 0 for the front, 1 for the rear.
void garageScript::TryBuyFrontBumper() { TryBuyBumper(0); }
void garageScript::TryBuyRearBumper() { TryBuyBumper(1); }

/*
 * Runs the body shop: the player browses paint, wheels and bumpers on the car on show, and can buy
 * these as well as a hood, trunk and doors. Entering a mode rebuilds the car and points the shared
 * arrows at one Change method; each step puts an option on the car and rebinds the buy button,
 * which opens a question whose OK runs Buy. The preview indexes here are kept apart from the
 * fitted indexes in CarControl, and comparing the two decides whether an option is shown as owned.
 * Only Buy charges the player, so leaving a preview costs nothing.
 */
#include "game/tuning/BodyTuning.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundation/GarageUi.h"
#include "game/foundation/SavedProgress.h"
#include "game/tuning/PurchaseConfirmation.h"
#include "game/tuning/PurchaseWording.h"
#include "game/tuning/TuningPrices.h"
#include "game/vehicle/CarControl.h"

namespace {

// The highest wheel index, not a count: browsing goes through 15 choices, 0 to 14.
constexpr int kLastWheel = 14;

// Null when there is no owner or it has no child called "Panel".
engine::GameObject* PanelOf(engine::GameObject* owner) {
    if (!owner) return nullptr;
    engine::Transform* panel = owner->transform().Find("Panel");
    return panel ? &panel->gameObject() : nullptr;
}

}  // namespace

// The table relies on the four part types being consecutive and in this order. Hood is 7, so a
// left door, 9, reads entry 2.
const char* BodyPartButton(int tuningType) {
    constexpr const char* kButtons[] = {"Hood", "Trunk", "LDoor", "RDoor"};
    if (tuningType < TuningType::Hood || tuningType > TuningType::RDoor) return "";
    return kButtons[tuningType - TuningType::Hood];
}

// Looked up afresh on each call, so it follows a change of the car on show. Callers have to handle
// null, for no car or one without a CarControl.
CarControl* BodyTuning::Car() const {
    engine::GameObject* shown = hub().shownCar();
    return shown ? shown->GetComponent<CarControl>() : nullptr;
}

engine::GameObject* BodyTuning::BodyPanel() const {
    return PanelOf(bodyTuning);
}
engine::GameObject* BodyTuning::PartsPanel() const {
    return PanelOf(PartsTuning);
}

std::string BodyTuning::ItemName(int tuningType, int tuningIndex) const {
    // Paint is named here because its name depends on the skins of the car on show, not just on
    // type and index.
    if (tuningType == TuningType::Paint) return PaintName(tuningIndex) + " paint";
    return TuningItemName(tuningType, tuningIndex);
}

std::string BodyTuning::PaintName(int skin) const {
    const CarControl* car = Car();
    // The list of skins belongs to the car, so the same index may mean another picture on another
    // car; names are therefore found by picture.
    if (car && skin >= 0 && static_cast<size_t>(skin) < car->bodyTextures.size()) {
        const auto found = paintNames.find(car->bodyTextures[static_cast<size_t>(skin)]);
        if (found != paintNames.end()) return found->second;
    }
    return "Paint";
}

void BodyTuning::ReassembleShownCar() const {
    CarControl* car = Car();
    if (!car) return;
    car->AssembleFromStore();
    // The rebuild leaves bumpers as they are; a bumper only previewed would stay on the car.
    car->SetBumpers();
}

void BodyTuning::HidePanels() const {
    for (engine::GameObject* panel : {bodyTuning, PartsTuning}) {
        if (panel) MoveMenu(panel, false);
    }
}

void BodyTuning::OfferParts() const {
    const CarControl* car = Car();
    engine::GameObject* panel = PartsPanel();
    // An index of 0 means the car lacks the part. Without a car the value 1 stands in, which makes
    // all four parts count as owned and turns their buttons off.
    const std::pair<int, int> parts[] = {
        {TuningType::Hood, car ? car->hoodIndex : 1},
        {TuningType::Trunk, car ? car->trunkIndex : 1},
        {TuningType::LDoor, car ? car->LDoorIndex : 1},
        {TuningType::RDoor, car ? car->RDoorIndex : 1},
    };
    for (const auto& [type, owned] : parts) {
        GarageUi::SetInteractable(GarageUi::ButtonBelow(panel, BodyPartButton(type)), owned == 0);
    }
}

// Turning the buy button off keeps the player from paying again for the option already fitted.
void BodyTuning::ShowOptionOwned() const {
    ShowPrice("OWNED", true);
    GarageUi::SetInteractable(GarageUi::ButtonBelow(BodyPanel(), "Buy"), false);
}

void BodyTuning::ShowPrice(const std::string& price, bool owned) const {
    engine::GameObject* panel = BodyPanel();
    GarageUi::SetText(GarageUi::TextBelow(panel, "Price"), price);
    // The fitted option shows a tick where the currency was.
    GarageUi::SetActiveBelow(panel, "MoneyIcon", !owned);
    GarageUi::SetActiveBelow(panel, "OwnedIcon", owned);
}

void BodyTuning::ShowLabels(const std::string& price, const std::string& description,
                            bool gold) const {
    engine::GameObject* panel = BodyPanel();
    const engine::Color colour = GarageUi::CurrencyColour(gold);
    ShowPrice(price, false);
    // ShowPrice changes only the text and which icon is visible. Without this the colour of the
    // last currency would stay, for example gold on an item sold for money.
    if (engine::Text* label = GarageUi::TextBelow(panel, "Price")) label->color = colour;
    if (engine::Text* label = GarageUi::TextBelow(panel, "Description")) {
        label->text = description;
        label->color = colour;
    }
    if (engine::Image* icon = GarageUi::ImageBelow(panel, "MoneyIcon")) {
        icon->sprite = gold ? "gold" : "money";
    }
}

void BodyTuning::EnterMode(const char* pivot, void (BodyTuning::*change)(int)) {
    hub().StopAll();
    hub().SetViewpoint(pivot);
    // The same two arrows serve all four modes, so each mode has to bind them to its own method on
    // entry.
    GarageUi::Bind(GarageUi::ButtonNamed(engine(), "BodyTuningPrev"),
                   [this, change] { (this->*change)(-1); });
    GarageUi::Bind(GarageUi::ButtonNamed(engine(), "BodyTuningNext"),
                   [this, change] { (this->*change)(1); });
    // The rebuild puts the stored options back on the car, dropping a preview left by another
    // mode, so the panel can start out with the fitted option shown as owned.
    ShowOptionOwned();
    ReassembleShownCar();
}

void BodyTuning::OnPaintTuningClick() {
    // The paint the car wears: entering the mode puts the fitted one back on.
    const CarControl* car = Car();
    // Has to come before EnterMode, which replaces the price with "OWNED"; the other way round the
    // fitted paint would show a price.
    ShowLabels(std::to_string(itemPrices.paint.amount), PaintName(car ? car->bodyTextureIndex : 0),
               false);
    EnterMode("PaintPivot", &BodyTuning::ChangePaint);
}

void BodyTuning::OnWheelsTuningClick() {
    ShowLabels(std::to_string(itemPrices.wheels.amount), "Wheels", false);
    EnterMode("WheelsPivot", &BodyTuning::ChangeWheel);
}

void BodyTuning::OnFrontBumperTuningClick() {
    // EnterMode comes first because its rebuild would take the previewed bumper off again. The
    // step of 0 then puts the current variant on and shows its own price and bonus.
    EnterMode("FBPivot", &BodyTuning::ChangeFrontBumper);
    ChangeFrontBumper(0);
}

void BodyTuning::OnRearBumperTuningClick() {
    EnterMode("RBPivot", &BodyTuning::ChangeRearBumper);
    ChangeRearBumper(0);
}

// The common end of every browse step: the buy button buys what is on preview, unless it is
// what the car already has fitted.
void BodyTuning::OfferOption(void (BodyTuning::*tryBuy)(), bool fitted) {
    engine::Button* buy = GarageUi::ButtonBelow(BodyPanel(), "Buy");
    GarageUi::Bind(buy, [this, tryBuy] { (this->*tryBuy)(); });
    // The button may still be off from an owned option, so it is turned on first; the test for a
    // fitted option comes last and can turn it off again.
    GarageUi::SetInteractable(buy, true);
    if (fitted) ShowOptionOwned();
}

void BodyTuning::ChangePaint(int index) {
    CarControl* car = Car();
    const int skins = car ? static_cast<int>(car->bodyTextures.size()) : 0;
    // With 5 skins, one step back from 0 gives -1 and wraps to 4, and one step on from 4 gives 5
    // and wraps to 0. The last test is for a car without skins, or no car: a step back then wraps
    // to 0 - 1 = -1, which it lifts to 0.
    bodyTextureIndex += index;
    if (bodyTextureIndex < 0) bodyTextureIndex = skins - 1;
    if (bodyTextureIndex > skins - 1) bodyTextureIndex = 0;
    if (bodyTextureIndex < 0) bodyTextureIndex = 0;
    if (car) car->SetTexture(bodyTextureIndex);
    // The price alone is enough here, because entering the mode has already set the money colour
    // and icon, and no paint is priced in gold.
    ShowPrice(std::to_string(itemPrices.paint.amount), false);
    GarageUi::SetText(GarageUi::TextBelow(BodyPanel(), "Description"), PaintName(bodyTextureIndex));
    // Without a car nothing counts as fitted and the button stays on; Buy then refuses before
    // charging.
    OfferOption(&BodyTuning::TryBuyPaint, car && bodyTextureIndex == car->bodyTextureIndex);
}

void BodyTuning::ChangeWheel(int index) {
    CarControl* car = Car();
    // Wrapped in a local so that wheelIndex never holds a value out of range: 0 - 1 becomes 14,
    // and 14 + 1 = 15 becomes 0.
    int next = wheelIndex + index;
    if (next < 0) next = kLastWheel;
    wheelIndex = next <= kLastWheel ? next : 0;
    if (car) car->SetupWheels(wheelIndex);
    ShowPrice(std::to_string(itemPrices.wheels.amount), false);
    OfferOption(&BodyTuning::TryBuyWheels, car && wheelIndex == car->wheelIndex);
}

void BodyTuning::ChangeBumper(int& variant, int step, bool front) {
    CarControl* car = Car();
    // variant refers to frontBumperIndex or rearBumperIndex, so the step moves the stored preview
    // of that end only.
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
    // Variants past kLastMoneyBumper are sold for gold and labelled with the higher bonus; this
    // one flag picks the text, colour and icon together.
    const bool gold = variant > kLastMoneyBumper;
    ShowLabels(std::to_string(BumperPrice(itemPrices, variant).amount), gold ? "+15 HP" : "+10 HP",
               gold);
    // Without a car -1 matches no variant. OfferOption has to follow ShowLabels, because for a
    // fitted bumper it overwrites the price just shown.
    const int fitted = car ? (front ? car->frontBumperIndex : car->rearBumperIndex) : -1;
    OfferOption(front ? &BodyTuning::TryBuyFrontBumper : &BodyTuning::TryBuyRearBumper,
                variant == fitted);
}

void BodyTuning::TryBuyBumper(int index) {
    if (index != 0 && index != 1) return;
    const int type = index == 0 ? TuningType::FrontBumper : TuningType::RearBumper;
    const int variant = index == 0 ? frontBumperIndex : rearBumperIndex;
    confirmation_.Open(ItemName(type, variant), BumperPrice(itemPrices, variant),
                       [this, type, variant] { Buy(type, variant); });
}

void BodyTuning::TryBuyWheels() {
    // This only names the item and its price; the charge waits for the OK, which calls Buy.
    confirmation_.Open(ItemName(TuningType::Wheels, wheelIndex), itemPrices.wheels,
                       [this] { Buy(TuningType::Wheels, wheelIndex); });
}

void BodyTuning::TryBuyPaint() {
    confirmation_.Open(ItemName(TuningType::Paint, bodyTextureIndex), itemPrices.paint,
                       [this] { Buy(TuningType::Paint, bodyTextureIndex); });
}

void BodyTuning::TryBuyParts(int index) {
    if (index < TuningType::Hood || index > TuningType::RDoor) return;
    // A part is either missing, 0, or fitted, 1, so the index bought is 1 for each of the four.
    confirmation_.Open(ItemName(index, 1), itemPrices.bodyPart, [this, index] { Buy(index, 1); });
}

void BodyTuning::Buy(int tuningType, int tuningIndex) {
    const char* suffix = TuningKeySuffix(tuningType);
    CarControl* car = Car();
    // Nothing is charged for an item that has no car to go on.
    if (!suffix || !car || tuningType < TuningType::FrontBumper) return;
    // The option fitted is the one on preview; a part is simply fitted.
    Price price = itemPrices.bodyPart;
    int fitted = 1;
    switch (tuningType) {
        case TuningType::FrontBumper:
            price = BumperPrice(itemPrices, tuningIndex);
            fitted = frontBumperIndex;
            break;
        case TuningType::RearBumper:
            price = BumperPrice(itemPrices, tuningIndex);
            fitted = rearBumperIndex;
            break;
        case TuningType::Wheels:
            price = itemPrices.wheels;
            fitted = wheelIndex;
            break;
        case TuningType::Paint:
            price = itemPrices.paint;
            fitted = bodyTextureIndex;
            break;
        default:
            break;
    }
    {
        // The charge and the item reach the file together or not at all.
        engine::PreferenceStore::Transaction purchase(SavedProgress::Of(engine()).store());
        hub().Spend(price.amount, price.inGold);
        car->SetTuningIndex(suffix, fitted);
    }
    confirmation_.CloseQuestion();
    // Relies on the order of the types: those up to Paint share the body panel's single buy
    // button, while each later one has its own button on the parts panel.
    if (tuningType <= TuningType::Paint) {
        ShowOptionOwned();
    } else {
        GarageUi::SetInteractable(GarageUi::ButtonBelow(PartsPanel(), BodyPartButton(tuningType)),
                                  false);
    }
}

/*
 * Sells engine, brake and control upgrades level by level for the car on show. UpgradeOf ties each
 * type to its panel, price list and viewpoint, and the other methods go through it. TryBuyLevel
 * opens the question, its OK runs Buy, and Buy charges, fits the level and has CheckTuning redraw
 * the stage buttons. CheckTuning takes the owned levels from the car itself, so it has to run
 * after a change to them.
 */
#include "game/tuning/PerformanceTuning.h"

#include <array>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/foundation/GarageUi.h"
#include "game/foundation/SavedProgress.h"
#include "game/tuning/PurchaseConfirmation.h"
#include "game/tuning/PurchaseWording.h"
#include "game/tuning/TuningPrices.h"
#include "game/vehicle/CarControl.h"

namespace {
// CheckTuning pairs this list with the car's levels by position, so a change of order here has to
// be made there too.
constexpr std::array<int, 3> kUpgrades = {TuningType::Engine, TuningType::Brakes,
                                          TuningType::Control};
}  // namespace

PerformanceTuning::Upgrade PerformanceTuning::UpgradeOf(int tuningType) const {
    switch (tuningType) {
        case TuningType::Brakes:
            return {brakesTuning, brakesTuninigPrices, "BrakePivot"};
        case TuningType::Control:
            return {controlTuning, controlTuninigPrices, "ControlPivot"};
        // Any type other than brakes and control ends up as the engine, so callers have to pass
        // one of the three upgrade types.
        default:
            return {engineTuning, engineTuninigPrices, "EnginePivot"};
    }
}

void PerformanceTuning::ShowPanel(int tuningType) const {
    for (int upgrade : kUpgrades) {
        // The chosen panel is left out, so that it does not get a slide out and a slide in at the
        // same time.
        if (upgrade != tuningType) MoveMenu(UpgradeOf(upgrade).panel, false);
    }
    MoveMenu(UpgradeOf(tuningType).panel, true);
}

void PerformanceTuning::HidePanels() const {
    // The panels a scene does not hold are skipped.
    for (int upgrade : kUpgrades) {
        if (engine::GameObject* panel = UpgradeOf(upgrade).panel) MoveMenu(panel, false);
    }
}

void PerformanceTuning::TryBuyLevel(int tuningType, int level) {
    const std::optional<Price> price = LevelPrice(UpgradeOf(tuningType).prices, level);
    // A level without a price in the list is not for sale, so no question opens.
    if (!price) return;
    confirmation_.Open(TuningItemName(tuningType, level), *price,
                       [this, tuningType, level] { Buy(tuningType, level); });
}

void PerformanceTuning::Buy(int tuningType, int level) {
    const char* suffix = TuningKeySuffix(tuningType);
    engine::GameObject* shown = hub().shownCar();
    CarControl* car = shown ? shown->GetComponent<CarControl>() : nullptr;
    // Nothing is charged for a level that has no car to go on.
    if (!suffix || !car) return;
    // The price is looked up again from the level instead of being handed over by the question,
    // and a level without one is refused before any money moves.
    const std::optional<Price> price = LevelPrice(UpgradeOf(tuningType).prices, level);
    if (!price) return;
    {
        // The charge and the level reach the file together or not at all.
        engine::PreferenceStore::Transaction purchase(SavedProgress::Of(engine()).store());
        hub().Spend(price->amount, price->inGold);
        car->SetTuningIndex(suffix, level);
    }
    // Runs after the new level is set, so the bought stage turns to owned and the next one can go
    // on offer.
    CheckTuning();
    confirmation_.CloseQuestion();
}

void PerformanceTuning::CheckTuning() const {
    engine::GameObject* shown = hub().shownCar();
    const CarControl* car = shown ? shown->GetComponent<CarControl>() : nullptr;
    if (!car) return;
    // Has to keep the order of kUpgrades: row 0 engine, row 1 brakes, row 2 control.
    const std::array<int, 3> levels = {car->engineTuningIndex, car->brakesTuningIndex,
                                       car->controlTuningIndex};
    for (size_t row = 0; row < kUpgrades.size(); ++row) {
        const Upgrade upgrade = UpgradeOf(kUpgrades[row]);
        engine::GameObject* tuningPanel = upgrade.panel;
        engine::Transform* panel = tuningPanel ? tuningPanel->transform().Find("Panel") : nullptr;
        // A missing panel skips only its own row; the other upgrades are still refreshed.
        if (!panel) continue;
        const std::vector<int>& prices = upgrade.prices;
        for (int stage = 1; stage <= kTopLevel; ++stage) {
            engine::Transform* found = panel->Find("Stage" + std::to_string(stage));
            if (!found) continue;
            engine::GameObject* button = &found->gameObject();
            const std::optional<Price> price = LevelPrice(prices, stage);
            // With level 1 owned, Stage1 is owned, Stage2 is on offer and any later stage is
            // locked. If the list has no price for level 2, Stage2 is locked too.
            StageState state = StageStateOf(stage, levels[row]);
            // Only the level after the owned one is offered, and only when the list prices it.
            if (state == StageState::OnOffer && !price) state = StageState::Locked;
            GarageUi::SetInteractable(button->GetComponent<engine::Button>(),
                                      state == StageState::OnOffer);
            const bool owned = state == StageState::Owned;
            // A locked stage still shows its price, so the player can see what is ahead; the text
            // is empty only when the list has no price for a stage not yet owned.
            GarageUi::SetText(GarageUi::TextBelow(button, "Price"),
                              owned   ? std::string("OWNED")
                              : price ? std::to_string(price->amount)
                                      : std::string());
            // A bought level shows a tick where its price was; one beyond the next a lock.
            GarageUi::SetActiveBelow(button, "MoneyIcon", !owned);
            // The tick and the currency icon exclude each other, but the lock does not: a locked
            // stage shows the lock and the currency icon together.
            GarageUi::SetActiveBelow(button, "OwnedIcon", owned);
            GarageUi::SetActiveBelow(button, "LockIcon", state == StageState::Locked);
        }
    }
}

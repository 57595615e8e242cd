// Every purchase of the garage goes through one confirmation; the tuning commit charges the
// price, stores the choice for the car model and rebuilds the car on show.
#include <array>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/GarageUi.h"
#include "game/garage/TuningPrices.h"
#include "game/garage/garageScript.h"
#include "game/vehicle/CarControl.h"

CarControl* garageScript::ShownCar() const {
    return currentVehicle ? currentVehicle->GetComponent<CarControl>() : nullptr;
}

void garageScript::OpenPurchase(bool affordable, std::function<void()> commit) {
    // The same two dialogs serve every purchase: each opening binds its own item, so only the
    // latest one is ever bought.
    if (!affordable) {
        engine::Log::Info("NotEnough");
        engine::GameObject* notice = engine().Find("NotEnoughMoney");
        MoveMenu(notice, true);
        GarageUi::Bind(GarageUi::ButtonBelow(notice, "OK"), [this, notice] {
            MoveMenu(notice, false);
        });
        return;
    }
    engine::GameObject* question = engine().Find("SureBuyMenu");
    MoveMenu(question, true);
    engine::Button* ok = GarageUi::ButtonBelow(question, "OK");
    engine::Button* no = GarageUi::ButtonBelow(question, "NO");
    if (ok) ok->onClick.RemoveAllListeners();
    if (no) no->onClick.RemoveAllListeners();
    GarageUi::Bind(ok, std::move(commit));
    GarageUi::Bind(no, [this, question] { MoveMenu(question, false); });
}

const std::vector<int>& garageScript::LevelPrices(int tuningType) const {
    switch (tuningType) {
        case TuningType::Brakes: return brakesTuninigPrices;
        case TuningType::Control: return controlTuninigPrices;
        default: return engineTuninigPrices;
    }
}

void garageScript::TryBuyLevel(int tuningType, int level) {
    const std::optional<Price> price = LevelPrice(LevelPrices(tuningType), level);
    if (!price) return;
    OpenPurchase(CanAfford(*price, playerMoney, playerGold),
                 [this, tuningType, level] { BuyTuning(tuningType, level); });
}

void garageScript::TryBuyEngineTuning(int index) { TryBuyLevel(TuningType::Engine, index); }
void garageScript::TryBuyBrakesTuning(int index) { TryBuyLevel(TuningType::Brakes, index); }
void garageScript::TryBuyControlTuning(int index) { TryBuyLevel(TuningType::Control, index); }

void garageScript::TryBuyBumper(int index) {
    if (index != 0 && index != 1) return;
    const int type = index == 0 ? TuningType::FrontBumper : TuningType::RearBumper;
    const int variant = index == 0 ? frontBumperIndex : rearBumperIndex;
    OpenPurchase(CanAfford(BumperPrice(variant), playerMoney, playerGold),
                 [this, type, variant] { BuyTuning(type, variant); });
}

void garageScript::TryBuyWheels() {
    OpenPurchase(CanAfford(kWheelsPrice, playerMoney, playerGold),
                 [this] { BuyTuning(TuningType::Wheels, wheelIndex); });
}

void garageScript::TryBuyPaint() {
    OpenPurchase(CanAfford(kPaintPrice, playerMoney, playerGold),
                 [this] { BuyTuning(TuningType::Paint, bodyTextureIndex); });
}

void garageScript::TryBuyParts(int index) {
    if (index < TuningType::Hood || index > TuningType::RDoor) return;
    OpenPurchase(CanAfford(kBodyPartPrice, playerMoney, playerGold),
                 [this, index] { BuyTuning(index, 1); });
}

void garageScript::Charge(const Price& price) {
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    if (price.inGold) {
        playerGold -= price.amount;
        store.SetInt(PrefKeys::playerGold, playerGold);
    } else {
        playerMoney -= price.amount;
        store.SetInt(PrefKeys::playerMoney, playerMoney);
    }
}

void garageScript::BuyTuning(int tuningType, int tuningIndex) {
    const char* suffix = TuningKeySuffix(tuningType);
    CarControl* car = ShownCar();
    // Nothing is charged for an item that has no car to go on.
    if (!suffix || !car) return;
    engine::GameObject* question = engine().Find("SureBuyMenu");

    if (tuningType <= TuningType::Control) {
        const std::optional<Price> price = LevelPrice(LevelPrices(tuningType), tuningIndex);
        if (!price) return;
        Charge(*price);
        car->SetTuningIndex(suffix, tuningIndex);
        CheckTuning();
        MoveMenu(question, false);
        return;
    }

    if (tuningType <= TuningType::Paint) {
        int chosen = 0;
        switch (tuningType) {
            case TuningType::FrontBumper:
                Charge(BumperPrice(tuningIndex));
                chosen = frontBumperIndex;
                break;
            case TuningType::RearBumper:
                Charge(BumperPrice(tuningIndex));
                chosen = rearBumperIndex;
                break;
            case TuningType::Wheels:
                Charge(kWheelsPrice);
                chosen = wheelIndex;
                break;
            default:
                Charge(kPaintPrice);
                chosen = bodyTextureIndex;
                break;
        }
        car->SetTuningIndex(suffix, chosen);
        CheckTuning();
        MoveMenu(question, false);
        ShowBodyOptionOwned();
        return;
    }

    Charge(kBodyPartPrice);
    car->SetTuningIndex(suffix, 1);
    MoveMenu(question, false);
    GarageUi::SetInteractable(GarageUi::ButtonBelow(PartsPanel(), BodyPartButton(tuningType)),
                              false);
}

void garageScript::ShowBodyOptionOwned() {
    engine::GameObject* panel = BodyPanel();
    GarageUi::SetText(GarageUi::TextBelow(panel, "Price"), "OWNED");
    GarageUi::SetInteractable(GarageUi::ButtonBelow(panel, "Buy"), false);
}

void garageScript::CheckTuning() {
    const CarControl* car = ShownCar();
    if (!car) return;
    const std::array<std::pair<engine::GameObject*, int>, 3> rows = {{
        {engineTuning, TuningType::Engine},
        {brakesTuning, TuningType::Brakes},
        {controlTuning, TuningType::Control},
    }};
    const std::array<int, 3> levels = {car->engineTuningIndex, car->brakesTuningIndex,
                                       car->controlTuningIndex};
    for (size_t row = 0; row < rows.size(); ++row) {
        engine::GameObject* tuningPanel = rows[row].first;
        engine::Transform* panel = tuningPanel ? tuningPanel->transform().Find("Panel") : nullptr;
        if (!panel) continue;
        const std::vector<int>& prices = LevelPrices(rows[row].second);
        for (int stage = 1; stage <= kTopLevel; ++stage) {
            engine::Transform* button = panel->Find("Stage" + std::to_string(stage));
            if (!button) continue;
            GarageUi::SetInteractable(button->gameObject().GetComponent<engine::Button>(), false);
            const std::optional<Price> price = LevelPrice(prices, stage);
            GarageUi::SetText(GarageUi::TextBelow(&button->gameObject(), "Price"),
                              price ? std::to_string(price->amount) : std::string());
        }
        const int level = levels[row];
        // Only the level after the owned one is offered, and only when the list prices it.
        if (level >= 0 && level < kTopLevel && LevelPrice(prices, level + 1)) {
            if (engine::Transform* next = panel->Find("Stage" + std::to_string(level + 1))) {
                GarageUi::SetInteractable(next->gameObject().GetComponent<engine::Button>(), true);
            }
        }
    }
}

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
#include "game/garage/PurchaseWording.h"
#include "game/garage/TuningPrices.h"
#include "game/garage/garageScript.h"
#include "game/vehicle/CarControl.h"

// Null when no car is on show or the object on show has no CarControl, so callers test the result
// before using it.
CarControl* garageScript::ShownCar() const {
    return currentVehicle ? currentVehicle->GetComponent<CarControl>() : nullptr;
}

// The balance is checked here, before the question opens. BuyTuning and BuyCar take the price off
// without comparing it with the balance again, so a new kind of purchase should come through this
// method too. The commit is kept by the OK button and runs after this call has returned, so it
// must own what it needs by value.
void garageScript::OpenPurchase(const std::string& item, const Price& price,
                                std::function<void()> commit) {
    // The same two dialogs serve every purchase: each opening binds its own item, so only the
    // latest one is ever bought.
    if (!CanAfford(price, playerMoney, playerGold)) {
        engine::Log::Info("NotEnough");
        engine::GameObject* notice = engine().Find("NotEnoughMoney");
        ShowWording(notice, NotEnoughFor(item, price, playerMoney, playerGold));
        MoveMenu(notice, true);
        GarageUi::Bind(GarageUi::ButtonBelow(notice, "OK"), [this, notice] {
            MoveMenu(notice, false);
        });
        return;
    }
    engine::GameObject* question = engine().Find("SureBuyMenu");
    ShowWording(question, AskToBuy(item, price, playerMoney, playerGold));
    MoveMenu(question, true);
    engine::Button* ok = GarageUi::ButtonBelow(question, "OK");
    engine::Button* no = GarageUi::ButtonBelow(question, "NO");
    // Listeners left from an earlier opening are dropped first; otherwise OK could still hold the
    // commit of an item the player turned down.
    if (ok) ok->onClick.RemoveAllListeners();
    if (no) no->onClick.RemoveAllListeners();
    // OK gets the commit alone and nothing here closes the question on that path. The commit has
    // to move SureBuyMenu away itself, as BuyTuning and BuyCar do at their end.
    GarageUi::Bind(ok, std::move(commit));
    GarageUi::Bind(no, [this, question] { MoveMenu(question, false); });
}

// Fills either dialog by child name, so both need the same children: Title, Price, Detail,
// MoneyIcon and GoldIcon. The gold flag of the wording picks the price colour and which of the two
// icons is active.
void garageScript::ShowWording(engine::GameObject* dialog, const PurchaseWording& wording) {
    GarageUi::SetText(GarageUi::TextBelow(dialog, "Title"), wording.title);
    if (engine::Text* price = GarageUi::TextBelow(dialog, "Price")) {
        price->text = wording.price;
        price->color = GarageUi::CurrencyColour(wording.gold);
    }
    GarageUi::SetText(GarageUi::TextBelow(dialog, "Detail"), wording.detail);
    // Only the currency the item costs.
    GarageUi::SetActiveBelow(dialog, "MoneyIcon", !wording.gold);
    GarageUi::SetActiveBelow(dialog, "GoldIcon", wording.gold);
}

// Paints are named through the car on show, because the same skin number can mean a different
// texture on another model. The other types take their name from the type and index alone.
std::string garageScript::ItemName(int tuningType, int tuningIndex) const {
    if (tuningType == TuningType::Paint) return PaintName(tuningIndex) + " paint";
    return TuningItemName(tuningType, tuningIndex);
}

// Two lookups in a row: the skin number gives a texture of the car on show, and the texture gives
// the name. With no car, a skin outside the car's list or a texture without a name, the general
// word is returned instead.
std::string garageScript::PaintName(int skin) const {
    const CarControl* car = ShownCar();
    if (car && skin >= 0 && static_cast<size_t>(skin) < car->bodyTextures.size()) {
        const auto found = paintNames.find(car->bodyTextures[static_cast<size_t>(skin)]);
        if (found != paintNames.end()) return found->second;
    }
    return "Paint";
}

// Returns a reference to the member list, not a copy. A type other than Brakes and Control gets
// the engine list, so a new levelled type needs its own case here.
const std::vector<int>& garageScript::LevelPrices(int tuningType) const {
    switch (tuningType) {
        case TuningType::Brakes: return brakesTuninigPrices;
        case TuningType::Control: return controlTuninigPrices;
        default: return engineTuninigPrices;
    }
}

// A level without a price opens no dialog at all. Type and level are captured by value, since the
// lambda runs when OK is pressed, long after these parameters are gone.
void garageScript::TryBuyLevel(int tuningType, int level) {
    const std::optional<Price> price = LevelPrice(LevelPrices(tuningType), level);
    if (!price) return;
    OpenPurchase(ItemName(tuningType, level), *price,
                 [this, tuningType, level] { BuyTuning(tuningType, level); });
}

void garageScript::TryBuyEngineTuning(int index) { TryBuyLevel(TuningType::Engine, index); }
void garageScript::TryBuyBrakesTuning(int index) { TryBuyLevel(TuningType::Brakes, index); }
void garageScript::TryBuyControlTuning(int index) { TryBuyLevel(TuningType::Control, index); }

// The index picks the end of the car, 0 for front and 1 for rear, not the bumper variant. The
// variant is the one being previewed: index 1 while rearBumperIndex is 2 asks for variant 2 of the
// rear bumper.
void garageScript::TryBuyBumper(int index) {
    if (index != 0 && index != 1) return;
    const int type = index == 0 ? TuningType::FrontBumper : TuningType::RearBumper;
    const int variant = index == 0 ? frontBumperIndex : rearBumperIndex;
    OpenPurchase(ItemName(type, variant), BumperPrice(itemPrices, variant),
                 [this, type, variant] { BuyTuning(type, variant); });
}

void garageScript::TryBuyWheels() {
    OpenPurchase(ItemName(TuningType::Wheels, wheelIndex), itemPrices.wheels,
                 [this] { BuyTuning(TuningType::Wheels, wheelIndex); });
}

void garageScript::TryBuyPaint() {
    OpenPurchase(ItemName(TuningType::Paint, bodyTextureIndex), itemPrices.paint,
                 [this] { BuyTuning(TuningType::Paint, bodyTextureIndex); });
}

// Here the index is the tuning type itself, so the check relies on the body parts being numbered
// without a gap from Hood to RDoor. A part has no variants, and 1 stands for fitted.
void garageScript::TryBuyParts(int index) {
    if (index < TuningType::Hood || index > TuningType::RDoor) return;
    OpenPurchase(ItemName(index, 1), itemPrices.bodyPart, [this, index] { BuyTuning(index, 1); });
}

// Changes the balance in memory and in the store together, because OpenPurchase checks the member
// while the store keeps the value. With playerMoney at 5000, a price of 1200 not in gold leaves
// 3800 in both. The caller opens the transaction that ties the charge to the item.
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

// The commit behind the tuning dialogs. It sorts the type by number: up to Control are the levels,
// then up to Paint the body options, and the rest are body parts. The order of the TuningType
// values therefore matters, and a new value has to be placed in the right group.
void garageScript::BuyTuning(int tuningType, int tuningIndex) {
    const char* suffix = TuningKeySuffix(tuningType);
    CarControl* car = ShownCar();
    // Nothing is charged for an item that has no car to go on.
    if (!suffix || !car) return;
    engine::GameObject* question = engine().Find("SureBuyMenu");
    // The charge and the item reach the file together or not at all.
    engine::PreferenceStore::Transaction purchase(SavedProgress::Of(engine()).store());

    // The price is looked up again from the level, as the dialog passes on only type and level. A
    // level without a price leaves before Charge, so nothing has changed at that point.
    if (tuningType <= TuningType::Control) {
        const std::optional<Price> price = LevelPrice(LevelPrices(tuningType), tuningIndex);
        if (!price) return;
        Charge(*price);
        // The level is set before CheckTuning, which reads the car's indices to redraw the stage
        // buttons. The other way round, the panel would still offer the level just bought.
        car->SetTuningIndex(suffix, tuningIndex);
        CheckTuning();
        MoveMenu(question, false);
        return;
    }

    // Each case charges by its own price rule and picks the preview index that is then stored
    // under the type's suffix. Paint is handled by the default case.
    if (tuningType <= TuningType::Paint) {
        int chosen = 0;
        switch (tuningType) {
            case TuningType::FrontBumper:
                Charge(BumperPrice(itemPrices, tuningIndex));
                chosen = frontBumperIndex;
                break;
            case TuningType::RearBumper:
                Charge(BumperPrice(itemPrices, tuningIndex));
                chosen = rearBumperIndex;
                break;
            case TuningType::Wheels:
                Charge(itemPrices.wheels);
                chosen = wheelIndex;
                break;
            default:
                Charge(itemPrices.paint);
                chosen = bodyTextureIndex;
                break;
        }
        car->SetTuningIndex(suffix, chosen);
        CheckTuning();
        MoveMenu(question, false);
        ShowBodyOptionOwned();
        return;
    }

    // A body part is either fitted or not, so 1 is stored and the part's button is switched off,
    // which keeps it from being bought a second time.
    Charge(itemPrices.bodyPart);
    car->SetTuningIndex(suffix, 1);
    MoveMenu(question, false);
    GarageUi::SetInteractable(GarageUi::ButtonBelow(PartsPanel(), BodyPartButton(tuningType)),
                              false);
}

// Puts the body panel in the state of a fitted option: the word in place of the price, the tick in
// place of the currency, and Buy switched off. BuyTuning calls it once the choice is stored.
void garageScript::ShowBodyOptionOwned() {
    engine::GameObject* panel = BodyPanel();
    ShowBodyPrice("OWNED", true);
    GarageUi::SetInteractable(GarageUi::ButtonBelow(panel, "Buy"), false);
}

void garageScript::ShowBodyPrice(const std::string& price, bool owned) {
    engine::GameObject* panel = BodyPanel();
    GarageUi::SetText(GarageUi::TextBelow(panel, "Price"), price);
    // The fitted option shows a tick where the currency was.
    GarageUi::SetActiveBelow(panel, "MoneyIcon", !owned);
    GarageUi::SetActiveBelow(panel, "OwnedIcon", owned);
}

// Redraws the stage buttons of the three level panels from the car on show, without changing the
// car or the store. It has to run again after a level changes, as BuyTuning does. Without a car
// the panels stay as they were.
void garageScript::CheckTuning() {
    const CarControl* car = ShownCar();
    if (!car) return;
    const std::array<std::pair<engine::GameObject*, int>, 3> rows = {{
        {engineTuning, TuningType::Engine},
        {brakesTuning, TuningType::Brakes},
        {controlTuning, TuningType::Control},
    }};
    // Matched with rows by position, so both arrays must keep the order engine, brakes, control. A
    // swap would draw one panel with another's level.
    const std::array<int, 3> levels = {car->engineTuningIndex, car->brakesTuningIndex,
                                       car->controlTuningIndex};
    for (size_t row = 0; row < rows.size(); ++row) {
        engine::GameObject* tuningPanel = rows[row].first;
        engine::Transform* panel = tuningPanel ? tuningPanel->transform().Find("Panel") : nullptr;
        if (!panel) continue;
        const std::vector<int>& prices = LevelPrices(rows[row].second);
        // Stages are numbered from 1, as in the object names Stage1, Stage2 and so on. With level
        // 1 owned, stage 2 is on offer and a stage 3 shows the lock. A stage the panel lacks is
        // skipped.
        for (int stage = 1; stage <= kTopLevel; ++stage) {
            engine::Transform* found = panel->Find("Stage" + std::to_string(stage));
            if (!found) continue;
            engine::GameObject* button = &found->gameObject();
            const std::optional<Price> price = LevelPrice(prices, stage);
            StageState state = StageStateOf(stage, levels[row]);
            // Only the level after the owned one is offered, and only when the list prices it.
            if (state == StageState::OnOffer && !price) state = StageState::Locked;
            GarageUi::SetInteractable(button->GetComponent<engine::Button>(),
                                      state == StageState::OnOffer);
            const bool owned = state == StageState::Owned;
            // A locked stage still shows its price when the list has one; the text is empty only
            // for a stage that is neither owned nor priced.
            GarageUi::SetText(GarageUi::TextBelow(button, "Price"),
                              owned   ? std::string("OWNED")
                              : price ? std::to_string(price->amount)
                                      : std::string());
            // A bought level shows a tick where its price was; one beyond the next a lock.
            GarageUi::SetActiveBelow(button, "MoneyIcon", !owned);
            GarageUi::SetActiveBelow(button, "OwnedIcon", owned);
            GarageUi::SetActiveBelow(button, "LockIcon", state == StageState::Locked);
        }
    }
}

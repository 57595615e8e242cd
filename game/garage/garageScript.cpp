/*
 * Rebuilds the garage from the store when the scene starts, then keeps panels, money and scene
 * loads in step while the rooms do their own work. Start restores the state first, because the
 * opening panel and the track picture depend on it. BuyTuning hands a purchase to the part that
 * owns the item, and Spend changes the balance and the store together. FixedUpdate copies balances
 * and load progress to the screen, so Spend need not touch the labels. The ids of fades and loads
 * are kept, so a new fade replaces the old one and a second load is refused.
 */
#include "game/garage/garageScript.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GarageUi.h"
#include "game/foundation/MoveMenu.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/garage/CarFiguresPanel.h"
#include "game/garage/CareerProgress.h"
#include "game/tuning/TuningPrices.h"
#include "game/vehicle/CarControl.h"

namespace {
constexpr int kNameNumberMin = 10000;
// With the end excluded, the default names run from Player10000 to Player99998.
constexpr int kNameNumberEnd = 99999;  // exclusive
}  // namespace

void garageScript::Start() {
    RestoreStoredState();
    SetStartMenu();
    StartRoutine(ChangeTrackImage(trackIndex));
    SetCarrier();
    SetOptions();

    // Every car owns its hood, trunk and doors whenever the garage opens.
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    // Car numbers in the keys count from 1, so the last one is included.
    for (int n = 1; n <= PrefKeys::kSavedCarCount; ++n) {
        for (const char* suffix : PrefKeys::car::bodyPartSuffixes) {
            store.SetInt(PrefKeys::Car(n, suffix), 1);
        }
    }
    if (carShop) carShop->SetActive(false);
}

void garageScript::RestoreStoredState() {
    const SavedProgress saved = SavedProgress::Of(engine());
    engine::PreferenceStore& store = saved.store();
    // Without a catalogue each list counts as one entry, which leaves 0 as the one index in range.
    const int carCount = constants ? static_cast<int>(constants->vehicles.size()) : 1;
    const int trackCount = constants ? static_cast<int>(constants->tracks.size()) : 1;

    saved.EnsureInt(PrefKeys::carIndex, 0);
    currentVehicleIndex = saved.ReadIndex(PrefKeys::carIndex, carCount);
    saved.EnsureInt(PrefKeys::isCarrier, 0);
    raceType = saved.ReadInt(PrefKeys::isCarrier, 0, 1, 0);
    saved.EnsureInt(PrefKeys::trackIndex, 0);
    trackIndex = saved.ReadIndex(PrefKeys::trackIndex, trackCount);
    saved.EnsureInt(PrefKeys::playerMoney, kStartingMoney);
    playerMoney = saved.ReadAmount(PrefKeys::playerMoney, kStartingMoney);
    saved.EnsureInt(PrefKeys::playerGold, 0);
    playerGold = saved.ReadAmount(PrefKeys::playerGold, 0);

    // A name of another type is shown as a fresh default, which the name panel's OK then stores.
    const bool nameMissing = !store.HasKey(PrefKeys::playerName);
    std::string defaultName;
    // The random number is drawn only when a default is needed, so a stored name of type Text
    // leaves the engine's random sequence as it was.
    if (nameMissing || store.TypeOf(PrefKeys::playerName) != engine::PrefType::Text) {
        const int number = engine().random().Range(kNameNumberMin, kNameNumberEnd);
        defaultName = "Player" + std::to_string(number);
    }
    if (nameMissing) store.SetString(PrefKeys::playerName, defaultName);
    const std::string name =
        saved.ReadText(PrefKeys::playerName, SavedProgress::kPlayerNameLimit, defaultName);
    if (playerNameInput) playerNameInput->SetText(name);
    GarageUi::SetTextNamed(engine(), "PlayerNameTopText", name);

    saved.EnsureInt(PrefKeys::menuIndex, 0);
    menuIndex = store.GetInt(PrefKeys::menuIndex);
}

void garageScript::SetStartMenu() {
    // Any other value opens no panel: the scene's own visibility stays.
    switch (menuIndex) {
        case 0:
            MoveMenu(playerNameMenu, true);
            break;
        case 1:
            MoveMenu(mainMenu, true);
            break;
        case 2:
            MoveMenu(garageMenu, true);
            CheckOpenedCars();
            break;
        default:
            break;
    }
}

void garageScript::MoveMenu(engine::GameObject* menu, bool visible) {
    // The newest fade of a panel wins: two opposite fades left running would hold it
    // half-visible for good.
    if (menu) {
        if (auto running = fades_.find(menu); running != fades_.end()) StopRoutine(running->second);
    }
    const engine::RoutineId id = StartRoutine(FadeMenu(menu, visible));
    // The entry outlives its fade: the next MoveMenu on this panel may hand StopRoutine the id of
    // a fade already finished. A null menu gets no entry.
    if (menu) fades_[menu] = id;
}

void garageScript::FixedUpdate() {
    if (playerMoneyText) playerMoneyText->text = std::to_string(playerMoney);
    if (playerGoldText) playerGoldText->text = std::to_string(playerGold);
    if (async && progressFill) progressFill->SetFillAmount(percent);
}

// What the parts ask of the hub.

engine::RoutineId garageScript::Run(engine::Routine routine) {
    return StartRoutine(std::move(routine));
}

// The caller must have made sure that the balance covers the amount: 500 taken from 300 would
// store -200.
void garageScript::Spend(int amount, bool inGold) {
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    if (inGold) {
        playerGold -= amount;
        store.SetInt(PrefKeys::playerGold, playerGold);
    } else {
        playerMoney -= amount;
        store.SetInt(PrefKeys::playerMoney, playerMoney);
    }
}

// Where one part's work concerns another's panels, the hub passes it on.

void garageScript::OnCarShown(CarControl& car) {
    // wheelIndex refers to the body part's own preview index, so this sets the preview to the
    // wheels of the car now shown.
    wheelIndex = car.wheelIndex;
    CheckTuning();
    car.SetBumpers();
}

void garageScript::ShowShopCarSpecs(int carNumber) {
    if (!carSpecsMenu) return;
    for (carSpecsScript* specs : carSpecsMenu->GetComponentsInChildren<carSpecsScript>(true)) {
        specs->CarShopSpecs(carNumber);
    }
}

void garageScript::SetCarrier() {
    LoadCareerProgress(engine(), constants);
}
void garageScript::NewCarrier() {
    ResetCareerProgress(engine(), constants);
}

void garageScript::TryBuyEngineTuning(int index) {
    performance_.TryBuyLevel(TuningType::Engine, index);
}
void garageScript::TryBuyBrakesTuning(int index) {
    performance_.TryBuyLevel(TuningType::Brakes, index);
}
void garageScript::TryBuyControlTuning(int index) {
    performance_.TryBuyLevel(TuningType::Control, index);
}

void garageScript::BuyTuning(int tuningType, int tuningIndex) {
    // The range test relies on the engine, brakes and control types being numbered next to each
    // other; every other type goes to the body part.
    if (tuningType >= TuningType::Engine && tuningType <= TuningType::Control) {
        performance_.Buy(tuningType, tuningIndex);
    } else {
        body_.Buy(tuningType, tuningIndex);
    }
}

// The store already holds the new amount, so only the copy changes here. The label is set at once
// instead of at the next FixedUpdate.
void garageScript::OnStoredMoneyChanged(int money) {
    playerMoney = money;
    if (playerMoneyText) playerMoneyText->text = std::to_string(playerMoney);
}

void garageScript::LoadScene(const std::string& sceneName) {
    if (progressBar) {
        progressBar->SetActive(true);
        // The bar's filled picture, below its background; found once, filled every step.
        if (!progressFill) {
            // The loop has no early exit, so with several filled pictures the last one found is
            // kept.
            for (engine::Image* image : progressBar->GetComponentsInChildren<engine::Image>()) {
                if (image->type == engine::Image::Type::Filled) progressFill = image;
            }
        }
    }
    // A second tap while a scene loads would load it twice.
    if (IsRoutineRunning(loading_)) return;
    loading_ = StartRoutine(LoadSceneRoutine(sceneName));
}

// The name is taken by value because the routine outlives the call that starts it: a reference
// could dangle once the routine waits for the load.
engine::Routine garageScript::LoadSceneRoutine(std::string sceneName) {
    co_await LoadSceneWithProgress(engine(), sceneName, percent, async);
    // A scene that is not there ends the load without a switch: the garage stays usable.
    if (async && async->failed()) {
        // Dropping the operation stops FixedUpdate from filling the bar, and the zero clears the
        // share this load had reached.
        async.reset();
        percent = 0.0f;
        if (progressBar) progressBar->SetActive(false);
    }
}

void garageScript::OnPlayerNameOkClick() {
    // Without a text object the stored name is empty.
    const std::string name = playerNameText ? playerNameText->text : std::string();
    SavedProgress::Of(engine()).store().SetString(PrefKeys::playerName, name);
    GarageUi::SetTextNamed(engine(), "PlayerNameTopText", name);
    MoveMenu(playerNameMenu, false);
    MoveMenu(mainMenu, true);
}

void garageScript::OnExitClick() {
    engine().Quit();
}

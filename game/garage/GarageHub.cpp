// The garage hub: moving between the panels, a new game, and the garage camera.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/controls/OrbitCamera.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/garageScript.h"

namespace {

bool StoredMultiplayer(engine::Engine& engine) {
    return SavedProgress::Of(engine).store().GetInt(PrefKeys::isMultiplayer) != 0;
}

}  // namespace

// A scene without the pivot keeps the camera's earlier target.
void garageScript::TargetPaintPivot() {
    if (engine::GameObject* pivot = engine().Find("PaintPivot")) currentTarget = pivot;
}

// The mode is stored at once because OnGarageBackClick reads it later to choose the menu to return
// to.
void garageScript::OnSinglePlayerClick() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::isMultiplayer, 0);
    StopAll();
    TargetPaintPivot();
    MoveMenu(mainMenu, false);
    MoveMenu(raceTypeMenu, true);
}

// Multiplayer has no race type to choose, so it goes from the main menu straight to the garage.
void garageScript::OnMultiplayerClick() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::isMultiplayer, 1);
    MoveMenu(mainMenu, false);
    MoveMenu(garageMenu, true);
    CheckOpenedCars();
}

// Keeps the choice in the member and in the store, then opens the garage. CheckOpenedCars runs on
// each entry because leaving the garage removes the car that was on show.
void garageScript::OnRaceTypeSelectClick(int index) {
    raceType = index;
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::isCarrier, index);
    StopAll();
    TargetPaintPivot();
    MoveMenu(garageMenu, true);
    MoveMenu(carSpecsMenu, true);
    MoveMenu(raceTypeMenu, false);
    CheckOpenedCars();
}

void garageScript::OnRaceTypeBackClick() {
    MoveMenu(mainMenu, true);
    MoveMenu(raceTypeMenu, false);
}

void garageScript::OnGarageBackClick() {
    StopAll();
    TargetPaintPivot();
    MoveMenu(garageMenu, false);
    MoveMenu(engine().Find("BuyFirstCar"), false);
    // Back retraces the way in: multiplayer came from the main menu, single player from the race
    // type menu.
    MoveMenu(StoredMultiplayer(engine()) ? mainMenu : raceTypeMenu, true);
    MoveMenu(carSpecsMenu, false);
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    // Clearing the handle after the destroy keeps the next SpawnCar from destroying the same car
    // again.
    currentVehicle.reset();
    CloseAllMenus();
}

// This closes the garage menu as well, so a caller that wants that menu open must open it
// afterwards. The general tuning menu is not in the list and has to be closed separately.
void garageScript::CloseAllMenus() {
    // The tuning panels a scene does not hold are skipped.
    for (engine::GameObject* panel :
         {engineTuning, brakesTuning, controlTuning, bodyTuning, PartsTuning, garageMenu}) {
        if (panel) MoveMenu(panel, false);
    }
}

void garageScript::OnOptionsClick() {
    MoveMenu(mainMenu, false);
    MoveMenu(optionsMenu, true);
}

void garageScript::OnOptionsBackClick() {
    MoveMenu(mainMenu, true);
    MoveMenu(optionsMenu, false);
}

// Only opens the question; nothing is reset until NewGame runs.
void garageScript::OnNewGameClick() {
    MoveMenu(sureNewGame, true);
}

void garageScript::OnNewGameNoClick() {
    MoveMenu(sureNewGame, false);
}

void garageScript::NewGame() {
    // Cars, tuning, career and money start over; the name, the options and the flow keys stay.
    // All of it or nothing: a crash halfway must not leave cars owned with the money reset.
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    // The transaction lasts as long as this object, to the end of the method, so every write that
    // belongs to the reset has to come after this line.
    engine::PreferenceStore::Transaction newGame(store);
    // The loop covers every car slot the store can hold, whatever the size of the catalogue.
    for (int n = 1; n <= PrefKeys::kSavedCarCount; ++n) {
        store.SetInt(PrefKeys::CarTemplate(n), 0);
        for (const char* suffix : PrefKeys::car::levelAndStyleSuffixes) {
            store.SetInt(PrefKeys::Car(n, suffix), 0);
        }
        // Body parts restart at 1, unlike the levels and styles, which restart at 0.
        for (const char* suffix : PrefKeys::car::bodyPartSuffixes) {
            store.SetInt(PrefKeys::Car(n, suffix), 1);
        }
    }
    NewCarrier();
    SetCarrier();
    // The money and gold are set in the members and in the store together, so the running garage
    // and the saved game agree.
    playerMoney = kStartingMoney;
    store.SetInt(PrefKeys::playerMoney, playerMoney);
    playerGold = 0;
    store.SetInt(PrefKeys::playerGold, playerGold);
    MoveMenu(sureNewGame, false);
}

// Gives the camera one driver at a time. While isOrbit is set the orbit component moves it;
// otherwise that component is switched off and the camera glides to currentTarget. With both
// running, each would overwrite the other's position.
void garageScript::Update() {
    auto* orbit = mainCamera ? mainCamera->GetComponent<engine::OrbitCamera>() : nullptr;
    if (isOrbit) {
        if (orbit && !orbit->enabled()) orbit->SetEnabled(true);
        return;
    }
    if (orbit && orbit->enabled()) orbit->SetEnabled(false);
    GlideCamera();
}

void garageScript::GlideCamera() {
    if (!mainCamera || !currentTarget) return;
    // The share of the remaining way covered in this frame: a smoothTime of 3 and a frame of 0.02
    // seconds give 0.06. The camera therefore slows as it gets near, and the clamp to 1 keeps a
    // long frame from overshooting.
    const float f = engine::Clamp01(smoothTime * engine().time().deltaTime);
    engine::Transform& camera = mainCamera->transform();
    const engine::Transform& target = currentTarget->transform();
    camera.SetPositionAndRotation(glm::mix(camera.position(), target.position(), f),
                                  engine::Nlerp(camera.rotation(), target.rotation(), f));
}

// The garage hub: moving between the panels, a new game, and the garage camera. Where a move
// spans the panels of several parts, the hub asks each part for its own.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/controls/OrbitCamera.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/garage/garageScript.h"
#include "game/tuning/TuningPrices.h"

namespace {

bool StoredMultiplayer(engine::Engine& engine) {
    return SavedProgress::Of(engine).store().GetInt(PrefKeys::isMultiplayer) != 0;
}

}  // namespace

// Only names the place the camera should go to; GlideCamera makes the move over the following
// frames, and only while isOrbit is off. An unknown name leaves the current target in place.
void garageScript::SetViewpoint(const char* pivotName) {
    if (engine::GameObject* pivot = engine().Find(pivotName)) currentTarget = pivot;
}

void garageScript::OnSinglePlayerClick() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::isMultiplayer, 0);
    StopAll();
    SetViewpoint("PaintPivot");
    MoveMenu(mainMenu, false);
    MoveMenu(raceTypeMenu, true);
}

// Leaves out the race type menu, which is why OnGarageBackClick has to look at the stored mode to
// find the way back.
void garageScript::OnMultiplayerClick() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::isMultiplayer, 1);
    MoveMenu(mainMenu, false);
    MoveMenu(garageMenu, true);
    CheckOpenedCars();
}

// The race part takes the chosen type, and the hub then opens the garage with its specs panel.
// CheckOpenedCars spawns the car again, since RemoveCar took it away when the garage was last
// left.
void garageScript::OnRaceTypeSelectClick(int index) {
    race_.SetRaceType(index);
    StopAll();
    SetViewpoint("PaintPivot");
    MoveMenu(garageMenu, true);
    MoveMenu(carSpecsMenu, true);
    MoveMenu(raceTypeMenu, false);
    CheckOpenedCars();
}

void garageScript::OnRaceTypeBackClick() {
    MoveMenu(mainMenu, true);
    MoveMenu(raceTypeMenu, false);
}

// Undoes what entering the garage set up: the first-car prompt, the specs panel and the car on
// show all go. The menu shown next depends on the stored mode, main menu for multiplayer and race
// type menu for single player.
void garageScript::OnGarageBackClick() {
    StopAll();
    SetViewpoint("PaintPivot");
    MoveMenu(garageMenu, false);
    cars_.HideFirstCarPrompt();
    MoveMenu(StoredMultiplayer(engine()) ? mainMenu : raceTypeMenu, true);
    MoveMenu(carSpecsMenu, false);
    cars_.RemoveCar();
    CloseAllMenus();
}

// The performance and body parts hide their own panels, and the garage menu goes with them.
// Callers that end on the garage menu must therefore open it after this call.
void garageScript::CloseAllMenus() {
    performance_.HidePanels();
    body_.HidePanels();
    if (garageMenu) MoveMenu(garageMenu, false);
}

void garageScript::OnOptionsClick() {
    MoveMenu(mainMenu, false);
    options_.Show(true);
}

void garageScript::OnOptionsBackClick() {
    MoveMenu(mainMenu, true);
    options_.Show(false);
}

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
    // Opened before the first write and held until the method returns, so the cars, the career and
    // the money all fall inside it.
    engine::PreferenceStore::Transaction newGame(store);
    // Goes through every car slot in the store, not just the cars in the catalogue.
    for (int n = 1; n <= PrefKeys::kSavedCarCount; ++n) {
        store.SetInt(PrefKeys::CarTemplate(n), 0);
        for (const char* suffix : PrefKeys::car::levelAndStyleSuffixes) {
            store.SetInt(PrefKeys::Car(n, suffix), 0);
        }
        // These keys go back to 1 where the levels and styles above go back to 0.
        for (const char* suffix : PrefKeys::car::bodyPartSuffixes) {
            store.SetInt(PrefKeys::Car(n, suffix), 1);
        }
    }
    NewCarrier();
    SetCarrier();
    // The members are changed along with the store; the garage would otherwise go on with the old
    // amounts.
    playerMoney = kStartingMoney;
    store.SetInt(PrefKeys::playerMoney, playerMoney);
    playerGold = 0;
    store.SetInt(PrefKeys::playerGold, playerGold);
    MoveMenu(sureNewGame, false);
}

// The car shop.

void garageScript::OnCarShopClick() {
    // The orbit is switched off for the visit, so Update leaves the camera to currentTarget, which
    // the shop can point at its own pivots.
    StartRoutine(OpenShop());
    isOrbit = false;
}

void garageScript::OnCarShopBackClick() {
    StartRoutine(ShopBack());
    isOrbit = true;
}

// Clears the garage before the rooms are switched, so neither the prompt nor the player's car
// remains when the shop opens. There is no wait in the routine: once it runs it goes through in
// one go, and co_return is what makes it a coroutine.
engine::Routine garageScript::OpenShop() {
    MoveMenu(garageMenu, false);
    cars_.HideFirstCarPrompt();
    cars_.RemoveCar();
    shop_.EnterRoom();
    co_return;
}

// The room is switched back before CheckOpenedCars spawns a car for the garage.
engine::Routine garageScript::ShopBack() {
    shop_.LeaveRoom();
    MoveMenu(garageMenu, true);
    // A car bought in the shop is owned now; the highest owned car goes on show.
    CheckOpenedCars();
    co_return;
}

// The tuning menu, its performance panels and the body panels.

void garageScript::OnGeneralTuningClick() {
    StopAll();
    SetViewpoint("EnginePivot");
    MoveMenu(garageMenu, false);
    CloseAllMenus();
    performance_.ShowMenu(true);
    isOrbit = false;
}

// The garage menu is opened after CloseAllMenus, which would close it again. Setting isOrbit hands
// the camera back to the orbit component.
void garageScript::OnGeneralTuningBackClick() {
    StopAll();
    SetViewpoint("PaintPivot");
    performance_.ShowMenu(false);
    CloseAllMenus();
    MoveMenu(garageMenu, true);
    isOrbit = true;
}

// The one path for the engine, brake and control panels. The performance part supplies both the
// viewpoint and the panel for the type, and the body panel is put away so the two do not overlap.
void garageScript::ShowUpgrade(int tuningType) {
    StopAll();
    SetViewpoint(performance_.Pivot(tuningType));
    body_.ShowBody(false);
    performance_.ShowPanel(tuningType);
}

void garageScript::OnEngineTuningClick() {
    ShowUpgrade(TuningType::Engine);
}
void garageScript::OnBrakeTuningClick() {
    ShowUpgrade(TuningType::Brakes);
}
void garageScript::OnControlTuningClick() {
    ShowUpgrade(TuningType::Control);
}

// The body part enters paint mode first, so its panel is already filled when it is shown. The
// performance panels and the tuning menu are closed in between.
void garageScript::OnBodyTuningClick() {
    body_.OnPaintTuningClick();
    performance_.HidePanels();
    body_.ReassembleShownCar();
    performance_.ShowMenu(false);
    body_.ShowBody(true);
    isOrbit = false;
}

// The saved car is restored first, which removes a paint, wheel or bumper that was only tried. The
// tuning menu is shown last, once the other panels are closed.
void garageScript::OnBodyTuningBackClick() {
    body_.ReassembleShownCar();
    StopAll();
    SetViewpoint("PaintPivot");
    performance_.ShowMenu(false);
    CloseAllMenus();
    body_.ShowBody(false);
    performance_.ShowMenu(true);
    isOrbit = true;
}

void garageScript::OnBodyPartsClick() {
    StopAll();
    MoveMenu(garageMenu, false);
    CloseAllMenus();
    body_.ShowParts(true);
    // The buttons are set on every opening, so they follow the car on show at that moment.
    body_.OfferParts();
}

void garageScript::OnBodyPartsBackClick() {
    StopAll();
    SetViewpoint("PaintPivot");
    body_.ShowParts(false);
    MoveMenu(garageMenu, true);
}

// Race type and tracks.

void garageScript::OnRaceClick() {
    // Multiplayer stores the car's catalogue position, counted from 0, for the next scene and
    // loads it at once. Single player stays in the garage scene and goes on to a race panel.
    MoveMenu(carSpecsMenu, false);
    if (StoredMultiplayer(engine())) {
        SavedProgress::Of(engine()).store().SetInt(PrefKeys::carIndex, currentVehicleIndex);
        engine().scenes().LoadScene(SceneNames::multiplayer);
        return;
    }
    // The garage menu closes only when the race part reports that a panel opened, so the player is
    // not left without a menu.
    if (race_.OpenPanel(currentVehicleIndex)) MoveMenu(garageMenu, false);
}

// The car and race choice must be stored before the scene is loaded, since the garage's own
// members do not carry over to the track. The progress bar is optional.
void garageScript::OnSelectTrackNextClick() {
    if (progressBar) progressBar->SetActive(true);
    race_.StoreChoice(currentVehicleIndex);
    LoadScene(SceneNames::Track(trackIndex));
}

// The specs panel returns with the garage menu because OnRaceClick closed it on the way here.
void garageScript::OnSelectTrackBackClick() {
    MoveMenu(garageMenu, true);
    MoveMenu(carSpecsMenu, true);
    race_.HideTracks();
}

void garageScript::OnCarrierBackClick() {
    MoveMenu(garageMenu, true);
    MoveMenu(carSpecsMenu, true);
    race_.HideCareer();
}

// The garage camera.

void garageScript::Update() {
    auto* orbit = mainCamera ? mainCamera->GetComponent<engine::OrbitCamera>() : nullptr;
    if (isOrbit) {
        if (orbit && !orbit->enabled()) orbit->SetEnabled(true);
        return;
    }
    if (orbit && orbit->enabled()) orbit->SetEnabled(false);
    GlideCamera();
}

// Eases position and rotation by the same share, so the camera arrives and finishes turning
// together. With a smoothTime of 5 and a frame of 0.1 seconds it covers half of the remaining way;
// a frame of 0.3 seconds gives 1.5, which the clamp cuts to 1, landing exactly on the target.
void garageScript::GlideCamera() {
    if (!mainCamera || !currentTarget) return;
    const float f = engine::Clamp01(smoothTime * engine().time().deltaTime);
    engine::Transform& camera = mainCamera->transform();
    const engine::Transform& target = currentTarget->transform();
    camera.SetPositionAndRotation(glm::mix(camera.position(), target.position(), f),
                                  engine::Nlerp(camera.rotation(), target.rotation(), f));
}

#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "game/foundation/GarageHub.h"
#include "game/foundation/PlayerMoney.h"
#include "game/garage/CarShop.h"
#include "game/garage/GarageOptions.h"
#include "game/garage/OwnedCars.h"
#include "game/garage/RaceChoice.h"
#include "game/tuning/BodyTuning.h"
#include "game/tuning/PerformanceTuning.h"
#include "game/tuning/PurchaseConfirmation.h"

namespace engine {
class GameObject;
class Image;
class InputField;
class Slider;
class Text;
class Toggle;
}  // namespace engine
class CarControl;
class GameConstants;

// The garage scene's controller, on the object "MainObject": the hub of the garage. It rebuilds
// the player's state from the store when the scene starts, opens the panel the previous scene
// asked for, moves between the panels, runs every panel fade and the garage camera, and keeps
// the player's money. The work of each room is a part of its own, which owns its panels and
// state: the car on show (OwnedCars), the car shop (CarShop), the performance upgrades
// (PerformanceTuning) and body options (BodyTuning) behind one purchase confirmation, the
// options and music (GarageOptions), and the race type and track (RaceChoice). The handlers the
// scene binds stay here and hand the work on; the fields the scene sets are views of the parts'
// own state.
//   garageScript.cpp       scene start, opening panel, player name, money, scene loads, and
//                          what the parts and the hub ask of each other
//   GarageNavigation.cpp   moving between the panels, a new game, the garage camera
class garageScript : public StoredMoneyHolder, public GarageHub {
  private:
    // The parts, first: the views below refer to their state.
    PurchaseConfirmation confirmation_{*this};
    OwnedCars cars_{*this, [this](CarControl& car) { OnCarShown(car); }};
    CarShop shop_{*this, confirmation_, [this](int carNumber) { ShowShopCarSpecs(carNumber); }};
    PerformanceTuning performance_{*this, confirmation_};
    BodyTuning body_{*this, confirmation_};
    GarageOptions options_{*this};
    RaceChoice race_{*this};

  public:
    // In-memory copies of stored values; every change is written through at once.
    int playerMoney = 0;
    int playerGold = 0;
    int menuIndex = 0;
    int& raceType = race_.raceType;
    int& trackIndex = race_.trackIndex;
    int& currentVehicleIndex = cars_.currentVehicleIndex;
    engine::Ref<engine::GameObject>& currentVehicle = cars_.currentVehicle;
    int& openedCarsCount = cars_.openedCarsCount;

    // Panels, set by the scene. Each carries a FadeGroup and only ever fades.
    engine::GameObject* playerNameMenu = nullptr;
    engine::GameObject* mainMenu = nullptr;
    engine::GameObject*& optionsMenu = options_.optionsMenu;
    engine::GameObject* raceTypeMenu = nullptr;
    engine::GameObject* garageMenu = nullptr;
    engine::GameObject* carSpecsMenu = nullptr;
    engine::GameObject*& selectTrack = race_.selectTrack;
    engine::GameObject*& carrierMenu = race_.carrierMenu;
    engine::GameObject* sureNewGame = nullptr;
    engine::GameObject*& carShopMenu = shop_.carShopMenu;
    // The tuning panels; the hub only hides them.
    engine::GameObject*& engineTuning = performance_.engineTuning;
    engine::GameObject*& brakesTuning = performance_.brakesTuning;
    engine::GameObject*& controlTuning = performance_.controlTuning;
    engine::GameObject*& bodyTuning = body_.bodyTuning;
    engine::GameObject*& PartsTuning = body_.PartsTuning;
    engine::GameObject*& generalTuning = performance_.generalTuning;  // the tuning menu

    // Objects, set by the scene.
    engine::Text* playerNameText = nullptr;
    engine::InputField* playerNameInput = nullptr;
    engine::Text* playerMoneyText = nullptr;
    engine::Text* playerGoldText = nullptr;
    // The garage camera; it carries an OrbitCamera for the player's drag.
    engine::GameObject* mainCamera = nullptr;
    // The pivot the camera glides to while it is not orbiting.
    engine::GameObject* currentTarget = nullptr;
    // Share of the remaining way the gliding camera closes per second.
    float smoothTime = 3.0f;
    bool isOrbit = true;
    engine::GameObject*& garage = shop_.garage;
    engine::GameObject*& carShop = shop_.carShop;
    engine::GameObject*& spawnPoint = cars_.spawnPoint;
    engine::GameObject*& garagePrev = cars_.garagePrev;
    engine::GameObject*& garageNext = cars_.garageNext;
    // The car shop: one camera pivot and one price per catalogue car, in catalogue order.
    std::vector<engine::GameObject*>& carCameraPivots = shop_.carCameraPivots;
    std::vector<int>& carPrices = shop_.carPrices;
    int& carShopCarIndex = shop_.carShopCarIndex;  // kept between visits
    engine::GameObject*& fadeEffect = shop_.fadeEffect;

    // Tuning prices: entry s - 1 is level s; levels 1..3 in money, level 4 (entry 3) in gold.
    std::vector<int>& engineTuninigPrices = performance_.engineTuninigPrices;
    std::vector<int>& brakesTuninigPrices = performance_.brakesTuninigPrices;
    std::vector<int>& controlTuninigPrices = performance_.controlTuninigPrices;
    // The name of each paint scheme, by the skin picture it puts on the car.
    std::unordered_map<std::string, std::string>& paintNames = body_.paintNames;
    // The body shop's prices: wheels, paint, panels and bumpers.
    ItemPrices& itemPrices = body_.itemPrices;
    // The body option on preview (not the fitted one).
    int& frontBumperIndex = body_.frontBumperIndex;
    int& rearBumperIndex = body_.rearBumperIndex;
    int& wheelIndex = body_.wheelIndex;
    int& bodyTextureIndex = body_.bodyTextureIndex;

    engine::GameObject* progressBar = nullptr;
    engine::Image* progressFill = nullptr;  // the filled picture inside progressBar
    float percent = 0.0f;
    std::shared_ptr<engine::AsyncOperation> async;
    GameConstants* constants = nullptr;

    // Options: one button per quality level and per steering scheme, in index order.
    std::vector<engine::GameObject*>& qualityButtons = options_.qualityButtons;
    std::vector<engine::GameObject*>& controllerButtons = options_.controllerButtons;
    engine::Ref<engine::GameObject>& musicPlayer = options_.musicPlayer;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    // Money paid into the store from outside the garage: the copy and its label follow at once.
    void OnStoredMoneyChanged(int money) override;

    void SetStartMenu();
    // Shows or hides a panel with the garage's opacity fade; a fade still running on the same
    // panel is stopped first, where it stands.
    void MoveMenu(engine::GameObject* menu, bool visible) override;
    // Stops every stepped routine of the garage: fades, loads, shop moves, the track picture.
    void StopAll() override { StopAllRoutines(); }
    // Shows the progress bar and loads the scene behind it.
    void LoadScene(const std::string& sceneName);

    // Moving between the panels.
    void OnPlayerNameOkClick();
    void OnSinglePlayerClick();
    void OnMultiplayerClick();
    void OnRaceTypeSelectClick(int index);
    void OnRaceTypeBackClick();
    void OnGarageBackClick();
    // Fades out the tuning panels and the garage panel.
    void CloseAllMenus();
    void OnOptionsClick();
    void OnOptionsBackClick();
    void OnNewGameClick();
    void OnNewGameNoClick();
    void NewGame();
    void OnExitClick();

    // The owned cars.
    void CheckOpenedCars() { cars_.CheckOpenedCars(); }
    void SpawnCar(int carIndex) { cars_.SpawnCar(carIndex); }
    void OnGarageChangeCarClick(int index) { cars_.OnGarageChangeCarClick(index); }

    // The car shop.
    void OnCarShopClick();
    void OnCarShopBackClick();
    // The room switches; each does its work in the frame it starts.
    engine::Routine OpenShop();
    engine::Routine ShopBack();
    void OnCarShopChangeCarClick(int index) { shop_.OnCarShopChangeCarClick(index); }
    void OnCarBuyClick() { shop_.OnCarBuyClick(); }
    void BuyCar() { shop_.BuyCar(); }

    // Purchases: each opens the confirmation for one item; its OK commits through BuyTuning.
    void TryBuyEngineTuning(int index);
    void TryBuyBrakesTuning(int index);
    void TryBuyControlTuning(int index);
    void TryBuyBumper(int index) { body_.TryBuyBumper(index); }  // 0 front, 1 rear
    void TryBuyWheels() { body_.TryBuyWheels(); }
    void TryBuyPaint() { body_.TryBuyPaint(); }
    void TryBuyParts(int index) { body_.TryBuyParts(index); }  // tuning type 7..10
    void BuyTuning(int tuningType, int tuningIndex);
    // The level buttons and prices of the engine, brakes and handling panels.
    void CheckTuning() { performance_.CheckTuning(); }

    // The tuning menu and the performance panels.
    void OnGeneralTuningClick();
    void OnGeneralTuningBackClick();
    void OnEngineTuningClick();
    void OnBrakeTuningClick();
    void OnControlTuningClick();

    // The body panel and the body parts panel.
    void OnBodyTuningClick();
    void OnBodyTuningBackClick();
    void OnPaintTuningClick() { body_.OnPaintTuningClick(); }
    void OnWheelsTuningClick() { body_.OnWheelsTuningClick(); }
    void OnFrontBumperTuningClick() { body_.OnFrontBumperTuningClick(); }
    void OnRearBumperTuningClick() { body_.OnRearBumperTuningClick(); }
    void OnBodyPartsClick();
    void OnBodyPartsBackClick();
    // Browse steps: -1 previous, +1 next, 0 show the current choice again.
    void ChangePaint(int index) { body_.ChangePaint(index); }
    void ChangeWheel(int index) { body_.ChangeWheel(index); }
    void ChangeFrontBumper(int index) { body_.ChangeFrontBumper(index); }
    void ChangeRearBumper(int index) { body_.ChangeRearBumper(index); }

    // Race type and tracks.
    void OnRaceClick();
    void OnSelectTrackChangeClick(int index) { race_.OnSelectTrackChangeClick(index); }
    void OnSelectTrackNextClick();
    void OnSelectTrackBackClick();
    // Back from the career screen to the garage panel.
    void OnCarrierBackClick();
    // Closes the track picture, swaps in the track at index, opens it again: 21 frames.
    engine::Routine ChangeTrackImage(int index) { return race_.ChangeTrackImage(index); }

    // The career.
    void SetCarrier();
    void NewCarrier();

    // Options.
    void SetOptions() { options_.SetOptions(); }
    void OnQualityClick(int index) { options_.OnQualityClick(index); }
    void OnControlsClick(int index) { options_.OnControlsClick(index); }
    void OnCameraFarChange(const engine::Slider& slider) { options_.OnCameraFarChange(slider); }
    void OnParticlesClick(const engine::Toggle& toggle) { options_.OnParticlesClick(toggle); }
    void OnPostProcessClick(const engine::Toggle& toggle) { options_.OnPostProcessClick(toggle); }
    void OnMusicChange(const engine::Slider& slider) { options_.OnMusicChange(slider); }

    // What the parts ask of the hub.
    engine::Engine& garageEngine() const override { return engine(); }
    GameConstants* catalogue() const override { return constants; }
    engine::RoutineId Run(engine::Routine routine) override;
    void SetViewpoint(const char* pivotName) override;
    void SetTarget(engine::GameObject* pivot) override { currentTarget = pivot; }
    engine::GameObject* shownCar() const override { return currentVehicle.get(); }
    int money() const override { return playerMoney; }
    int gold() const override { return playerGold; }
    void Spend(int amount, bool inGold) override;

  private:
    // A car put on show: the tuning panels follow it.
    void OnCarShown(CarControl& car);
    void ShowShopCarSpecs(int carNumber);
    // Opens the performance panel of one upgrade, its viewpoint and no other tuning panel.
    void ShowUpgrade(int tuningType);
    void RestoreStoredState();
    engine::Routine LoadSceneRoutine(std::string sceneName);
    void GlideCamera();

    engine::RoutineId loading_;
    // The last fade started on each panel.
    std::unordered_map<const engine::GameObject*, engine::RoutineId> fades_;
};

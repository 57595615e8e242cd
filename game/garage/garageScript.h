#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "game/foundation/PlayerMoney.h"
#include "game/garage/TuningPrices.h"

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
struct PurchaseWording;
struct track;

// The garage scene's controller, on the object "MainObject": rebuilds the player's state from
// the store when the scene starts, opens the panel the previous scene asked for, and owns every
// panel fade of the garage. Its work is split by concern over several source files:
//   garageScript.cpp   scene start, opening panel, player name, money labels, scene loads
//   GarageHub.cpp      moving between the panels, a new game, the garage camera
//   GarageCars.cpp     the owned cars and the car on show
//   GarageTracks.cpp   race type, the race button, track selection
//   GarageCareer.cpp   career progress loaded from and reset in the store
//   GarageOptions.cpp  the options panel
//   GarageShop.cpp     the car shop room and buying cars
//   GaragePurchases.cpp  the purchase confirmation, the tuning commit and the level buttons
//   GarageTuning.cpp   the tuning menu and the engine, brakes and handling panels
//   GarageBody.cpp     bumpers, wheels, paint and the body parts
class garageScript : public StoredMoneyHolder {
  public:
    // In-memory copies of stored values; every change is written through at once.
    int playerMoney = 0;
    int playerGold = 0;
    int menuIndex = 0;
    int raceType = 0;
    int trackIndex = 0;
    int currentVehicleIndex = 0;
    engine::Ref<engine::GameObject> currentVehicle;
    int openedCarsCount = 0;

    // Panels, set by the scene. Each carries a FadeGroup and only ever fades.
    engine::GameObject* playerNameMenu = nullptr;
    engine::GameObject* mainMenu = nullptr;
    engine::GameObject* optionsMenu = nullptr;
    engine::GameObject* raceTypeMenu = nullptr;
    engine::GameObject* garageMenu = nullptr;
    engine::GameObject* carSpecsMenu = nullptr;
    engine::GameObject* selectTrack = nullptr;
    engine::GameObject* carrierMenu = nullptr;
    engine::GameObject* sureNewGame = nullptr;
    engine::GameObject* carShopMenu = nullptr;
    // The tuning panels; the hub only hides them.
    engine::GameObject* engineTuning = nullptr;
    engine::GameObject* brakesTuning = nullptr;
    engine::GameObject* controlTuning = nullptr;
    engine::GameObject* bodyTuning = nullptr;
    engine::GameObject* PartsTuning = nullptr;
    engine::GameObject* generalTuning = nullptr;  // the tuning menu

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
    engine::GameObject* garage = nullptr;
    engine::GameObject* carShop = nullptr;
    engine::GameObject* spawnPoint = nullptr;
    engine::GameObject* garagePrev = nullptr;
    engine::GameObject* garageNext = nullptr;
    // The car shop: one camera pivot and one price per catalogue car, in catalogue order.
    std::vector<engine::GameObject*> carCameraPivots;
    std::vector<int> carPrices;
    int carShopCarIndex = 0;  // the car viewed in the shop; kept between visits
    // A full-screen overlay shown around the switch between the rooms.
    engine::GameObject* fadeEffect = nullptr;

    // Tuning prices: entry s - 1 is level s; levels 1..3 in money, level 4 (entry 3) in gold.
    std::vector<int> engineTuninigPrices;
    std::vector<int> brakesTuninigPrices;
    std::vector<int> controlTuninigPrices;
    // The body shop's prices: wheels, paint, panels and bumpers.
    ItemPrices itemPrices;
    // The name the body panel and the purchase question give each paint scheme, by the skin
    // picture it puts on the car; a skin without one is called "Paint".
    std::unordered_map<std::string, std::string> paintNames;
    // The body option on preview (not the fitted one).
    int frontBumperIndex = 0;
    int rearBumperIndex = 0;
    int wheelIndex = 0;
    int bodyTextureIndex = 0;

    engine::GameObject* progressBar = nullptr;
    engine::Image* progressFill = nullptr;  // the filled picture inside progressBar
    float percent = 0.0f;
    std::shared_ptr<engine::AsyncOperation> async;
    GameConstants* constants = nullptr;

    // Options: one button per quality level and per steering scheme, in index order.
    std::vector<engine::GameObject*> qualityButtons;
    std::vector<engine::GameObject*> controllerButtons;
    engine::Ref<engine::GameObject> musicPlayer;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    // Money paid into the store from outside the garage: the copy and its label follow at once.
    void OnStoredMoneyChanged(int money) override;

    void SetStartMenu();
    // Shows or hides a panel with the garage's opacity fade; a fade still running on the same
    // panel is stopped first, where it stands.
    void MoveMenu(engine::GameObject* menu, bool visible);
    // Stops every stepped routine of the garage: fades, loads, shop moves, the track picture.
    void StopAll() { StopAllRoutines(); }
    // Shows the progress bar and loads the scene behind it.
    void LoadScene(const std::string& sceneName);

    // Moving between the panels.
    void OnPlayerNameOkClick();
    void OnSinglePlayerClick();
    void OnMultiplayerClick();
    void OnRaceTypeSelectClick(int index);
    void OnRaceTypeBackClick();
    void OnGarageBackClick();
    void CloseAllMenus();
    void OnOptionsClick();
    void OnOptionsBackClick();
    void OnNewGameClick();
    void OnNewGameNoClick();
    void NewGame();
    void OnExitClick();

    // The owned cars.
    void CheckOpenedCars();
    void SpawnCar(int carIndex);
    void OnGarageChangeCarClick(int index);

    // The car shop.
    void OnCarShopClick();
    void OnCarShopBackClick();
    // The room switches; each does its work in the frame it starts.
    engine::Routine OpenShop();
    engine::Routine ShopBack();
    void OnCarShopChangeCarClick(int index);
    void OnCarBuyClick();
    void BuyCar();

    // Purchases: each opens the confirmation for one item; its OK commits through BuyTuning.
    void TryBuyEngineTuning(int index);
    void TryBuyBrakesTuning(int index);
    void TryBuyControlTuning(int index);
    void TryBuyBumper(int index);  // 0 front, 1 rear
    void TryBuyWheels();
    void TryBuyPaint();
    void TryBuyParts(int index);  // tuning type 7..10
    void BuyTuning(int tuningType, int tuningIndex);
    // The level buttons and prices of the engine, brakes and handling panels.
    void CheckTuning();

    // The tuning menu and the performance panels.
    void OnGeneralTuningClick();
    void OnGeneralTuningBackClick();
    void OnEngineTuningClick();
    void OnBrakeTuningClick();
    void OnControlTuningClick();

    // The body panel and the body parts panel.
    void OnBodyTuningClick();
    void OnBodyTuningBackClick();
    void OnPaintTuningClick();
    void OnWheelsTuningClick();
    void OnFrontBumperTuningClick();
    void OnRearBumperTuningClick();
    void OnBodyPartsClick();
    void OnBodyPartsBackClick();
    // Browse steps: -1 previous, +1 next, 0 show the current choice again.
    void ChangePaint(int index);
    void ChangeWheel(int index);
    void ChangeFrontBumper(int index);
    void ChangeRearBumper(int index);

    // Race type and tracks.
    void OnRaceClick();
    void OnSelectTrackChangeClick(int index);
    void OnSelectTrackNextClick();
    void OnSelectTrackBackClick();
    // Back from the career screen to the garage panel.
    void OnCarrierBackClick();
    // Closes the track picture, swaps in the track at index, opens it again: 21 frames.
    engine::Routine ChangeTrackImage(int index);

    // The career.
    void SetCarrier();
    void NewCarrier();

    // Options.
    void SetOptions();
    void OnQualityClick(int index);
    void OnControlsClick(int index);
    void OnCameraFarChange(const engine::Slider& slider);
    void OnParticlesClick(const engine::Toggle& toggle);
    void OnPostProcessClick(const engine::Toggle& toggle);
    void OnMusicChange(const engine::Slider& slider);

  private:
    int CatalogueCarCount() const;
    // The shop's price of the car it shows; -1 when the price list has no entry for it.
    int ShopPrice() const;
    CarControl* ShownCar() const;
    // The purchase confirmation for item at price: the notice when the player cannot pay it,
    // otherwise the yes/no question whose yes runs commit. Both name the item and its price.
    void OpenPurchase(const std::string& item, const Price& price, std::function<void()> commit);
    void ShowWording(engine::GameObject* dialog, const PurchaseWording& wording);
    // What a purchase of that type and index buys, as the dialogs name it.
    std::string ItemName(int tuningType, int tuningIndex) const;
    // The paint scheme skin of the car on show is called by.
    std::string PaintName(int skin) const;
    const std::vector<int>& LevelPrices(int tuningType) const;
    void TryBuyLevel(int tuningType, int level);
    void Charge(const Price& price);
    // The child "Panel" of the body panel and of the body parts panel.
    engine::GameObject* BodyPanel() const;
    engine::GameObject* PartsPanel() const;
    void ShowBodyOptionOwned();
    // The body panel's price, or "OWNED" with a tick in place of the currency icon.
    void ShowBodyPrice(const std::string& price, bool owned);
    // Shows the body panel's price, description and currency icon in one style.
    void ShowBodyLabels(const std::string& price, const std::string& description, bool gold);
    // The body panel's modes: paint and wheels browse with change, bumpers as well.
    void EnterBodyMode(const char* pivot, void (garageScript::*change)(int));
    // Binds the body panel's buy button to tryBuy; shows "OWNED" instead when the option on
    // preview is the one fitted.
    void OfferBodyOption(void (garageScript::*tryBuy)(), bool fitted);
    void ChangeBumper(int& variant, int step, bool front);
    void TryBuyFrontBumper();
    void TryBuyRearBumper();
    // Rebuilds the car on show from the store, dropping every preview.
    void ReassembleShownCar();
    void SetViewpoint(const char* pivotName);
    void RestoreStoredState();
    void SetText(const char* objectName, const std::string& text);
    engine::Routine LoadSceneRoutine(std::string sceneName);
    // Sets currentTarget to the scene's "PaintPivot".
    void TargetPaintPivot();
    void GlideCamera();
    void ShowTrack(engine::GameObject& picture, int index);
    void SetTrackPictureHeight(engine::GameObject& picture, float height);
    void SetMusicVolume(float volume);

    engine::RoutineId loading_;
    // The last fade started on each panel.
    std::unordered_map<const engine::GameObject*, engine::RoutineId> fades_;
};

// The next open entry (a track or a car) from `from` in the direction of step (-1 or +1),
// wrapping round the list: the search ends after one round. `from` stays the choice when no
// other entry is open, when the list is empty or when step is 0.
template <class Entry>
int NextOpenEntry(const std::vector<Entry>& entries, int from, int step) {
    const int count = static_cast<int>(entries.size());
    if (count == 0 || step == 0) return from;
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        index += step;
        if (index < 0) index = count - 1;
        if (index > count - 1) index = 0;
        if (entries[static_cast<size_t>(index)].isOpen) return index;
    }
    return from;
}

// The name of the body parts panel's button for tuning type 7..10; "" for any other type.
const char* BodyPartButton(int tuningType);

// The next open track from `from` in the direction of step (-1 or +1), wrapping round the list:
// the search ends after one round. `from` stays the choice when no track is open, when the list
// is empty or when step is 0.
int NextOpenTrack(const std::vector<track>& tracks, int from, int step);

// The colour a track's mode is shown in: RACE orange, DERBY red, BATTLE ROYAL violet.
engine::Color TrackModeColor(const track& t);

// Two-state highlight of a row of option buttons: the chosen one white, the others grey.
void HighlightButton(const std::vector<engine::GameObject*>& buttons, int chosen);

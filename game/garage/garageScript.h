#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine
class GameConstants;

// The garage scene's controller, on the object "MainObject": rebuilds the player's state from
// the store when the scene starts, opens the panel the previous scene asked for, and owns every
// panel fade of the garage. Its work is split by concern over several source files:
//   garageScript.cpp  scene start, opening panel, player name, money labels, scene loads
//   GarageCars.cpp    the owned cars and the car on show
class garageScript : public engine::Component {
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

    // Panels and objects, set by the scene.
    engine::GameObject* playerNameMenu = nullptr;
    engine::GameObject* mainMenu = nullptr;
    engine::GameObject* garageMenu = nullptr;
    engine::GameObject* carSpecsMenu = nullptr;
    engine::Text* playerNameText = nullptr;
    engine::InputField* playerNameInput = nullptr;
    engine::Text* playerMoneyText = nullptr;
    engine::Text* playerGoldText = nullptr;
    engine::GameObject* mainCamera = nullptr;
    engine::GameObject* currentTarget = nullptr;
    float smoothTime = 3.0f;
    bool isOrbit = true;
    engine::GameObject* garage = nullptr;
    engine::GameObject* carShop = nullptr;
    engine::GameObject* spawnPoint = nullptr;
    engine::GameObject* garagePrev = nullptr;
    engine::GameObject* garageNext = nullptr;
    engine::GameObject* progressBar = nullptr;
    float percent = 0.0f;
    std::shared_ptr<engine::AsyncOperation> async;
    GameConstants* constants = nullptr;

    void Start() override;
    void FixedUpdate() override;

    void SetStartMenu();
    // Shows or hides a panel with the garage's opacity fade.
    void MoveMenu(engine::GameObject* menu, bool visible);
    // Stops every stepped routine of the garage: fades, loads, shop moves.
    void StopAll() { StopAllRoutines(); }
    // Shows the progress bar and loads the scene behind it.
    void LoadScene(const std::string& sceneName);

    void OnPlayerNameOkClick();
    void OnExitClick();

    void CheckOpenedCars();
    void SpawnCar(int carIndex);

private:
    void RestoreStoredState();
    void SetText(const char* objectName, const std::string& text);
};

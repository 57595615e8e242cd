#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/Client.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine
class GameConstants;
class PanelMover;

// The empty marker on the player row template.
class PlayerListItem : public engine::Component {};

// The room screen: the room's players with their ready state, refreshed every second; the map
// with its mode and, for the master, its arrows; the player's car as a picture and on a stage;
// the ready toggle of ordinary players; and for the master a kick on every other row and the
// race button that starts the race for everyone. Keeps the local "PLAYER_READY" and the room's
// map properties up to date. Sits on the object the player rows are placed under.
//
// Every car path skips cars the player does not own; with none owned the screen says a car
// must be bought first and the ready and race buttons cannot be used.
class PlayerListDisplay : public engine::Component {
  public:
    // The template copied for each player row: the row's first text is the nickname, and it
    // has "KickButton", "isReady" (its image is the state mark) and "isReadyText".
    std::string playerItemTemplate;
    engine::GameObject* raceButton = nullptr;
    engine::GameObject* readyButton = nullptr;
    engine::GameObject* kickMenu = nullptr;  // with the button "ButtonOK"
    engine::GameObject* trackNextButton = nullptr;
    engine::GameObject* trackPrevButton = nullptr;
    std::vector<engine::Ref<engine::GameObject>> players;
    bool isReady = false;
    // Only its length counts: the cars the stage browses.
    std::vector<std::string> openedCars;
    engine::GameObject* createdRoom = nullptr;
    engine::GameObject* selectCarMenu = nullptr;
    engine::GameObject* garage = nullptr;  // the stage the chosen car stands on
    int currentVehicleIndex = 0;
    engine::Ref<engine::GameObject> currentVehicle;
    engine::GameObject* spawnPoint = nullptr;
    engine::Image* trackImage = nullptr;
    int trackIndex = 0;
    engine::Image* carImage = nullptr;
    const GameConstants* constants = nullptr;

    // Besides: the names under the pictures, the note shown while no car is owned, the kick
    // question, how many are in the room, and the panel fades.
    engine::Text* trackNameText = nullptr;
    engine::Text* carNameText = nullptr;
    engine::GameObject* noCarNote = nullptr;
    engine::Text* kickText = nullptr;
    engine::Text* playerCountText = nullptr;  // "PLAYERS 2/5"
    PanelMover* panels = nullptr;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void CheckIsMaster();
    void SetButtonColor();
    void SetMapImage();

    void OnChangeMapClick(int index);
    void OnReadyButtonClick();
    void OnRaceButtonClick();
    // Answers the remote call "StartRace".
    void StartRace(const std::string& trackName);
    void OnRoomChangeCarClick(int index);
    void OnSelectCarClick();
    void OnChangeCarClick(int index);
    void SpawnCar(int carIndex);
    void OnSelectCarOKClick();
    void TryKickPlayer(const engine::net::NetPlayer& kickPlayer);
    void KickPLayer(const engine::net::NetPlayer& kickPlayer);
    void OnKickCancelClick();
    void OnBackButtonClick();

    // Whether the player owns a car to race in.
    bool HasCar() const;

  private:
    engine::net::Client* client_ = nullptr;  // the run's connection, or null
    void SetUp();
    engine::Routine GetPlayers();
    void BuildRow(const engine::net::NetPlayer& player, bool localIsMaster, bool& allReady);
    void ShowTrack(int index);
    void ShowCar(int index);
    std::vector<bool> OwnedCars(size_t count) const;
    void SetLocalReady(int value);

    engine::RoutineId refresh_;
    bool hasStarted_ = false;
    int callHandle_ = 0;
};

/*
 * Runs the room screen: player rows, ready and race buttons, track and car choice, kicking and the
 * start of the race. What the players share travels as room and player properties; clicks write
 * them, and GetPlayers reads them again about once a second to rebuild the rows and buttons. The
 * race button sends a remote call to everyone, and each receiver loads the track in StartRace.
 * Awake has to run before SetUp, because it fetches the client_ that the other methods use. The
 * track and car choices are also kept in the saved preferences, from which SetUp restores them.
 */
#include "game/lobby/PlayerListDisplay.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/PanelMover.h"
#include "game/lobby/RoomScreenRules.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/vehicle/CarControl.h"

using engine::net::Table;
using engine::net::Value;

namespace {

// Gives null when the row has no such child. The callers test for that, so a template may lack the
// part.
engine::GameObject* Child(engine::GameObject& row, std::string_view name) {
    engine::Transform* found = row.transform().FindInChildren(name);
    return found ? &found->gameObject() : nullptr;
}

}  // namespace

void PlayerListDisplay::Awake() {
    client_ = LobbyService::Client(engine());
    engine::net::Client* client = client_;
    if (!client) return;
    // Also while the room panel is away (the car stage): the race still starts.
    callHandle_ = client->AddRemoteCallHandler(
        RoomVocabulary::kStartRace,
        [this](const engine::net::List& args, const engine::net::RemoteCallInfo&) {
            // A call without a track name as its first argument starts nothing.
            if (args.empty()) return;
            if (const std::string* trackName = args[0].Get<std::string>()) StartRace(*trackName);
        });
}

void PlayerListDisplay::OnDestroy() {
    if (engine::net::Client* client = client_) {
        // The handler captured this component, so it must not outlive it.
        client->RemoveRemoteCallHandler(callHandle_);
    }
}

void PlayerListDisplay::OnEnable() {
    engine::Log::Info("Enabled");
    // The first time, Start sets the screen up; every later time, coming back does.
    if (hasStarted_) SetUp();
}

void PlayerListDisplay::Start() {
    hasStarted_ = true;
    SetUp();
}

// Brings the screen back to the saved track and car each time it is shown. The two indexes are
// read first, because the pictures and the room properties below are taken from them.
void PlayerListDisplay::SetUp() {
    const SavedProgress saved = SavedProgress::Of(engine());
    const int cars = constants ? static_cast<int>(constants->vehicles.size()) : 0;
    const int tracks = constants ? static_cast<int>(constants->tracks.size()) : 0;
    // With an empty list the index stays 0, which ShowCar and ShowTrack then turn away because 0
    // is not below a size of 0.
    currentVehicleIndex = cars > 0 ? saved.ReadIndex(PrefKeys::carIndex, cars) : 0;
    trackIndex = tracks > 0 ? saved.ReadIndex(PrefKeys::trackIndex, tracks) : 0;
    ShowTrack(trackIndex);
    ShowCar(currentVehicleIndex);

    // One refresh at a time, however often the screen comes back.
    StopRoutine(refresh_);
    refresh_ = StartRoutine(GetPlayers());
    engine::Log::Info("GetPlayersStarted");
    CheckIsMaster();
    SetButtonColor();
    SetLocalReady(RoomVocabulary::kWaiting);

    engine::net::Client* client = client_;
    // Also keeps an empty track list from being read: trackIndex is then 0, and 0 < 0 fails.
    if (client && trackIndex < tracks) {
        client->SetRoomProperties(
            Table{{RoomVocabulary::kMapName, Value(constants->tracks[trackIndex].name)}});
        client->SetRoomProperties(Table{{RoomVocabulary::kMapIndex, Value(trackIndex)}});
    }
    const bool master = client && client->IsMasterClient();
    if (trackNextButton) trackNextButton->SetActive(master);
    if (trackPrevButton) trackPrevButton->SetActive(master);
    if (noCarNote) noCarNote->SetActive(!HasCar());
}

// Rebuilds every row from scratch on each pass, so joins, departures and changed states need no
// handling of their own. It ends by itself outside a room; the next SetUp starts a new one.
engine::Routine PlayerListDisplay::GetPlayers() {
    engine::net::Client* client = client_;
    if (!client || !client->IsInRoom()) co_return;
    while (true) {
        // Checked again after each pause, since the room can be left in the meantime.
        if (!client->IsInRoom()) co_return;
        for (const engine::Ref<engine::GameObject>& row : players) {
            if (row) engine().Destroy(row.get());
        }
        players.clear();
        engine::Log::Info("Players list updated");
        // Starts afresh on each pass and goes by reference through every BuildRow to RowStateOf,
        // so the race button below is judged on all rows together.
        bool allReady = true;
        const bool localIsMaster = client->IsMasterClient();
        for (const engine::net::NetPlayer& player : client->PlayerList()) {
            BuildRow(player, localIsMaster, allReady);
        }
        if (auto* race = raceButton ? raceButton->GetComponent<engine::Button>() : nullptr) {
            // Sets only whether the button can be pressed; whether it is seen at all depends on
            // the master role, in CheckIsMaster and Update.
            race->interactable = allReady && HasCar();
        }
        if (playerCountText) {
            const engine::net::RoomInfo* room = client->CurrentRoom();
            // Counts the rows just built: three rows in a room for six read "PLAYERS 3/6". Without
            // room data the maximum reads 0.
            playerCountText->text = "PLAYERS " + std::to_string(players.size()) + "/" +
                                    std::to_string(room ? room->maxPlayers : 0);
        }
        CheckIsMaster();
        SetButtonColor();
        SetMapImage();
        co_await engine::Seconds{1.0};
    }
}

// Adds one row under this object and fills it from the player's properties. A part missing from
// the template is skipped and the rest of the row is still filled.
void PlayerListDisplay::BuildRow(const engine::net::NetPlayer& player, bool localIsMaster,
                                 bool& allReady) {
    engine::GameObject* row = engine().Instantiate(playerItemTemplate, engine::Vector3(0.0f),
                                                   engine::IdentityRotation(), &transform());
    if (!row) return;
    row->transform().SetLocalPosition(engine::Vector3(0.0f));
    // Named after its player, so a script finds "PlayerListDisplay/<nickname>/isReadyText".
    row->SetName(player.nickname);
    players.emplace_back(row);
    if (auto* name = row->GetComponentInChildren<engine::Text>(true)) name->text = player.nickname;
    engine::GameObject* kickObject = Child(*row, "KickButton");
    if (auto* kick = kickObject ? kickObject->GetComponent<engine::Button>() : nullptr) {
        // The player is captured as a copy, because the click comes after this pass over the
        // player list has ended, when the reference may no longer be valid.
        kick->onClick.AddListener([this, player] { TryKickPlayer(player); });
    }
    const RoomScreenRules::RowState state = RoomScreenRules::RowStateOf(
        RoomScreenRules::ReadyValueOf(player.properties), player.isMaster, localIsMaster, allReady);
    // The Template look leaves the label and mark as the template has them; any other look colours
    // both alike.
    if (state.look != RoomScreenRules::RowLook::Template) {
        if (engine::GameObject* label = Child(*row, "isReadyText")) {
            if (auto* text = label->GetComponent<engine::Text>()) {
                text->text = RoomScreenRules::LookText(state.look);
                text->color = RoomScreenRules::LookColor(state.look);
            }
        }
        if (engine::GameObject* mark = Child(*row, "isReady")) {
            if (auto* image = mark->GetComponentInChildren<engine::Image>(true)) {
                image->color = RoomScreenRules::LookColor(state.look);
            }
        }
    }
    if (state.hideKick && kickObject) kickObject->SetActive(false);
}

// Shows one of the two buttons: race for the master, ready for everyone else. Without a client the
// player counts as not being master.
void PlayerListDisplay::CheckIsMaster() {
    engine::net::Client* client = client_;
    const bool master = client && client->IsMasterClient();
    if (raceButton) raceButton->SetActive(master);
    if (readyButton) {
        readyButton->SetActive(!master);
        if (auto* ready = readyButton->GetComponent<engine::Button>()) {
            // A player without an owned car can't press ready, just as a master without one can't
            // press race.
            ready->interactable = HasCar();
        }
    }
    // The master has no ready button to press, so the flag is set here. A player who becomes
    // master later gets it at the next refresh.
    if (master) isReady = true;
}

void PlayerListDisplay::SetButtonColor() {
    auto* image = readyButton ? readyButton->GetComponent<engine::Image>() : nullptr;
    if (image) image->color = RoomScreenRules::ReadyButtonColor(isReady);
}

// The master keeps the track picked with the arrows on this device; the others follow the room's
// kMapIndex and have the arrows hidden.
void PlayerListDisplay::SetMapImage() {
    engine::net::Client* client = client_;
    const bool master = client && client->IsMasterClient();
    if (master) {
        if (trackNextButton) trackNextButton->SetActive(true);
        if (trackPrevButton) trackPrevButton->SetActive(true);
        return;
    }
    const engine::net::RoomInfo* room = client ? client->CurrentRoom() : nullptr;
    if (room && constants) {
        auto it = room->properties.find(RoomVocabulary::kMapIndex);
        // A property that is absent, of another type or outside this device's list leaves the
        // shown track alone. With 5 tracks, 0 to 4 are accepted.
        const int32_t* index = it != room->properties.end() ? it->second.Get<int32_t>() : nullptr;
        // The mode and name follow the picture, so they never tell of another map.
        if (index && *index >= 0 && *index < static_cast<int32_t>(constants->tracks.size())) {
            ShowTrack(*index);
        }
    }
    if (trackNextButton) trackNextButton->SetActive(false);
    if (trackPrevButton) trackPrevButton->SetActive(false);
}

// Runs each frame so that a change of master swaps the buttons at once and not only at the next
// refresh.
void PlayerListDisplay::Update() {
    engine::net::Client* client = client_;
    const bool master = client && client->IsMasterClient();
    if (raceButton) raceButton->SetActive(master);
    if (readyButton) readyButton->SetActive(!master);
}

// An index outside the list changes nothing at all, so picture, mode and name keep describing the
// same track.
void PlayerListDisplay::ShowTrack(int index) {
    if (!constants || index < 0 || index >= static_cast<int>(constants->tracks.size())) return;
    const track& shown = constants->tracks[static_cast<size_t>(index)];
    if (trackImage) trackImage->sprite = shown.image;
    if (engine::GameObject* type = engine().Find("TrackTypeText")) {
        if (auto* text = type->GetComponent<engine::Text>()) text->text = TrackModeText(shown);
    }
    if (trackNameText) trackNameText->text = shown.name;
}

void PlayerListDisplay::ShowCar(int index) {
    if (!constants || index < 0 || index >= static_cast<int>(constants->vehicles.size())) return;
    const vehicle& shown = constants->vehicles[static_cast<size_t>(index)];
    if (carImage) carImage->sprite = shown.image;
    if (carNameText) carNameText->text = shown.name;
}

// Here index is the step handed to WrapStep, not a track number. The result has to lie inside the
// list, since it indexes tracks directly below. It is saved for OnRaceButtonClick and put into the
// room properties, where the other players' SetMapImage finds it.
void PlayerListDisplay::OnChangeMapClick(int index) {
    if (!constants || constants->tracks.empty()) return;
    trackIndex =
        RoomScreenRules::WrapStep(trackIndex, index, static_cast<int>(constants->tracks.size()));
    ShowTrack(trackIndex);
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::trackIndex, trackIndex);
    if (engine::net::Client* client = client_) {
        client->SetRoomProperties(
            Table{{RoomVocabulary::kMapName, Value(constants->tracks[trackIndex].name)}});
        client->SetRoomProperties(Table{{RoomVocabulary::kMapIndex, Value(trackIndex)}});
    }
}

void PlayerListDisplay::SetLocalReady(int value) {
    if (engine::net::Client* client = client_) {
        client->SetLocalPlayerProperties(
            Table{{RoomVocabulary::kPlayerReady, Value(static_cast<int32_t>(value))}});
    }
}

void PlayerListDisplay::OnReadyButtonClick() {
    // The flag flips first, because both the value sent and the button's colour are taken from it.
    isReady = !isReady;
    SetLocalReady(isReady ? RoomVocabulary::kReady : RoomVocabulary::kWaiting);
    SetButtonColor();
}

// Only announces the race. The sender loads the track in StartRace as well, when its own call
// reaches it, so all devices go by the same track name.
void PlayerListDisplay::OnRaceButtonClick() {
    engine::net::Client* client = client_;
    if (client) client->SetRoomProperties(Table{{RoomVocabulary::kRaceStarted, Value(true)}});
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    store.SetInt(PrefKeys::isMultiplayer, 1);
    // Uses the saved index, which OnChangeMapClick writes at each step.
    const std::string trackName = SceneNames::Track(store.GetInt(PrefKeys::trackIndex));
    if (client) {
        client->RemoteCall(RoomVocabulary::kStartRace, engine::net::CallTarget::All,
                           {Value(trackName)}, RoomVocabulary::kRoomScreenId);
    }
}

// Runs on each device the call reaches. The racing state is set before the load is asked for,
// while this screen still stands.
void PlayerListDisplay::StartRace(const std::string& trackName) {
    SetLocalReady(RoomVocabulary::kRacing);
    if (engine::net::Client* client = client_) client->LoadLevel(trackName);
}

// Gives exactly count entries, and those beyond the constants list stay false: a count of 4 with 3
// vehicles leaves the last one unowned. The room screen passes the number of vehicles, the car
// stage the size of openedCars.
std::vector<bool> PlayerListDisplay::OwnedCars(size_t count) const {
    std::vector<bool> owned(count, false);
    if (!constants) return owned;
    for (size_t i = 0; i < count && i < constants->vehicles.size(); ++i) {
        owned[i] = constants->vehicles[i].isOpen;
    }
    return owned;
}

bool PlayerListDisplay::HasCar() const {
    return constants && RoomScreenRules::AnyOwned(OwnedCars(constants->vehicles.size()));
}

// Steps through the owned cars on the room screen, with index as the step. The choice is saved at
// once, whereas on the car stage it waits for OnSelectCarOKClick.
void PlayerListDisplay::OnRoomChangeCarClick(int index) {
    if (!constants) return;
    const auto next = RoomScreenRules::StepToOwned(currentVehicleIndex, index,
                                                   OwnedCars(constants->vehicles.size()));
    // No value means there is no car to step to, and the present choice stays.
    if (!next) return;
    currentVehicleIndex = *next;
    ShowCar(currentVehicleIndex);
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::carIndex, currentVehicleIndex);
}

void PlayerListDisplay::OnSelectCarClick() {
    if (panels) {
        panels->Move(selectCarMenu, true);
        panels->Move(createdRoom, false);
    }
    if (garage) garage->SetActive(true);
    // The stage opens with the chosen car on it, so there is something to look at.
    const std::vector<bool> owned = OwnedCars(openedCars.size());
    // The index was chosen against the constants list, whose length may differ from that of
    // openedCars, so both ends are checked before it is used here.
    const bool shownCarOwned = currentVehicleIndex >= 0 &&
                               currentVehicleIndex < static_cast<int>(owned.size()) &&
                               owned[static_cast<size_t>(currentVehicleIndex)];
    if (!currentVehicle && shownCarOwned) SpawnCar(currentVehicleIndex);
}

void PlayerListDisplay::OnChangeCarClick(int index) {
    const auto next =
        RoomScreenRules::StepToOwned(currentVehicleIndex, index, OwnedCars(openedCars.size()));
    if (!next) return;
    currentVehicleIndex = *next;
    // currentVehicle is the hold on the car on the stage, so that car is destroyed before SpawnCar
    // overwrites it; otherwise it would be left standing there.
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    currentVehicle.reset();
    SpawnCar(currentVehicleIndex);
}

// Templates are numbered from 1 and cars from 0, so carIndex 0 asks for CarTemplate(1). Without a
// spawn point the car stands at the origin, unrotated.
void PlayerListDisplay::SpawnCar(int carIndex) {
    const engine::Transform* at = spawnPoint ? &spawnPoint->transform() : nullptr;
    currentVehicle = engine().Instantiate(PrefKeys::CarTemplate(carIndex + 1),
                                          at ? at->position() : engine::Vector3(0.0f),
                                          at ? at->rotation() : engine::IdentityRotation());
    if (auto* car = currentVehicle ? currentVehicle->GetComponent<CarControl>() : nullptr) {
        car->SetBumpers();
    }
    ShowCar(carIndex);
}

// Saves the car chosen on the stage, then undoes what OnSelectCarClick set up: the panels swap
// back, the garage goes off and the car is removed.
void PlayerListDisplay::OnSelectCarOKClick() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::carIndex, currentVehicleIndex);
    if (panels) {
        panels->Move(selectCarMenu, false);
        panels->Move(createdRoom, true);
    }
    if (garage) garage->SetActive(false);
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    // Must end up null, because OnSelectCarClick spawns a car only when none is held.
    currentVehicle.reset();
    ShowCar(currentVehicleIndex);
}

void PlayerListDisplay::TryKickPlayer(const engine::net::NetPlayer& kickPlayer) {
    if (panels) panels->Move(kickMenu, true);
    if (kickText) kickText->text = "Remove " + kickPlayer.nickname + " from the room?";
    engine::GameObject* okObject = kickMenu ? Child(*kickMenu, "ButtonOK") : nullptr;
    if (auto* ok = okObject ? okObject->GetComponent<engine::Button>() : nullptr) {
        // The one dialog serves every row. Without this, OK would also remove the players asked
        // about earlier.
        ok->onClick.RemoveAllListeners();
        ok->onClick.AddListener([this, kickPlayer] { KickPLayer(kickPlayer); });
    }
}

void PlayerListDisplay::KickPLayer(const engine::net::NetPlayer& kickPlayer) {
    engine::net::Client* client = client_;
    // The master role can pass on while the dialog is open, so it is tested at the click as well.
    if (!client || !client->IsMasterClient()) return;
    client->CloseConnection(kickPlayer.number);
    if (panels) panels->Move(kickMenu, false);
}

void PlayerListDisplay::OnKickCancelClick() {
    if (panels) panels->Move(kickMenu, false);
}

// Leaves the room before asking for the lobby. The refresh needs no stopping: GetPlayers ends once
// it finds the client outside a room.
void PlayerListDisplay::OnBackButtonClick() {
    engine::net::Client* client = client_;
    if (!client) return;
    client->LeaveRoom();
    client->JoinLobby();
}

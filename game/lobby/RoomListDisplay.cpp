/*
 * Turns room updates from the service into rows on the lobby screen. Each update destroys the old
 * rows, merges its entries into the cache and builds rows again from the whole cache, so a row
 * carries nothing over from one update to the next. Joining the lobby only marks the cache; the
 * update that follows does the replacing. Awake registers a listener and a remote call handler
 * with the client, and OnDestroy withdraws both.
 */
#include "game/lobby/RoomListDisplay.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/lobby/LobbyFunction.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/PlayerGameNetwork.h"
#include "game/lobby/RoomVocabulary.h"

namespace {

const engine::Color kWaitingColour = engine::Color::FromHex(0x5FD17A);
const engine::Color kRacingColour = engine::Color::FromHex(0xFF8A00);

// Null when the row has no such child; callers then skip that part, so a template may leave it
// out.
engine::GameObject* Child(engine::GameObject& row, std::string_view name) {
    engine::Transform* found = row.transform().FindInChildren(name);
    return found ? &found->gameObject() : nullptr;
}

engine::Text* ChildText(engine::GameObject& row, std::string_view name) {
    engine::GameObject* child = Child(row, name);
    return child ? child->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

// The label is optional: the name is kept even when there is nothing to show it on.
void RoomList::SetRoomNameText(const std::string& text) {
    RoomName = text;
    if (_roomNameText) _roomNameText->text = text;
}

void RoomListDisplay::Awake() {
    // At scene start, whichever face the lobby then shows.
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::menuIndex, 0);
    engine::net::Client* client = LobbyService::Client(engine());
    if (!client) return;
    // Both registrations lead back to this component, the handler through its captured pointer, so
    // they must be withdrawn before the component is gone.
    client->AddListener(this);
    callHandle_ = client->AddRemoteCallHandler(
        RoomVocabulary::kRemoveOldRooms,
        [this](const engine::net::List&, const engine::net::RemoteCallInfo&) { RemoveOldRooms(); });
}

void RoomListDisplay::OnDestroy() {
    engine::net::Client* client = LobbyService::Client(engine());
    if (!client) return;
    client->RemoveListener(this);
    client->RemoveRemoteCallHandler(callHandle_);
}

void RoomListDisplay::OnRoomListUpdate(const std::vector<engine::net::RoomEntry>& rooms) {
    SetRoomList(rooms);
}

void RoomListDisplay::OnJoinedLobby() {
    // The whole list follows the join: it replaces what was cached while away.
    cachedRoomList.ExpectFullList();
}

void RoomListDisplay::SetRoomList(const std::vector<engine::net::RoomEntry>& rooms) {
    // The old rows go first, because the rebuild below makes a row for unchanged rooms too. A
    // reference that is already empty is skipped.
    for (const engine::Ref<engine::GameObject>& row : CacheRoomList) {
        if (row) engine().Destroy(row.get());
    }
    CacheRoomList.clear();
    UpdateCachedRoomList(rooms);
    InstanceRoomList();
}

void RoomListDisplay::UpdateCachedRoomList(const std::vector<engine::net::RoomEntry>& roomList) {
    cachedRoomList.Update(roomList);
}

// Adds rows in name order and removes none itself, so calling it without the clearing in
// SetRoomList would show rooms twice.
void RoomListDisplay::InstanceRoomList() {
    for (const auto& [name, room] : cachedRoomList.rooms()) {
        engine::GameObject* row = engine().Instantiate(roomTemplate, engine::Vector3(0.0f),
                                                       engine::IdentityRotation(), &transform());
        // The other rooms use the same template, so once it yields no object the loop ends.
        if (!row) return;
        row->transform().SetLocalPosition(engine::Vector3(0.0f));
        // Named after its room, so a script finds "RoomContent/<room>/ButtonConnect".
        row->SetName(room.name);
        if (engine::Text* label = ChildText(*row, "RoomName")) label->text = room.name;
        if (engine::Text* label = ChildText(*row, "PlayersCount")) {
            label->text = RoomRow::PlayersCount(room);
        }
        CacheRoomList.emplace_back(row);

        // Status and connect button are set up only for a room that publishes this property;
        // without it they stay as the template has them, with no click action added.
        auto racing = room.properties.find(RoomVocabulary::kRaceStarted);
        if (racing != room.properties.end()) {
            engine::Log::Info("Try get properties");
            // Get gives a pointer, null when the value is not a bool, so anything but a true bool
            // reads as waiting.
            const bool started = racing->second.Get<bool>() && *racing->second.Get<bool>();
            if (engine::Text* status = ChildText(*row, "Status")) {
                status->text = RoomRow::StatusText(started);
                status->color = started ? kRacingColour : kWaitingColour;
            }
            engine::GameObject* connectObject = Child(*row, "ButtonConnect");
            auto* connect = connectObject ? connectObject->GetComponent<engine::Button>() : nullptr;
            // The race status plays no part here: a racing room with 3 of 5 players keeps its
            // button usable, a waiting one with 5 of 5 does not.
            if (connect) connect->interactable = RoomRow::CanJoin(room);
            CanvasManager* canvas = CanvasManager::Instance(engine());
            LobbyFunction* lobby = canvas ? canvas->lobbyFunction() : nullptr;
            // Without the lobby's actions the rest of the rooms get no row.
            if (!lobby) return;
            if (connect) {
                // The name is copied into the action because room refers into the cache, where a
                // later update can erase the entry.
                connect->onClick.AddListener(
                    [lobby, roomName = room.name] { lobby->OnClickRoom(roomName); });
            }
        }
        auto map = room.properties.find(RoomVocabulary::kMapName);
        if (map != room.properties.end()) {
            if (engine::Text* label = ChildText(*row, "MapName")) {
                // A value that is not text leaves the template's label as it is.
                if (const std::string* mapName = map->second.Get<std::string>()) {
                    label->text = *mapName;
                }
            }
        }
    }
}

void RoomListDisplay::OnBackClick() {
    // Awake stored 0 under this key; the 1 replaces it before the garage loads.
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::menuIndex, 1);
    if (engine::net::Client* client = LobbyService::Client(engine())) client->Disconnect();
    engine().scenes().LoadScene(SceneNames::garage);
}

// A mark lasts for one sweep: a marked row is kept but loses its mark, so unless it is marked
// again the next call destroys it.
void RoomListDisplay::RemoveOldRooms() {
    // Kept rows are gathered apart, so the list being walked does not change under the loop.
    std::vector<RoomList*> kept;
    for (RoomList* row : _roomListButtons) {
        if (row->Updated) {
            row->Updated = false;
            kept.push_back(row);
        } else {
            engine::Log::Info(row->gameObject().name() + " is Destroyed");
            engine().Destroy(&row->gameObject());
        }
    }
    _roomListButtons = std::move(kept);
}

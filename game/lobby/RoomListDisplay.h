#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/Client.h"
#include "game/lobby/RoomListCache.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// A room row's component: the room's name, and whether the last update named the room.
class RoomList : public engine::Component {
  public:
    engine::Text* _roomNameText = nullptr;
    std::string RoomName;
    bool Updated = false;

    engine::Text* RoomNameText() const { return _roomNameText; }
    // Keeps the name and shows it on the label.
    void SetRoomNameText(const std::string& text);
};

// The room browser: fills the lobby's room list from the service's updates, one row per open,
// visible room with its name, players, race status and map, and a connect button that joins
// it; its back button leaves the service on the way to the garage. Sits on the object the rows
// are placed under.
class RoomListDisplay : public engine::Component, public engine::net::ClientListener {
  public:
    // The template copied for each row; its children "RoomName", "PlayersCount", "Status",
    // "ButtonConnect" and "MapName" show the room.
    std::string roomTemplate;
    // Swept by RemoveOldRooms; nothing in the game adds to it.
    std::vector<RoomList*> _roomListButtons;
    const std::vector<RoomList*>& RoomListButtons() const { return _roomListButtons; }
    RoomListCache cachedRoomList;
    // The rows shown, in the order they were made.
    std::vector<engine::Ref<engine::GameObject>> CacheRoomList;

    // Stores "menuIndex" 0 and listens to the service.
    void Awake() override;
    void OnDestroy() override;

    void OnRoomListUpdate(const std::vector<engine::net::RoomEntry>& rooms) override;
    void OnJoinedLobby() override;

    void SetRoomList(const std::vector<engine::net::RoomEntry>& rooms);
    void UpdateCachedRoomList(const std::vector<engine::net::RoomEntry>& roomList);
    void InstanceRoomList();
    // The garage opens on its main menu; the connection is closed first.
    void OnBackClick();
    // Answers the remote call "RemoveOldRooms": rows not marked updated go.
    void RemoveOldRooms();

  private:
    int callHandle_ = 0;
};

#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/net/Client.h"

// The room browser's own picture of the lobby. The service sends only the rooms that changed,
// so the cache keeps every room it was told about until an update takes it away; after the
// lobby is (re)joined the service sends the whole list again, and that list starts the cache
// afresh, so a room that vanished meanwhile is not kept.
class RoomListCache {
  public:
    // The next update is the full list that follows joining the lobby.
    void ExpectFullList() { fullListDue_ = true; }
    // An open, visible room not marked removed is put in under its name (replacing an entry of
    // that name); any other entry takes its name out.
    void Update(const std::vector<engine::net::RoomEntry>& rooms);
    // By room name, in the name's order.
    const std::map<std::string, engine::net::RoomEntry>& rooms() const { return rooms_; }

  private:
    std::map<std::string, engine::net::RoomEntry> rooms_;
    bool fullListDue_ = false;
};

// What a room row shows.
namespace RoomRow {
// "2/5"
std::string PlayersCount(const engine::net::RoomEntry& room);
// Whether there is room for one more player.
bool CanJoin(const engine::net::RoomEntry& room);
// "IN RACE" when the published "s" is true, "WAITING" when false.
std::string StatusText(bool racing);
}  // namespace RoomRow

/*
 * Merges the service's partial room updates into a map keyed by room name, and words what a room
 * row shows.
 */
#include "game/lobby/RoomListCache.h"

void RoomListCache::Update(const std::vector<engine::net::RoomEntry>& rooms) {
    if (fullListDue_) {
        rooms_.clear();
        fullListDue_ = false;
    }
    for (const engine::net::RoomEntry& room : rooms) {
        if (room.isOpen && room.isVisible && !room.removedFromList) {
            rooms_[room.name] = room;
        } else {
            // A name that was never cached is no error: erasing it changes nothing.
            rooms_.erase(room.name);
        }
    }
}

namespace RoomRow {

std::string PlayersCount(const engine::net::RoomEntry& room) {
    return std::to_string(room.playerCount) + "/" + std::to_string(room.maxPlayers);
}

bool CanJoin(const engine::net::RoomEntry& room) {
    // With five places, 4 players leave the room joinable and 5 do not.
    return room.playerCount != room.maxPlayers;
}

std::string StatusText(bool racing) {
    return racing ? "IN RACE" : "WAITING";
}

}  // namespace RoomRow

// Networked objects: who may create, destroy and stream which.
#include "engine/net/RoomRules.h"

#include <algorithm>

namespace engine::net {

// All checks come before the first change to the room, so a refused request leaves no trace in it.
void RoomRules::Handle(uint32_t connection, const msg::CreateObject& message) {
    Member* member = InRoom(connection, MessageType::CreateObject);
    if (!member) return;
    Room& room = *member->room;
    const int32_t id = message.objectId;
    const int32_t number = member->number;
    // The client picks the identity, but only from its own block, so two players can't pick the
    // same one. If a block were 1000 wide, player 3 could use 3001 to 3999: 3000 fails the
    // remainder test and 4000 belongs to player 4.
    if (id / kObjectIdsPerPlayer != number || id % kObjectIdsPerPlayer == 0 || id <= 0) {
        Refuse(*member, MessageType::CreateObject, RefusalCode::BadObjectId,
               "object identity " + std::to_string(id) + " is not in player " +
                   std::to_string(number) + "'s block");
        return;
    }
    if (room.objects.count(id)) {
        Refuse(*member, MessageType::CreateObject, RefusalCode::BadObjectId,
               "object " + std::to_string(id) + " already exists");
        return;
    }
    if (message.resource.empty() || message.resource.size() > bounds_.maxResourceBytes) {
        Refuse(*member, MessageType::CreateObject, RefusalCode::TooLong,
               "a resource name must have 1 to " + std::to_string(bounds_.maxResourceBytes) +
                   " bytes");
        return;
    }
    // Counted afresh from the owners each time, so no separate tally has to follow destroyed
    // objects or changes of owner. Objects left behind have owner 0 and count against nobody.
    const size_t owned = static_cast<size_t>(
        std::count_if(room.objects.begin(), room.objects.end(),
                      [&](const auto& entry) { return entry.second.owner == number; }));
    if (owned >= bounds_.maxObjectsPerPlayer) {
        Refuse(
            *member, MessageType::CreateObject, RefusalCode::TooMany,
            "a player may own at most " + std::to_string(bounds_.maxObjectsPerPlayer) + " objects");
        return;
    }
    // The identity was found to be unused above, so this makes a new entry. Its streamed flag
    // starts false, which lets AcceptStream take the first update whatever its sequence.
    NetObject& object = room.objects[id];
    object.id = id;
    object.owner = number;
    object.resource = message.resource;
    object.position = message.position;
    object.rotation = message.rotation;
    object.group = message.group;
    // The creator is left out, as it chose the identity and sent these values itself.
    SendToRoom(room,
               msg::ToMessage(msg::ObjectCreated{id, number, object.resource, object.position,
                                                 object.rotation, object.group}),
               connection);
    sink_.LogFor(connection, Who(connection) + " created object " + std::to_string(id) + " (" +
                                 message.resource + ")");
}

void RoomRules::Handle(uint32_t connection, const msg::DestroyObject& message) {
    Member* member = InRoom(connection, MessageType::DestroyObject);
    if (!member) return;
    Room& room = *member->room;
    const int32_t id = message.objectId;
    auto it = room.objects.find(id);
    if (it == room.objects.end()) {
        Refuse(*member, MessageType::DestroyObject, RefusalCode::NoSuchObject,
               "there is no object " + std::to_string(id));
        return;
    }
    const bool leftBehind = it->second.owner == 0;
    // Objects with owner 0 would otherwise have nobody to remove them, so the master may. With
    // player 2 as master, player 2 can destroy such an object and player 3 is refused; an object
    // owned by player 3 is beyond the master's reach here.
    if (it->second.owner != member->number && !(leftBehind && room.master == member->number)) {
        Refuse(*member, MessageType::DestroyObject, RefusalCode::NotOwner,
               "object " + std::to_string(id) + " belongs to player " +
                   std::to_string(it->second.owner));
        return;
    }
    room.objects.erase(it);
    SendToRoom(room, msg::ToMessage(msg::ObjectDestroyed{id}), connection);
    sink_.LogFor(connection, Who(connection) + " destroyed object " + std::to_string(id));
}

// The result points to the room's live seats, not a copy, so it should be used before anyone joins
// or leaves. Accepting an update also records its sequence, so asking twice about the same one
// gives null the second time.
const RoomRules::Seats* RoomRules::AcceptStream(uint32_t connection, int32_t objectId,
                                                int32_t sequence) {
    // Looked up directly and not through InRoom, which would send a refusal for each late update.
    auto found = members_.find(connection);
    if (found == members_.end()) return nullptr;
    Member& member = found->second;
    if (!member.room) return nullptr;  // a late update after leaving: nothing to relay it to
    Room& room = *member.room;
    auto it = room.objects.find(objectId);
    if (it == room.objects.end()) return nullptr;  // destroyed while the update was on its way
    NetObject& object = it->second;
    if (object.owner != member.number) {
        // Streams come many times a second: say it once per object.
        if (member.refusedStreams.insert(objectId).second) {
            Refuse(member, MessageType::StreamState, RefusalCode::NotOwner,
                   "only the owner may stream object " + std::to_string(objectId));
        }
        return nullptr;
    }
    // After sequence 7, a repeated 7 or a late 6 is dropped, while 8 or 12 passes: gaps are fine,
    // since each lost update is replaced by a newer one. The streamed flag keeps the initial
    // lastSequence of 0 from rejecting a first update numbered 0.
    if (object.streamed && sequence <= object.lastSequence) return nullptr;  // older than the last
    object.streamed = true;
    object.lastSequence = sequence;
    return &room.players;
}

}  // namespace engine::net

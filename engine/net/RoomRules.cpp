/*
 * Decides what clients may do with rooms: a request is checked against the configured bounds and
 * the sender's state, then either changes the room and is broadcast to its players, or is answered
 * with a refusal. Members are keyed by connection and point at rooms owned by the lobby of their
 * version, so clients of different versions do not meet. EnterRoom and RemoveFromRoom keep both
 * ends of that link in step. Replies and log lines leave through the sink. With a directory, a new
 * room's name is claimed there first, and players asking for another server's room are redirected.
 */
#include "engine/net/RoomRules.h"

#include <algorithm>

namespace engine::net {
namespace {

// The longest text inside a value, in bytes, lists and tables included.
size_t LongestText(const Value& value) {
    if (const auto* text = value.Get<std::string>()) return text->size();
    // Stays 0 for values that hold no text, such as numbers, so they pass a limit on text length.
    size_t longest = 0;
    if (const auto* list = value.Get<List>()) {
        for (const Value& item : *list) longest = std::max(longest, LongestText(item));
    } else if (const auto* table = value.Get<Table>()) {
        for (const auto& [key, item] : *table) {
            // Keys count as text too: a table with the single entry "name" = "Bo" gives 4, from
            // the key, not 2.
            longest = std::max({longest, key.size(), LongestText(item)});
        }
    }
    return longest;
}

// Measures a value by encoding it as the single field of a message, so the result includes the
// message's own overhead. The message type serves just as a wrapper; player properties and call
// arguments are measured the same way.
size_t EncodedSize(const Value& value) {
    try {
        return EncodeMessage(
                   Message{static_cast<uint16_t>(MessageType::SetRoomProperties), {value}})
            .size();
    } catch (const EncodeError&) {
        // A value that cannot be encoded counts as larger than a bound can allow, so callers
        // refuse it through their normal size check and need no error path of their own.
        return SIZE_MAX;
    }
}

// Picks out the properties that the lobby keys name. Keys the room has no property for are
// skipped, and a key listed twice yields one entry.
Table Published(const Table& properties, const std::vector<std::string>& keys) {
    Table published;
    for (const auto& key : keys) {
        auto it = properties.find(key);
        if (it != properties.end()) published[key] = it->second;
    }
    return published;
}

size_t PublishedSize(const Table& properties, const std::vector<std::string>& keys) {
    return EncodedSize(Value(Published(properties, keys)));
}

// A null room means the member is not in one yet but has a creation waiting for the directory's
// answer.
std::string AlreadyIn(const std::string* room) {
    return room ? "already in room '" + *room + "'"
                : std::string("a room is being made for this client");
}

}  // namespace

// The directory may be null: the server then runs alone, and rooms are created at once without
// claiming their names.
RoomRules::RoomRules(const ClientBounds& bounds, double lobbyUpdateSeconds,
                     std::shared_ptr<Directory> directory, RoomSink& sink)
    : bounds_(bounds),
      lobbyUpdateSeconds_(lobbyUpdateSeconds),
      directory_(std::move(directory)),
      sink_(sink) {}

RoomRules::~RoomRules() = default;

// --- Connections ----------------------------------------------------------------------------

void RoomRules::Welcome(uint32_t connection, const std::string& version,
                        const std::string& nickname) {
    // Creates the entry on first sight and otherwise reuses it. Requests from a connection without
    // an entry are dropped silently, because Find returns null for them.
    Member& member = members_[connection];
    member.connection = connection;
    member.version = version;
    member.nickname = nickname;
}

// Takes the client out of its room and lobby but keeps its entry, which stays marked as gone until
// Forget erases it. An unknown connection is ignored.
void RoomRules::Disconnect(uint32_t connection, const std::string& reason) {
    Member* member = Find(connection);
    if (!member) return;
    member->gone = true;
    if (member->room) RemoveFromRoom(*member, LeaveCause::Disconnected, reason);
    LeaveLobby(*member);
}

// Must follow Disconnect for a client that is in a room: the room's player list would otherwise
// keep a connection without a member, and members_.at in EnterRoom would throw for the next player
// to join.
void RoomRules::Forget(uint32_t connection) {
    members_.erase(connection);
}

// Drops the state without sending anything to clients or to the directory. Members hold plain
// pointers into rooms that the lobbies own, so both have to go together.
void RoomRules::Clear() {
    members_.clear();
    lobbies_.clear();
    pendingCreates_.clear();
    toPublish_.clear();
}

RoomRules::Member* RoomRules::Find(uint32_t connection) {
    auto it = members_.find(connection);
    return it == members_.end() ? nullptr : &it->second;
}

// Returns null both for an unknown connection and for a member outside a room. The second case has
// already been answered with a refusal, so callers simply return.
RoomRules::Member* RoomRules::InRoom(uint32_t connection, MessageType request) {
    Member* member = Find(connection);
    if (!member) return nullptr;
    if (!member->room) {
        Refuse(*member, request, RefusalCode::NotInRoom, "not in a room");
        return nullptr;
    }
    return member;
}

std::string RoomRules::Who(uint32_t connection) const {
    std::string who = "client " + std::to_string(connection);
    auto it = members_.find(connection);
    if (it != members_.end() && !it->second.nickname.empty()) {
        who += " (" + it->second.nickname + ")";
    }
    return who;
}

RoomRules::Counts RoomRules::Count() const {
    Counts counts;
    for (const auto& [version, lobby] : lobbies_) {
        counts.rooms += lobby->rooms.size();
        for (const auto& [name, room] : lobby->rooms) counts.playersInRooms += room->players.size();
        for (const auto& [name, room] : lobby->remote) {
            // The player count comes from the directory, so a negative one is taken as 0 before
            // the conversion to an unsigned type would turn it into a huge number.
            counts.directoryPlayers += static_cast<size_t>(std::max(room.players, 0));
        }
        counts.directoryRooms += lobby->remote.size();
    }
    // The remote tables do not count this server's own rooms, so they are added here. With 2 rooms
    // and 5 players here, and 3 rooms and 7 players elsewhere, the directory totals become 5 rooms
    // and 12 players.
    if (directory_) {
        counts.directoryRooms += counts.rooms;
        counts.directoryPlayers += counts.playersInRooms;
    }
    return counts;
}

void RoomRules::Refuse(const Member& member, MessageType request, RefusalCode code,
                       const std::string& reason) {
    sink_.Send(member.connection, msg::ToMessage(Refusal{request, code, reason}));
    sink_.LogFor(member.connection, Who(member.connection) + ": " +
                                        MessageTypeName(static_cast<uint16_t>(request)) +
                                        " refused, " + reason);
}

// Sends one message to the room's players in a single sink call. The exception is a connection,
// not a player number; the two must not be mixed up.
void RoomRules::SendToRoom(const Room& room, const Message& message, uint32_t except) {
    if (room.players.empty()) return;
    std::vector<uint32_t> to;
    to.reserve(room.players.size());
    for (const auto& [number, connection] : room.players) {
        if (connection != except) to.push_back(connection);
    }
    sink_.SendToEach(to, message);
}

// --- Nickname -------------------------------------------------------------------------------

void RoomRules::Handle(uint32_t connection, const msg::SetNickname& message) {
    Member* member = Find(connection);
    if (!member) return;
    if (message.nickname.size() > bounds_.maxNicknameBytes) {
        Refuse(
            *member, MessageType::SetNickname, RefusalCode::TooLong,
            "a nickname may have at most " + std::to_string(bounds_.maxNicknameBytes) + " bytes");
        return;
    }
    member->nickname = message.nickname;
    if (member->room) {
        // The sender is in the room as well and gets the change back like the others.
        SendToRoom(*member->room,
                   msg::ToMessage(msg::PlayerNicknameChanged{member->number, message.nickname}));
    }
}

// --- Rooms ----------------------------------------------------------------------------------

void RoomRules::Handle(uint32_t connection, const msg::CreateRoom& message) {
    Member* found = Find(connection);
    if (!found) return;
    Member& member = *found;
    // A member waiting for the directory has no room yet, so both states are tested. Otherwise a
    // client could start a second room before the first was settled.
    if (member.room || member.creating) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::AlreadyInRoom,
               AlreadyIn(member.room ? &member.room->name : nullptr));
        return;
    }
    std::string name = message.name;
    if (name.size() > bounds_.maxRoomNameBytes) {
        Refuse(
            member, MessageType::CreateRoom, RefusalCode::TooLong,
            "a room name may have at most " + std::to_string(bounds_.maxRoomNameBytes) + " bytes");
        return;
    }
    // 0 is accepted and stored as it is; JoinRoom then applies the server's own bound in its
    // place.
    if (message.maxPlayers < 0 || message.maxPlayers > bounds_.maxPlayersPerRoom) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::BadValue,
               "maximum players must be 0 (no limit) to " +
                   std::to_string(bounds_.maxPlayersPerRoom) + ", not " +
                   std::to_string(message.maxPlayers));
        return;
    }
    if (message.lobbyKeys.size() > bounds_.maxLobbyKeys) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::TooMany,
               "at most " + std::to_string(bounds_.maxLobbyKeys) + " lobby keys");
        return;
    }
    // Merging into an empty table gives the first properties the same treatment as later changes,
    // and the sizes below are measured on the result that will be stored.
    Table merged;
    MergeProperties(merged, message.properties);
    if (EncodedSize(merged) > bounds_.maxRoomPropertyBytes) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::TooMany,
               "room properties may take at most " + std::to_string(bounds_.maxRoomPropertyBytes) +
                   " bytes");
        return;
    }
    // The part shown in the lobby has its own bound, checked apart from the whole: properties can
    // fit the room bound and still be refused for what they publish.
    if (PublishedSize(merged, message.lobbyKeys) > bounds_.maxPublishedBytes) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::TooLong,
               "the lobby-published room properties may take at most " +
                   std::to_string(bounds_.maxPublishedBytes) + " bytes");
        return;
    }
    Lobby& lobby = LobbyOf(member.version);
    if (name.empty()) {
        // A room needs a name others can join it by: make one up that is free (in a
        // directory, this server's id keeps it apart from the others' made-up names).
        const std::string prefix = directory_ ? directory_->ServerId() + "-room-" : "room-";
        // The counter keeps its value between calls, so the search goes on where it last stopped.
        // With the counter at 4 and "room-5" taken, the next name is "room-6".
        do {
            name = prefix + std::to_string(++generatedRoomNames_);
        } while (lobby.rooms.count(name) || lobby.remote.count(name));
    }
    auto remote = lobby.remote.find(name);
    // A name is taken if a room here has it, if the directory has reported it elsewhere, or if
    // another client's claim for it is still open. The version is part of the pending key, so two
    // versions may use the same name.
    if (lobby.rooms.count(name) || remote != lobby.remote.end() ||
        pendingCreates_.count({member.version, name})) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::NameTaken,
               "a room named '" + name + "' already exists" +
                   (remote != lobby.remote.end() ? " (on server " + remote->second.server + ")"
                                                 : std::string()));
        return;
    }
    // Comes after the name check, so a name known to be taken is refused as such even while the
    // directory cannot be reached.
    if (directory_ && directory_->State() != DirectoryState::Up) {
        Refuse(member, MessageType::CreateRoom, RefusalCode::DirectoryDown,
               "the room directory is unreachable, so no name can be taken; try again shortly");
        return;
    }
    auto room = std::make_unique<Room>();
    room->name = name;
    room->version = member.version;
    room->maxPlayers = message.maxPlayers;
    room->visible = message.visible;
    room->open = message.open;
    room->cleanupOnLeave = message.cleanupOnLeave;
    room->properties = std::move(merged);
    room->lobbyKeys = message.lobbyKeys;
    if (directory_) {
        // Two servers may be asked for one name at once: the directory decides.
        directory_->Claim(Record(*room));
        // Blocks further create and join requests from this client while the claim is open.
        member.creating = true;
        // The finished room waits here, outside the lobby, so nobody can join it before its name
        // is granted. The client is noted by connection rather than by pointer, since its entry
        // may be erased in the meantime.
        pendingCreates_[{member.version, name}] = PendingCreate{connection, std::move(room)};
        return;
    }
    // Taken before the move: the pointer changes hands, but the room itself stays at the same
    // address.
    Room& created = *room;
    lobby.rooms[name] = std::move(room);
    sink_.LogFor(connection, Who(connection) + " created room '" + name + "'");
    EnterRoom(member, created);
}

void RoomRules::Handle(uint32_t connection, const msg::JoinRoom& message) {
    Member* found = Find(connection);
    if (!found) return;
    Member& member = *found;
    if (member.room || member.creating) {
        Refuse(member, MessageType::JoinRoom, RefusalCode::AlreadyInRoom,
               AlreadyIn(member.room ? &member.room->name : nullptr));
        return;
    }
    const std::string& name = message.name;
    Lobby& lobby = LobbyOf(member.version);
    auto it = lobby.rooms.find(name);
    auto remote = lobby.remote.find(name);
    // A room on this server takes precedence over a remote entry of the same name.
    if (it == lobby.rooms.end() && remote != lobby.remote.end()) {
        // Another server hosts it: the same refusals as here, from what the directory last
        // said; that server checks again when the player arrives.
        const DirectoryRoom& there = remote->second;
        // A room without a limit of its own gets this server's bound: with maxPlayers 0 and a
        // bound of 16, the 17th player is refused.
        const int32_t limit = there.maxPlayers > 0 ? there.maxPlayers : bounds_.maxPlayersPerRoom;
        if (!there.open) {
            Refuse(member, MessageType::JoinRoom, RefusalCode::RoomClosed,
                   "room '" + name + "' is closed");
        } else if (there.players >= limit) {
            Refuse(member, MessageType::JoinRoom, RefusalCode::RoomFull,
                   "room '" + name + "' is full (" + std::to_string(limit) + " players)");
        } else {
            // The member's state stays unchanged here; the client is told the address and has to
            // go there itself.
            sink_.Send(connection, msg::ToMessage(msg::RoomElsewhere{name, there.address}));
            sink_.LogFor(connection, Who(connection) + " sent to server " + there.server + " at " +
                                         there.address + " for room '" + name + "'");
        }
        return;
    }
    // While the directory is down a missing name proves nothing, as the room may exist on another
    // server. The client therefore gets a different refusal from that for a room known to be
    // missing.
    if (it == lobby.rooms.end() && directory_ && directory_->State() != DirectoryState::Up) {
        Refuse(member, MessageType::JoinRoom, RefusalCode::DirectoryDown,
               "there is no room named '" + name +
                   "' on this server, and the room directory that knows the other servers' "
                   "rooms is unreachable");
        return;
    }
    if (it == lobby.rooms.end()) {
        Refuse(member, MessageType::JoinRoom, RefusalCode::RoomMissing,
               "there is no room named '" + name + "'");
        return;
    }
    Room& room = *it->second;
    if (!room.open) {
        Refuse(member, MessageType::JoinRoom, RefusalCode::RoomClosed,
               "room '" + name + "' is closed");
        return;
    }
    const size_t limit = room.maxPlayers > 0 ? static_cast<size_t>(room.maxPlayers)
                                             : static_cast<size_t>(bounds_.maxPlayersPerRoom);
    if (room.players.size() >= limit) {
        Refuse(member, MessageType::JoinRoom, RefusalCode::RoomFull,
               "room '" + name + "' is full (" + std::to_string(limit) + " players)");
        return;
    }
    EnterRoom(member, room);
}

// Seats the member and brings the client up to date. To the newcomer go JoinedRoom, the players,
// the objects and finally RoomReady, which marks the end of the starting state. The caller has
// already checked that the member is free and the room open and not full.
void RoomRules::EnterRoom(Member& member, Room& room) {
    // Asked for before anything else changes, so a refused member stays in the lobby with its
    // state intact.
    const int32_t number = NextPlayerNumber(room);
    if (number == 0) {
        Refuse(member, MessageType::JoinRoom, RefusalCode::RoomFull,
               "room '" + room.name + "' has no player number free");
        return;
    }
    LeaveLobby(member);
    member.room = &room;
    member.number = number;
    member.properties.clear();
    member.refusedStreams.clear();
    // The first player in becomes master. This has to happen before JoinedRoom is sent, because
    // that message carries the master's number.
    if (room.players.empty()) room.master = number;
    // Sent before the newcomer is added to the player list, so it reaches just those already
    // inside. The newcomer learns of itself in the loop below; the other order would announce it
    // twice.
    SendToRoom(room, msg::ToMessage(msg::PlayerEntered{number, member.nickname, {}}));
    room.players[number] = member.connection;

    const uint32_t connection = member.connection;
    sink_.Send(connection, msg::ToMessage(msg::JoinedRoom{room.name, room.maxPlayers, room.open,
                                                          room.visible, room.properties,
                                                          room.lobbyKeys, number, room.master}));
    for (const auto& [seat, player] : room.players) {
        // Relies on each seated connection having an entry in members_; at would throw if one were
        // missing.
        const Member& other = members_.at(player);
        sink_.Send(connection,
                   msg::ToMessage(msg::PlayerEntered{seat, other.nickname, other.properties}));
    }
    for (const auto& [id, object] : room.objects) {
        sink_.Send(connection, msg::ToMessage(msg::ObjectCreated{object.id, object.owner,
                                                                 object.resource, object.position,
                                                                 object.rotation, object.group}));
    }
    sink_.Send(connection, msg::ToMessage(msg::RoomReady{}));
    MarkListChanged(room);
    sink_.LogFor(connection, Who(connection) + " joined room '" + room.name + "' as player " +
                                 std::to_string(number) +
                                 (room.master == number ? " (master)" : ""));
}

// Returns the next free number, or 0 if a full round finds none. The room's counter also moves
// past skipped numbers. With a top of 4, players 2 and 4 seated, no objects and the counter at 5,
// it wraps and gives 1; the next join skips 2 and gets 3.
int32_t RoomRules::NextPlayerNumber(Room& room) const {
    const int32_t top = std::clamp(bounds_.maxPlayerNumber, 1, kMaxPlayerNumber);
    // Numbers rise with every join, so they keep the order of joining; past the top they start
    // again with the lowest number no player holds and no object left behind is identified by.
    for (int32_t tries = 0; tries < top; ++tries) {
        if (room.nextNumber > top || room.nextNumber < 1) room.nextNumber = 1;
        const int32_t number = room.nextNumber++;
        if (room.players.count(number)) continue;
        // A player's object ids fill one block starting at its number times kObjectIdsPerPlayer.
        // If a block were 1000 ids, number 3 would cover 3000 to 3999: the first object at or
        // above 3000 blocks the number if its id is below 4000.
        const auto object = room.objects.lower_bound(number * kObjectIdsPerPlayer);
        if (object != room.objects.end() && object->first < (number + 1) * kObjectIdsPerPlayer) {
            continue;
        }
        return number;
    }
    return 0;
}

void RoomRules::Handle(uint32_t connection, const msg::LeaveRoom&) {
    if (Member* member = InRoom(connection, MessageType::LeaveRoom)) {
        RemoveFromRoom(*member, LeaveCause::Requested, "left the room");
    }
}

// Undoes EnterRoom for a request, a lost connection or a removal by the master. The member must be
// in a room. If it was the last player, the room is destroyed before this returns, so callers must
// not touch the room afterwards.
void RoomRules::RemoveFromRoom(Member& member, LeaveCause cause, const std::string& reason) {
    Room& room = *member.room;
    const int32_t number = member.number;
    const uint32_t connection = member.connection;
    // Comes first so that the broadcasts below reach just the players who stay. Number and
    // connection were copied beforehand because the member's fields are reset next.
    room.players.erase(number);
    member.room = nullptr;
    member.number = 0;
    member.properties.clear();
    // A lost connection can receive nothing more, so the farewell is skipped for it.
    if (cause != LeaveCause::Disconnected) {
        sink_.Send(connection, msg::ToMessage(msg::LeftRoom{cause, reason}));
    }
    sink_.LogFor(connection, Who(connection) + " left room '" + room.name + "' (" + reason + ")");

    for (auto it = room.objects.begin(); it != room.objects.end();) {
        if (it->second.owner != number) {
            ++it;
        } else if (room.cleanupOnLeave) {
            SendToRoom(room, msg::ToMessage(msg::ObjectDestroyed{it->first}));
            it = room.objects.erase(it);
        } else {
            // Owner 0 marks an object that outlives its player. Its id still lies in the leaver's
            // block, which is why NextPlayerNumber checks objects as well as players.
            it->second.owner = 0;
            ++it;
        }
    }
    SendToRoom(room, msg::ToMessage(msg::PlayerLeft{number}));
    if (room.players.empty()) {
        // Needs the room to exist still, so it has to come before the erase below.
        MarkListChanged(room);
        if (directory_) {
            // The room's entry is removed before its name is released, so no publish is left
            // waiting for a room that is gone.
            toPublish_.erase({room.version, room.name});
            directory_->Release(room.version, room.name);
        }
        sink_.LogFor(connection, "room '" + room.name + "' closed (empty)");
        LobbyOf(member.version).rooms.erase(room.name);  // room is gone from here on
        return;
    }
    if (room.master == number) {
        // The list is ordered by number, so this is normally the player who joined earliest. Once
        // numbers have wrapped, a later joiner with a lower number can come first.
        room.master = room.players.begin()->first;  // the lowest number left
        SendToRoom(room, msg::ToMessage(msg::MasterChanged{room.master}));
        sink_.LogFor(connection, "room '" + room.name + "': player " + std::to_string(room.master) +
                                     " is master");
    }
    MarkListChanged(room);
}

// --- Properties, flags and calls ------------------------------------------------------------

void RoomRules::Handle(uint32_t connection, const msg::SetRoomProperties& message) {
    Member* member = InRoom(connection, MessageType::SetRoomProperties);
    if (!member) return;
    Room& room = *member->room;
    const Table& changes = message.properties;
    // Works on a copy, so a refused change leaves the room untouched. The bounds apply to the
    // merged whole: a small change is refused if it takes the total over the limit.
    Table merged = room.properties;
    MergeProperties(merged, changes);
    if (EncodedSize(merged) > bounds_.maxRoomPropertyBytes) {
        Refuse(*member, MessageType::SetRoomProperties, RefusalCode::TooMany,
               "room properties may take at most " + std::to_string(bounds_.maxRoomPropertyBytes) +
                   " bytes");
        return;
    }
    if (PublishedSize(merged, room.lobbyKeys) > bounds_.maxPublishedBytes) {
        Refuse(*member, MessageType::SetRoomProperties, RefusalCode::TooLong,
               "the lobby-published room properties may take at most " +
                   std::to_string(bounds_.maxPublishedBytes) + " bytes");
        return;
    }
    room.properties = std::move(merged);
    // Sends just the changes, not the merged table, along with the number of the player who made
    // them. The sender receives them too.
    SendToRoom(room, msg::ToMessage(msg::RoomPropertiesChanged{changes, member->number}));
    for (const auto& [key, value] : changes) {
        // The lobby listing is affected only if a changed key is among the published ones, and one
        // match is enough.
        if (std::find(room.lobbyKeys.begin(), room.lobbyKeys.end(), key) != room.lobbyKeys.end()) {
            MarkListChanged(room);
            break;
        }
    }
}

void RoomRules::Handle(uint32_t connection, const msg::SetRoomFlags& message) {
    Member* member = InRoom(connection, MessageType::SetRoomFlags);
    if (!member) return;
    Room& room = *member->room;
    if (room.master != member->number) {
        Refuse(*member, MessageType::SetRoomFlags, RefusalCode::NotMaster,
               "only the master client may open, close, show or hide the room");
        return;
    }
    // Closing the room stops new joins in JoinRoom; players already inside stay.
    room.open = message.open;
    room.visible = message.visible;
    SendToRoom(room, msg::ToMessage(msg::RoomFlagsChanged{room.open, room.visible}));
    MarkListChanged(room);
}

void RoomRules::Handle(uint32_t connection, const msg::SetPlayerProperties& message) {
    Member* member = InRoom(connection, MessageType::SetPlayerProperties);
    if (!member) return;
    if (message.player != member->number) {
        Refuse(*member, MessageType::SetPlayerProperties, RefusalCode::NotYourPlayer,
               "a player may set only its own properties (you are player " +
                   std::to_string(member->number) + ", not " + std::to_string(message.player) +
                   ")");
        return;
    }
    // The same copy, check and store as for room properties. The result lasts while the player is
    // in this room: it is shown to later joiners and cleared on leaving.
    Table merged = member->properties;
    MergeProperties(merged, message.properties);
    if (EncodedSize(merged) > bounds_.maxPlayerPropertyBytes) {
        Refuse(*member, MessageType::SetPlayerProperties, RefusalCode::TooMany,
               "player properties may take at most " +
                   std::to_string(bounds_.maxPlayerPropertyBytes) + " bytes");
        return;
    }
    member->properties = std::move(merged);
    SendToRoom(*member->room,
               msg::ToMessage(msg::PlayerPropertiesChanged{member->number, message.properties}));
}

void RoomRules::Handle(uint32_t connection, const msg::RemoteCall& message) {
    Member* member = InRoom(connection, MessageType::RemoteCall);
    if (!member) return;
    Room& room = *member->room;
    // An empty name is refused with the same code as one that is too long.
    if (message.name.empty() || message.name.size() > bounds_.maxCallNameBytes) {
        Refuse(*member, MessageType::RemoteCall, RefusalCode::TooLong,
               "a remote call's name must have 1 to " + std::to_string(bounds_.maxCallNameBytes) +
                   " bytes");
        return;
    }
    // Takes the longest single text among the arguments, however deeply nested, rather than their
    // sum; the total size has its own bound below.
    size_t longest = 0;
    for (const Value& arg : message.args) longest = std::max(longest, LongestText(arg));
    if (longest > bounds_.maxCallTextBytes) {
        Refuse(*member, MessageType::RemoteCall, RefusalCode::TooLong,
               "a text in a remote call may have at most " +
                   std::to_string(bounds_.maxCallTextBytes) + " bytes");
        return;
    }
    const Message arrived = msg::ToMessage(
        msg::RemoteCallArrived{member->number, message.objectId, message.name, message.args});
    // Index 3 is the argument list, after the player number, object id and name. Reordering the
    // fields of RemoteCallArrived would make this measure something else.
    if (EncodedSize(arrived.fields[3]) > bounds_.maxCallArgsBytes) {
        Refuse(*member, MessageType::RemoteCall, RefusalCode::TooLong,
               "a remote call's arguments may take at most " +
                   std::to_string(bounds_.maxCallArgsBytes) + " bytes");
        return;
    }
    switch (message.target) {
        case CallTarget::All:
        case CallTarget::Others:
            // Both targets leave out the caller, so even a call to All is not echoed to its
            // sender.
            SendToRoom(room, arrived, connection);
            break;
        case CallTarget::MasterClient:
            // The master is a seated player at this point, since EnterRoom and RemoveFromRoom keep
            // it so, and at finds it. A master calling itself is sent nothing, though the call is
            // still logged.
            if (room.master != member->number) sink_.Send(room.players.at(room.master), arrived);
            break;
        // The target is a number chosen by the client and may match no known value.
        default:
            Refuse(*member, MessageType::RemoteCall, RefusalCode::BadValue,
                   "unknown call target " + std::to_string(static_cast<int32_t>(message.target)));
            return;
    }
    sink_.LogFor(connection,
                 Who(connection) + " called '" + message.name + "' in room '" + room.name + "'");
}

void RoomRules::Handle(uint32_t connection, const msg::CloseConnection& message) {
    Member* member = InRoom(connection, MessageType::CloseConnection);
    if (!member) return;
    Room& room = *member->room;
    if (room.master != member->number) {
        Refuse(*member, MessageType::CloseConnection, RefusalCode::NotMaster,
               "only the master client may close another player's connection");
        return;
    }
    auto it = room.players.find(message.player);
    if (it == room.players.end()) {
        Refuse(*member, MessageType::CloseConnection, RefusalCode::NoSuchPlayer,
               "there is no player " + std::to_string(message.player) + " in the room");
        return;
    }
    // Takes the player out of the room with a LeftRoom message naming the cause; its member entry
    // remains. The master may name itself, in which case RemoveFromRoom passes the role on or
    // closes the empty room.
    RemoveFromRoom(members_.at(it->second), LeaveCause::ClosedByMaster,
                   "closed by the master client");
}

}  // namespace engine::net

// The lobbies' room lists and the room directory shared with other servers.
#include "engine/net/RoomRules.h"

namespace engine::net {
namespace {

// A room list is sent in parts of about this size, so a long list never outgrows a message.
constexpr size_t kRoomListPartBytes = 32 * 1024;

// A room counts as listed only while it is visible, open and has a player in it. RemoteEntry turns
// a false answer into the entry's removed mark, so a room that closes or empties leaves the
// clients' lists just as a deleted one does.
bool Listed(const DirectoryRoom& room) {
    return room.visible && room.open && room.players > 0;
}

RoomEntry RemovedEntry(const std::string& name) {
    return RoomEntry{name, 0, 0, false, false, true, {}};
}

// Remote rooms get the same shape of entry that EntryOf gives local ones, so a client can't tell
// from it which server a room is on.
RoomEntry RemoteEntry(const DirectoryRoom& room) {
    return RoomEntry{room.name,    room.players,  room.maxPlayers, room.open,
                     room.visible, !Listed(room), room.published};
}

}  // namespace

// Joining sends a full snapshot at once, local rooms first and then remote ones; after that the
// member gets only the changes, through FlushLobbies. JoinedLobby goes out before the list, and
// joining again simply repeats both.
void RoomRules::Handle(uint32_t connection, const msg::JoinLobby&) {
    Member* member = Find(connection);
    if (!member) return;
    if (member->room) {
        Refuse(*member, MessageType::JoinLobby, RefusalCode::AlreadyInRoom,
               "leave the room before joining the lobby");
        return;
    }
    Lobby& lobby = LobbyOf(member->version);
    member->inLobby = true;
    lobby.members.insert(connection);
    sink_.Send(connection, msg::ToMessage(msg::JoinedLobby{}));
    std::vector<RoomEntry> entries;
    for (const auto& [name, room] : lobby.rooms) {
        if (room->visible && room->open && !room->players.empty()) {
            entries.push_back(EntryOf(*room));
        }
    }
    for (const auto& [name, room] : lobby.remote) {
        // A room of this server hides a remote one of the same name, so the snapshot never holds a
        // name twice. FlushLobbies prefers the local room in the same way.
        if (Listed(room) && !lobby.rooms.count(name)) entries.push_back(RemoteEntry(room));
    }
    SendRoomList(connection, entries);
    sink_.LogFor(connection, Who(connection) + " joined the lobby of " + member->version);
}

// Does nothing for a member outside the lobby, so callers need not check first. The inLobby flag
// and the lobby's members set must change together, as they do here and in JoinLobby.
void RoomRules::LeaveLobby(Member& member) {
    if (!member.inLobby) return;
    LobbyOf(member.version).members.erase(member.connection);
    member.inLobby = false;
}

RoomRules::Lobby& RoomRules::LobbyOf(const std::string& version) {
    auto& lobby = lobbies_[version];
    // operator[] leaves a null pointer for a version seen for the first time, which is filled
    // here. Since the map holds pointers, the returned reference stays good when other versions
    // are added later.
    if (!lobby) lobby = std::make_unique<Lobby>();
    return *lobby;
}

RoomEntry RoomRules::EntryOf(const Room& room) const {
    const bool listed = room.visible && room.open && !room.players.empty();
    RoomEntry entry{room.name,
                    static_cast<int32_t>(room.players.size()),
                    room.maxPlayers,
                    room.open,
                    room.visible,
                    !listed,
                    {}};
    // Only properties named in lobbyKeys reach the lobby; the rest stay within the room. A key
    // with no property set is skipped, not sent as an empty value.
    for (const auto& key : room.lobbyKeys) {
        auto it = room.properties.find(key);
        if (it != room.properties.end()) entry.properties[key] = it->second;
    }
    return entry;
}

// Notes only the room's name. What is sent is looked up later, so several changes before a flush
// become one entry, and a room that has since been destroyed can still be reported as removed.
void RoomRules::MarkListChanged(const Room& room) {
    auto it = lobbies_.find(room.version);
    if (it != lobbies_.end()) it->second->changed.insert(room.name);
    if (directory_) toPublish_.emplace(room.version, room.name);
}

void RoomRules::SendRoomList(uint32_t connection, const std::vector<RoomEntry>& entries) {
    // Parts of about kRoomListPartBytes; each part is a room list update of its own.
    msg::RoomList part;
    size_t partBytes = 0;
    for (const RoomEntry& entry : entries) {
        std::vector<uint8_t> bytes;
        try {
            // Each entry is encoded as a one-room message to learn its size, so the sum runs
            // slightly high, since every measure includes the message's own overhead. An entry
            // that can't be encoded is left out without costing the client the others.
            EncodeMessage(msg::ToMessage(msg::RoomList{{entry}}), bytes);
        } catch (const EncodeError&) {
            continue;
        }
        // With a limit of 32768 bytes, entries of 20000 and 13000 make 33000, so the first is sent
        // alone and the second starts a new part. The check for an empty part lets a single entry
        // over the limit still go out, in a part of its own.
        if (!part.rooms.empty() && partBytes + bytes.size() > kRoomListPartBytes) {
            sink_.Send(connection, msg::ToMessage(part));
            part.rooms.clear();
            partBytes = 0;
        }
        part.rooms.push_back(entry);
        partBytes += bytes.size();
    }
    // An empty list is still sent, so a client joining a lobby without rooms gets an answer.
    if (!part.rooms.empty() || entries.empty()) sink_.Send(connection, msg::ToMessage(part));
}

void RoomRules::FlushLobbies(double now) {
    for (auto& [version, lobby] : lobbies_) {
        // However often a room changes, its lobby hears of it a few times a second, each time
        // as the room is then.
        if (lobby->changed.empty() || now < lobby->nextUpdate) continue;
        lobby->nextUpdate = now + lobbyUpdateSeconds_;
        std::vector<RoomEntry> entries;
        for (const auto& name : lobby->changed) {
            auto it = lobby->rooms.find(name);
            auto remote = lobby->remote.find(name);
            if (it != lobby->rooms.end()) {
                entries.push_back(EntryOf(*it->second));
            } else if (remote != lobby->remote.end()) {
                entries.push_back(RemoteEntry(remote->second));
            } else {
                // In neither map means the room is gone, and the bare name with the removed mark
                // is enough to drop it from the lists.
                entries.push_back(RemovedEntry(name));
            }
        }
        lobby->changed.clear();
        for (uint32_t member : lobby->members) SendRoomList(member, entries);
    }
}

// --- The room directory ---------------------------------------------------------------------

void RoomRules::PollDirectory() {
    if (!directory_) return;
    for (const DirectoryEvent& event : directory_->Poll()) {
        switch (event.kind) {
            case DirectoryEvent::Kind::StateChanged:
                sink_.Log(std::string("directory: ") + DirectoryStateName(event.state) + ", " +
                          event.text);
                break;
            case DirectoryEvent::Kind::Note:
                sink_.Log("directory: " + event.text);
                break;
            case DirectoryEvent::Kind::ClaimAnswered:
                OnClaimAnswered(event);
                break;
            case DirectoryEvent::Kind::RoomChanged:
            case DirectoryEvent::Kind::RoomRemoved:
                OnRemoteRoom(event);
                break;
        }
    }
}

// Finishes a room creation that waited for the directory. The pending entry is erased on every
// outcome, and an answer that matches no entry is ignored.
void RoomRules::OnClaimAnswered(const DirectoryEvent& event) {
    auto pending = pendingCreates_.find({event.room.version, event.room.name});
    if (pending == pendingCreates_.end()) return;
    // The room is moved out before the erase, which would otherwise destroy it along with its
    // entry.
    std::unique_ptr<Room> room = std::move(pending->second.room);
    Member* member = Find(pending->second.connection);
    pendingCreates_.erase(pending);
    // A member that is disconnecting can still be found, but must not be given a room, so it is
    // treated as absent.
    if (member && member->gone) member = nullptr;
    if (member) member->creating = false;
    if (!event.won) {
        if (!member) return;
        // A lost claim without an owner means that the directory could not decide, not that the
        // name is taken, so the client is told to try again.
        if (event.owner.empty()) {
            Refuse(*member, MessageType::CreateRoom, RefusalCode::DirectoryDown,
                   "the room directory is unreachable, so no name can be taken; try again "
                   "shortly");
        } else {
            Refuse(
                *member, MessageType::CreateRoom, RefusalCode::NameTaken,
                "a room named '" + room->name + "' already exists (on server " + event.owner + ")");
        }
        return;
    }
    Lobby& lobby = LobbyOf(room->version);
    if (!member || lobby.rooms.count(room->name)) {
        // Its creator went meanwhile: the name goes back.
        directory_->Release(room->version, room->name);
        return;
    }
    // The reference is taken before the move empties the pointer; the Room itself stays where it
    // is, so it remains valid.
    Room& created = *room;
    lobby.rooms[room->name] = std::move(room);
    lobby.remote.erase(created.name);
    sink_.LogFor(member->connection,
                 Who(member->connection) + " created room '" + created.name + "'");
    // The room enters the lobby's map before its creator enters the room, so the map already owns
    // it when the member starts to point to it.
    EnterRoom(*member, created);
}

void RoomRules::OnRemoteRoom(const DirectoryEvent& event) {
    const DirectoryRoom& room = event.room;
    Lobby& lobby = LobbyOf(room.version);
    if (event.kind == DirectoryEvent::Kind::RoomChanged) {
        lobby.remote[room.name] = room;
    } else {
        auto it = lobby.remote.find(room.name);
        // A removal names the server it was of: a newer room of that name elsewhere stays.
        if (it == lobby.remote.end() || it->second.server != room.server) return;
        lobby.remote.erase(it);
    }
    // While this server has a room of that name, the remote one is hidden, so its changes give the
    // lobby nothing to send.
    if (!lobby.rooms.count(room.name)) lobby.changed.insert(room.name);
}

void RoomRules::PublishChanged() {
    if (!directory_) return;
    for (const auto& [version, name] : toPublish_) {
        auto lobby = lobbies_.find(version);
        if (lobby == lobbies_.end()) continue;
        auto room = lobby->second->rooms.find(name);
        // Publishes the room as it is now, once however often it changed. A name whose room no
        // longer exists is skipped here.
        if (room != lobby->second->rooms.end()) directory_->Publish(Record(*room->second));
    }
    toPublish_.clear();
}

// Needs directory_ to be set, which PublishChanged checks before calling.
DirectoryRoom RoomRules::Record(const Room& room) const {
    DirectoryRoom record;
    record.server = directory_->ServerId();
    record.address = directory_->PublicAddress();
    record.version = room.version;
    record.name = room.name;
    record.players = static_cast<int32_t>(room.players.size());
    record.maxPlayers = room.maxPlayers;
    record.open = room.open;
    record.visible = room.visible;
    record.published = EntryOf(room).properties;
    return record;
}

}  // namespace engine::net

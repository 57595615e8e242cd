#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/net/Directory.h"
#include "engine/net/MessageForms.h"
#include "engine/net/RoomServerSettings.h"

namespace engine::net {

// Where the room rules' messages and log lines go: the server's connections, or a test's record.
class RoomSink {
  public:
    virtual ~RoomSink() = default;
    // A reliable message to one connection.
    virtual void Send(uint32_t connection, const Message& message) = 0;
    // One reliable message to each of the connections, in that order.
    virtual void SendToEach(std::span<const uint32_t> connections, const Message& message) = 0;
    // A line about the server.
    virtual void Log(const std::string& line) = 0;
    // A line the connection caused, within its address's share of the log.
    virtual void LogFor(uint32_t connection, const std::string& line) = 0;
};

// The rules of the lobbies and rooms, apart from any transport: who may create, join and leave
// which room, the master client and its powers, property merges, remote calls, the ownership of
// networked objects and streams, and the room directory shared with other servers. Connections
// are numbers the transport hands out; the transport checks every message's form (and the
// handshake) before it comes here.
class RoomRules {
  public:
    // The players of a room: player number -> connection, in the order they joined.
    using Seats = std::map<int32_t, uint32_t>;

    // directory: null when this server is alone.
    RoomRules(const ClientBounds& bounds, double lobbyUpdateSeconds,
              std::shared_ptr<Directory> directory, RoomSink& sink);
    ~RoomRules();
    RoomRules(const RoomRules&) = delete;
    RoomRules& operator=(const RoomRules&) = delete;

    // A connection whose Hello the transport accepted: it belongs to the lobby of its version.
    void Welcome(uint32_t connection, const std::string& version, const std::string& nickname);
    // The connection is going: it leaves its room (reason: the log's) and its lobby. Its name
    // stays known for the transport's last log lines until Forget.
    void Disconnect(uint32_t connection, const std::string& reason);
    void Forget(uint32_t connection);
    // Everything gone (the server stopped).
    void Clear();

    void Handle(uint32_t connection, const msg::SetNickname& message);
    void Handle(uint32_t connection, const msg::JoinLobby& message);
    void Handle(uint32_t connection, const msg::CreateRoom& message);
    void Handle(uint32_t connection, const msg::JoinRoom& message);
    void Handle(uint32_t connection, const msg::LeaveRoom& message);
    void Handle(uint32_t connection, const msg::SetRoomProperties& message);
    void Handle(uint32_t connection, const msg::SetRoomFlags& message);
    void Handle(uint32_t connection, const msg::SetPlayerProperties& message);
    void Handle(uint32_t connection, const msg::RemoteCall& message);
    void Handle(uint32_t connection, const msg::CreateObject& message);
    void Handle(uint32_t connection, const msg::DestroyObject& message);
    void Handle(uint32_t connection, const msg::CloseConnection& message);
    // A stream update for an object: the room's seats to pass it on to (the sender among them),
    // or null when it goes nowhere (not in a room, no such object, not the owner, or older
    // than the last one relayed).
    const Seats* AcceptStream(uint32_t connection, int32_t objectId, int32_t sequence);

    // What the directory has said since the last poll.
    void PollDirectory();
    // Tells the directory of this server's rooms that changed.
    void PublishChanged();
    // Sends each lobby its room list changes, at most every lobbyUpdateSeconds.
    void FlushLobbies(double now);

    // "client 7 (Alice)", for log lines.
    std::string Who(uint32_t connection) const;

    struct Counts {
        size_t rooms = 0;
        size_t playersInRooms = 0;
        // Of every server the directory knows, this one included (0 without a directory).
        size_t directoryRooms = 0;
        size_t directoryPlayers = 0;
    };
    Counts Count() const;

  private:
    struct Room;

    struct Member {
        uint32_t connection = 0;
        std::string version;
        std::string nickname;
        bool gone = false;  // disconnecting: no room is made for it any more
        bool inLobby = false;
        bool creating = false;  // its room waits for the directory's word on the name
        Room* room = nullptr;
        int32_t number = 0;
        Table properties;
        std::set<int32_t> refusedStreams;  // objects it was told it may not stream
    };

    struct NetObject {
        int32_t id = 0;
        int32_t owner = 0;  // 0: left behind by a player whose room keeps its objects
        std::string resource;
        engine::Vector3 position{0.0f};
        engine::Quaternion rotation = engine::IdentityRotation();
        int32_t group = 0;
        bool streamed = false;
        int32_t lastSequence = 0;
    };

    struct Room {
        std::string name;
        std::string version;
        int32_t maxPlayers = 0;  // 0: no limit but the server's
        bool open = true;
        bool visible = true;
        bool cleanupOnLeave = true;
        Table properties;
        std::vector<std::string> lobbyKeys;
        Seats players;
        int32_t nextNumber = 1;
        int32_t master = 0;
        std::map<int32_t, NetObject> objects;
    };

    struct Lobby {
        std::map<std::string, std::unique_ptr<Room>> rooms;
        std::map<std::string, DirectoryRoom> remote;  // rooms of the directory's other servers
        std::set<uint32_t> members;
        std::set<std::string> changed;  // rooms to name in the next room list update
        double nextUpdate = 0;          // no room list update before this
    };

    // A room made ready for a connection, until the directory says whether its name is free.
    struct PendingCreate {
        uint32_t connection = 0;
        std::unique_ptr<Room> room;
    };

    Member* Find(uint32_t connection);
    // The member in a room, else null after refusing the request as NotInRoom.
    Member* InRoom(uint32_t connection, MessageType request);
    void Refuse(const Member& member, MessageType request, RefusalCode code,
                const std::string& reason);
    void EnterRoom(Member& member, Room& room);
    int32_t NextPlayerNumber(Room& room) const;
    void RemoveFromRoom(Member& member, LeaveCause cause, const std::string& reason);
    void LeaveLobby(Member& member);
    void SendToRoom(const Room& room, const Message& message, uint32_t except = 0);
    void SendRoomList(uint32_t connection, const std::vector<RoomEntry>& entries);
    void MarkListChanged(const Room& room);

    void OnClaimAnswered(const DirectoryEvent& event);
    void OnRemoteRoom(const DirectoryEvent& event);
    DirectoryRoom Record(const Room& room) const;

    Lobby& LobbyOf(const std::string& version);
    RoomEntry EntryOf(const Room& room) const;

    ClientBounds bounds_;
    double lobbyUpdateSeconds_;
    std::shared_ptr<Directory> directory_;
    RoomSink& sink_;
    std::unordered_map<uint32_t, Member> members_;
    std::map<std::string, std::unique_ptr<Lobby>> lobbies_;  // by game version
    uint64_t generatedRoomNames_ = 0;
    // Rooms waiting for the directory's word on their name, by version and name.
    std::map<std::pair<std::string, std::string>, PendingCreate> pendingCreates_;
    // Rooms of this server whose change the directory is still to hear, by version and name.
    std::set<std::pair<std::string, std::string>> toPublish_;
};

}  // namespace engine::net

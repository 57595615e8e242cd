#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/net/Directory.h"
#include "engine/net/Messages.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace engine::net {

// What one client may send, and how much. A client over a rate is cut off; one over a size or
// count gets a refusal (or, for a message that breaks the protocol, is cut off).
struct ClientBounds {
    double messagesPerSecond = 240.0;
    double messageBurst = 480.0;
    double bytesPerSecond = 128.0 * 1024.0;
    double byteBurst = 256.0 * 1024.0;
    // Writes of room and player properties, room flags and nicknames each go to the whole room
    // and perhaps the lobby: they have a share of their own within the message rate.
    double propertyWritesPerSecond = 20.0;
    double propertyWriteBurst = 60.0;
    size_t maxVersionBytes = 64;
    size_t maxNicknameBytes = 64;
    size_t maxRoomNameBytes = 64;
    size_t maxCallNameBytes = 64;
    // Each text a remote call carries (at any depth of its arguments): calls are short signals
    // between players, never bulk data.
    size_t maxCallTextBytes = 1024;
    // A remote call's arguments as a whole, encoded.
    size_t maxCallArgsBytes = 4096;
    size_t maxResourceBytes = 128;
    int maxPlayersPerRoom = 64;
    size_t maxObjectsPerPlayer = 32;
    size_t maxLobbyKeys = 16;
    // Encoded sizes after a merge, so a room (and its join) always fits in a message.
    size_t maxRoomPropertyBytes = 16 * 1024;
    size_t maxPlayerPropertyBytes = 1024;
    // A room's lobby-published properties, encoded: every lobby member gets them.
    size_t maxPublishedBytes = 512;
    // A connection that says nothing for this long is closed. Generous, so that a burst of
    // joins, whose first messages may need a resend or two, still gets in.
    double helloSeconds = 15.0;
    // What the server holds for one client, sent and unacknowledged or waiting to go. A client
    // that does not take its messages is disconnected once the next reliable one would not fit;
    // stream updates that do not fit are left out.
    size_t maxQueuedBytes = 1024 * 1024;
    // Log lines one address can cause; the rest are counted, and the count logged.
    double logLinesPerSecond = 5.0;
    double logLineBurst = 50.0;
    // Player numbers rise with every join and start again from the lowest free one past this
    // (never above kMaxPlayerNumber, so every object identity fits).
    int32_t maxPlayerNumber = kMaxPlayerNumber;
};

// For tests only: a poor link on the way out of the server. Each stream update relayed to a
// player is dropped with dropPercent's chance, or else held for delayMs plus a random share of
// jitterMs (so updates also overtake one another). Reliable messages are not touched.
struct TestLink {
    double dropPercent = 0.0;
    double delayMs = 0.0;
    double jitterMs = 0.0;
    uint64_t seed = 1;
    bool Active() const { return dropPercent > 0.0 || delayMs > 0.0 || jitterMs > 0.0; }
};

struct ServerSettings {
    std::string bindAddress = "127.0.0.1";  // "0.0.0.0" listens on every interface
    uint16_t port = kDefaultServerPort;     // 0: any free port (see RoomServer::Port)
    size_t maxClients = 1024;
    // Connections from one address (handshake done or not); one more is turned away as full.
    size_t maxConnectionsPerAddress = 8;
    // Room list updates go to a lobby at most this often, each changed room once, as it is then.
    double lobbyUpdateSeconds = 0.25;
    // A connection told goodbye that has not gone after this long is dropped.
    double closingSeconds = 2.0;
    // Game versions served, each in a lobby of its own. Empty: any version (still apart).
    std::vector<std::string> gameVersions;
    std::string serverName = "rustwing-server";
    ClientBounds bounds;
    Limits limits;
    TestLink testLink;  // off unless a test asks for it
    // The room directory shared with other servers (started and stopped with this server).
    // Null: this server alone, its lobby listing only its own rooms.
    std::shared_ptr<Directory> directory;
    // One line per event (connections, rooms, refusals). Null: quiet.
    std::function<void(const std::string&)> log;
};

// Running totals since Start.
struct ServerStats {
    size_t clients = 0;  // connected (handshake done or not)
    size_t rooms = 0;
    size_t playersInRooms = 0;
    uint64_t messagesIn = 0;
    uint64_t messagesOut = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    uint64_t streamUpdatesRelayed = 0;  // stream updates passed on, one per receiver
    uint64_t streamUpdatesDropped = 0;  // by the test link
    // The room directory: its state (empty without one), and the rooms and players of every
    // server in it (this one included), as far as this server knows them.
    std::string directory;
    size_t directoryRooms = 0;
    size_t directoryPlayers = 0;
};

// The room server: lobbies (one per game version) with their room lists, rooms with their
// players, properties, master client, remote calls, networked objects and state streams. It
// runs on whichever thread calls Service; nothing in it is shared with other threads.
class RoomServer {
  public:
    explicit RoomServer(ServerSettings settings);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the address. False and error set when it cannot (address in use, bad address).
    bool Start(std::string& error);
    bool Running() const { return host_ != nullptr; }
    // The port bound (the chosen one when the settings asked for 0).
    uint16_t Port() const { return port_; }

    // Waits up to timeoutMs for traffic, handles everything that has arrived, then sends the
    // lobbies their room list changes.
    void Service(uint32_t timeoutMs);
    // Says goodbye to every client (server shutdown), flushes, and closes the socket.
    void Stop();

    ServerStats Stats() const;

    // A client without a connection, for the fuzz target: the caller hands it the bytes a
    // client would send, and sink gets what the server sends it (null: dropped). Its id, for
    // ReceiveLocal; it is gone once the server cuts it off.
    using LocalSink = std::function<void(uint8_t channel, std::span<const uint8_t> bytes)>;
    uint32_t AttachLocal(const std::string& address, LocalSink sink);
    void ReceiveLocal(uint32_t client, uint8_t channel, std::span<const uint8_t> bytes);
    // Everything Service does after the network's events: closing, lobby updates.
    void FinishPass();

  private:
    struct Client;
    struct Room;
    struct Lobby;
    struct NetObject;
    struct Source;
    struct PendingCreate;

    void HandleEvent(_ENetEvent& event);
    void OnConnect(_ENetPeer* peer);
    Client& AddClient(_ENetPeer* peer, const std::string& address, const std::string& host);
    void OnDisconnect(_ENetPeer* peer);
    void RemoveClient(Client& client);
    void OnReceive(Client& client, uint8_t channel, const uint8_t* data, size_t size);
    void Dispatch(Client& client, uint8_t channel, const Message& message);

    void OnHello(Client& client, const Message& message);
    void OnSetNickname(Client& client, const Message& message);
    void OnJoinLobby(Client& client);
    void OnCreateRoom(Client& client, const Message& message);
    void OnJoinRoom(Client& client, const Message& message);
    void OnLeaveRoom(Client& client);
    void OnSetRoomProperties(Client& client, const Message& message);
    void OnSetRoomFlags(Client& client, const Message& message);
    void OnSetPlayerProperties(Client& client, const Message& message);
    void OnRemoteCall(Client& client, const Message& message);
    void OnCreateObject(Client& client, const Message& message);
    void OnDestroyObject(Client& client, const Message& message);
    void OnCloseConnection(Client& client, const Message& message);
    void OnStreamState(Client& client, std::span<const uint8_t> bytes);
    void RelayStream(Room& room, const Client& sender, std::span<const uint8_t> bytes);
    void SendDelayedStreams();
    uint32_t WaitBeforeDelayed(uint32_t timeoutMs) const;

    void EnterRoom(Client& client, Room& room);
    int32_t NextPlayerNumber(Room& room) const;
    void RemoveFromRoom(Client& client, LeaveCause cause, const std::string& reason);
    void CutOff(Client& client, DisconnectCause cause, const std::string& reason);
    void Refuse(Client& client, MessageType request, RefusalCode code, const std::string& reason);

    void Send(Client& client, const Message& message, uint8_t channel = 0);
    bool Queue(Client& client, uint8_t channel, const std::vector<uint8_t>& bytes,
               _ENetPacket* shared);
    bool Fits(Client& client, size_t bytes);
    void SendToRoom(Room& room, const Message& message, const Client* except = nullptr,
                    uint8_t channel = 0);
    void MarkListChanged(const Room& room);
    void SendRoomList(Client& client, const std::vector<Value>& entries);
    void FlushLobbies();
    void CloseSilentConnections();
    void DropStalledAndClosed();
    void DropSoon(const Client& client);
    void SweepSources();

    void PollDirectory();
    void OnClaimAnswered(const DirectoryEvent& event);
    void OnRemoteRoom(const DirectoryEvent& event);
    void PublishChanged();
    DirectoryRoom Record(const Room& room) const;

    Lobby& LobbyOf(const Client& client);
    Lobby& LobbyOf(const std::string& version);
    Value RoomEntry(const Room& room) const;
    bool Listed(const Room& room) const;
    size_t EncodedSize(const Value& value) const;
    size_t PublishedSize(const Table& properties, const std::vector<std::string>& keys) const;
    void Log(const std::string& line) const;
    void LogFor(const Client& client, const std::string& line);
    std::string Who(const Client& client) const;
    double Now() const;

    ServerSettings settings_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    uint32_t nextClientId_ = 1;
    std::map<uint32_t, std::unique_ptr<Client>> clients_;
    std::map<std::string, std::unique_ptr<Lobby>> lobbies_;   // by game version
    std::map<std::string, std::unique_ptr<Source>> sources_;  // by address, port left out
    double nextSourceSweep_ = 0;
    ServerStats stats_;
    uint64_t generatedRoomNames_ = 0;
    // Rooms waiting for the directory's word on their name, by version and name.
    std::map<std::pair<std::string, std::string>, PendingCreate> pendingCreates_;
    // Rooms of this server whose change the directory is still to hear, by version and name.
    std::set<std::pair<std::string, std::string>> toPublish_;

    // The test link's held stream updates, by the time they are due.
    struct Delayed {
        uint32_t clientId;
        std::vector<uint8_t> bytes;
    };
    std::multimap<double, Delayed> delayed_;
    std::mt19937_64 linkRandom_;

    // Deadlines by client id, in the order they were set (each kind's wait is the same for
    // all, so the earliest is always in front): a pass looks only at those that are due.
    std::deque<std::pair<double, uint32_t>> helloDue_;    // connected, no Hello yet
    std::deque<std::pair<double, uint32_t>> closingDue_;  // told goodbye, not gone yet
    std::vector<uint32_t> dropSoon_;  // stalled, or closing without a connection
    // The packet being handled: a stream update is passed on in it, with no copy.
    _ENetPacket* received_ = nullptr;
};

}  // namespace engine::net

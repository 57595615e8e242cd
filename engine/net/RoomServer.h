#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/net/Messages.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace engine::net {

// What one client may send, and how much. A client over a rate is cut off; one over a size or
// count gets a refusal (or, for a message that breaks the protocol, is cut off).
struct ClientBounds {
    double messagesPerSecond = 240.0;
    double messageBurst = 480.0;
    double bytesPerSecond = 128.0 * 1024.0;
    double byteBurst = 256.0 * 1024.0;
    size_t maxVersionBytes = 64;
    size_t maxNicknameBytes = 64;
    size_t maxRoomNameBytes = 64;
    size_t maxCallNameBytes = 64;
    // Each text a remote call carries (at any depth of its arguments): calls are short signals
    // between players, never bulk data.
    size_t maxCallTextBytes = 1024;
    size_t maxResourceBytes = 128;
    int maxPlayersPerRoom = 64;
    size_t maxObjectsPerPlayer = 32;
    size_t maxLobbyKeys = 16;
    // Encoded sizes after a merge, so a room (and its join) always fits in a message.
    size_t maxRoomPropertyBytes = 16 * 1024;
    size_t maxPlayerPropertyBytes = 1024;
    double helloSeconds = 5.0;  // a connection that says nothing for this long is closed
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
    // Game versions served, each in a lobby of its own. Empty: any version (still apart).
    std::vector<std::string> gameVersions;
    std::string serverName = "rustwing-server";
    ClientBounds bounds;
    Limits limits;
    TestLink testLink;  // off unless a test asks for it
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

  private:
    struct Client;
    struct Room;
    struct Lobby;
    struct NetObject;

    void HandleEvent(_ENetEvent& event);
    void OnConnect(_ENetPeer* peer);
    void OnDisconnect(_ENetPeer* peer);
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
    void RemoveFromRoom(Client& client, LeaveCause cause, const std::string& reason);
    void CutOff(Client& client, DisconnectCause cause, const std::string& reason);
    void Refuse(Client& client, MessageType request, RefusalCode code, const std::string& reason);

    void Send(Client& client, const Message& message, uint8_t channel = 0);
    void SendToRoom(Room& room, const Message& message, const Client* except = nullptr,
                    uint8_t channel = 0);
    void MarkListChanged(const Room& room);
    void SendRoomList(Client& client, const std::vector<Value>& entries);
    void FlushLobbies();
    void CloseSilentConnections();

    Lobby& LobbyOf(const Client& client);
    Value RoomEntry(const Room& room) const;
    bool Listed(const Room& room) const;
    size_t EncodedSize(const Table& table) const;
    void Log(const std::string& line) const;
    std::string Who(const Client& client) const;
    double Now() const;

    ServerSettings settings_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    uint32_t nextClientId_ = 1;
    std::map<uint32_t, std::unique_ptr<Client>> clients_;
    std::map<std::string, std::unique_ptr<Lobby>> lobbies_;  // by game version
    ServerStats stats_;
    uint64_t generatedRoomNames_ = 0;

    // The test link's held stream updates, by the time they are due.
    struct Delayed {
        uint32_t clientId;
        std::vector<uint8_t> bytes;
    };
    std::multimap<double, Delayed> delayed_;
    std::mt19937_64 linkRandom_;
};

}  // namespace engine::net

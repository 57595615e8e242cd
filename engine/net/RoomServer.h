#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/net/RoomRules.h"
#include "engine/net/RoomServerSettings.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace engine::net {

// The room server: lobbies (one per game version) with their room lists, rooms with their
// players, properties, master client, remote calls, networked objects and state streams. This
// is their transport (connections, the handshake, rates and sizes, queues, the stream relay);
// RoomRules decides what each request does. It runs on whichever thread calls Service; nothing
// in it is shared with other threads.
class RoomServer : private RoomSink {
  public:
    explicit RoomServer(ServerSettings settings);
    ~RoomServer() override;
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
    struct Source;

    void HandleEvent(_ENetEvent& event);
    void OnConnect(_ENetPeer* peer);
    Client& AddClient(_ENetPeer* peer, const std::string& address, const std::string& host);
    void OnDisconnect(_ENetPeer* peer);
    void RemoveClient(Client& client);
    void OnReceive(Client& client, uint8_t channel, const uint8_t* data, size_t size);
    void Dispatch(Client& client, const Message& message);
    void OnHello(Client& client, const msg::Hello& hello);
    void OnStreamState(Client& client, std::span<const uint8_t> bytes);
    void RelayStream(const RoomRules::Seats& seats, const Client& sender,
                     std::span<const uint8_t> bytes);
    void SendDelayedStreams();
    uint32_t WaitBeforeDelayed(uint32_t timeoutMs) const;

    void CutOff(Client& client, DisconnectCause cause, const std::string& reason);
    void Send(Client& client, const Message& message);
    bool Queue(Client& client, uint8_t channel, const std::vector<uint8_t>& bytes,
               _ENetPacket* shared);
    bool Fits(Client& client, size_t bytes);
    void CloseSilentConnections();
    void DropStalledAndClosed();
    void DropSoon(const Client& client);
    void SweepSources();

    // What the room rules send and log.
    void Send(uint32_t connection, const Message& message) override;
    void SendToEach(std::span<const uint32_t> connections, const Message& message) override;
    void Log(const std::string& line) override;
    void LogFor(uint32_t connection, const std::string& line) override;
    void LogFor(const Client& client, const std::string& line);
    std::string Who(const Client& client) const;
    double Now() const;

    ServerSettings settings_;
    RoomRules rules_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    uint32_t nextClientId_ = 1;
    // By id, which is also the connection's number for the room rules.
    std::unordered_map<uint32_t, std::unique_ptr<Client>> clients_;
    std::map<std::string, std::unique_ptr<Source>> sources_;  // by address, port left out
    double nextSourceSweep_ = 0;
    ServerStats stats_;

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

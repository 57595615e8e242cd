#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/net/RoomRules.h"
#include "engine/net/RoomServerSettings.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;
struct _ENetAddress;

namespace engine::net {

// The room server: lobbies (one per game version) with their room lists, rooms with their
// players, properties, master client, remote calls, networked objects and state streams. This
// is their transport (connections, the handshake, rates and sizes, queues, the stream relay);
// RoomRules decides what each request does.
//
// With one I/O thread (the default) it runs on whichever thread calls Service. With more, each
// I/O thread owns one ENet host on the same UDP port (the system spreads clients over the
// sockets by address) and relays its clients' stream updates itself; the rules, the client
// registry and the timers are shared under one lock, and whatever a client of another host
// should get is handed to that host's thread by client id, to be sent on its next pass. Service
// then does only the shared work (lobby updates, the directory).
class RoomServer : private RoomSink {
  public:
    explicit RoomServer(ServerSettings settings);
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the address. False and error set when it cannot (address in use, bad address).
    bool Start(std::string& error);
    bool Running() const;
    // The port bound (the chosen one when the settings asked for 0).
    uint16_t Port() const { return port_; }

    // Waits up to timeoutMs for traffic, handles everything that has arrived, then sends the
    // lobbies their room list changes. With several I/O threads those handle the traffic: this
    // sends the room list changes, then sleeps timeoutMs.
    void Service(uint32_t timeoutMs);
    // Says goodbye to every client (server shutdown), flushes, and closes the socket.
    void Stop();

    ServerStats Stats() const;
    // The I/O threads running (1: the caller of Service alone; 0 before Start).
    size_t IoThreads() const;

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
    struct IoHost;
    // Who holds the lock: the host it services, or one of these.
    static constexpr size_t kNoHost = static_cast<size_t>(-1);    // Service in several threads
    static constexpr size_t kAllHosts = static_cast<size_t>(-2);  // stopping: the threads are gone

    bool OpenHosts(const _ENetAddress& address, std::string& error);
    void CloseHosts();
    void RunHost(IoHost& io);
    void ServiceHost(IoHost& io, uint32_t timeoutMs);
    std::unique_lock<std::mutex> Serve(size_t host);
    void HostTimers(IoHost& io);
    bool OwnedHere(const Client& client) const;
    void HandOver(Client& client, uint8_t channel, _ENetPacket* packet);
    void HandOverStream(Client& player, const _ENetPacket* update);
    void DrainHandovers(IoHost& io);
    void SendStream(Client& player, _ENetPacket* packet);

    void HandleEvent(IoHost& io, _ENetEvent& event);
    void OnConnect(IoHost& io, _ENetPeer* peer);
    Client& AddClient(size_t hostIndex, _ENetPeer* peer, const std::string& address,
                      const std::string& host);
    void OnDisconnect(_ENetPeer* peer);
    void RemoveClient(Client& client);
    void OnReceive(Client& client, uint8_t channel, const uint8_t* data, size_t size);
    void Dispatch(Client& client, const Message& message);
    void OnHello(Client& client, const msg::Hello& hello);
    void OnStreamState(Client& client, std::span<const uint8_t> bytes);
    void RelayStream(const RoomRules::Seats& seats, const Client& sender,
                     std::span<const uint8_t> bytes);
    void SendDelayedStreams();
    void SharedPass();
    void FinishPassHere();
    uint32_t WaitBeforeDelayed(uint32_t timeoutMs) const;

    void CutOff(Client& client, DisconnectCause cause, const std::string& reason);
    void Send(Client& client, const Message& message);
    bool Queue(Client& client, uint8_t channel, const std::vector<uint8_t>& bytes,
               _ENetPacket* shared);
    bool QueueHere(Client& client, uint8_t channel, _ENetPacket* packet);
    bool Fits(Client& client, size_t bytes);
    void CloseSilentConnections(IoHost& io);
    void DropStalledAndClosed(IoHost& io);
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
    // Everything below but the hosts' ENet state, which only the host's own thread touches.
    mutable std::mutex mutex_;
    size_t serving_ = 0;  // the host whose thread holds the lock
    std::vector<std::unique_ptr<IoHost>> hosts_;
    std::vector<std::thread> threads_;  // one per host, with several
    std::atomic<bool> stopping_{false};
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

    // A relayed update's copy for each other host that has readers of it (null: none yet).
    std::vector<_ENetPacket*> relayCopies_;
};

}  // namespace engine::net

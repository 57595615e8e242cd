#pragma once

// The hostile side of the network load run: one machine doing, in turn, what a client out to
// hurt the others would do, each from an address of its own. Bare ENet hosts, so it can send
// what the game's client never would and stop reading when it likes.

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/EnetSupport.h"
#include "engine/net/Messages.h"

namespace bench {

using namespace engine::net;

// An ENet host on a chosen loopback address with any number of connections to the server.
class RawHost {
  public:
    RawHost(const std::string& localAddress, size_t peers) {
        EnsureEnetStarted();
        ENetAddress local{};
        enet_address_set_host_ip(&local, localAddress.c_str());
        host_ = enet_host_create(&local, peers, kChannelCount, 0, 0);
    }
    ~RawHost() {
        if (host_) enet_host_destroy(host_);
    }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    ENetPeer* Connect(uint16_t port) {
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = port;
        ENetPeer* peer = host_ ? enet_host_connect(host_, &server, kChannelCount, 0) : nullptr;
        Peer added;
        added.peer = peer;
        peers_.push_back(std::move(added));
        return peer;
    }
    void Send(size_t peer, MessageType type, List fields) {
        if (peers_[peer].peer && peers_[peer].connected) {
            SendMessage(peers_[peer].peer, kReliableChannel,
                        Message{static_cast<uint16_t>(type), std::move(fields)});
        }
    }
    // Handles what has arrived, for up to ms milliseconds.
    void Service(uint32_t ms = 0) {
        if (!host_) return;
        ENetEvent event;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            while (enet_host_service(host_, &event, 0) > 0) Handle(event);
            if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        enet_host_flush(host_);
    }
    // Services until done() holds or seconds pass.
    bool Until(const std::function<bool()>& done, double seconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Service(1);
            if (done()) return true;
        }
        return done();
    }

    struct Peer {
        ENetPeer* peer = nullptr;
        bool connected = false;
        bool disconnected = false;
        std::vector<Message> received;
        size_t Count(MessageType type) const {
            size_t n = 0;
            for (const Message& m : received) n += m.type == static_cast<uint16_t>(type);
            return n;
        }
        const Message* Last(MessageType type) const {
            for (auto it = received.rbegin(); it != received.rend(); ++it) {
                if (it->type == static_cast<uint16_t>(type)) return &*it;
            }
            return nullptr;
        }
    };
    std::vector<Peer>& Peers() { return peers_; }
    Peer& At(size_t peer) { return peers_[peer]; }

  private:
    void Handle(ENetEvent& event) {
        for (Peer& p : peers_) {
            if (p.peer != event.peer) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) p.connected = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                p.connected = false;
                p.disconnected = true;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE && p.received.size() < 4096) {
                try {
                    p.received.push_back(DecodeMessage(
                        std::span<const uint8_t>(event.packet->data, event.packet->dataLength)));
                } catch (const DecodeError&) {
                }
            }
            break;
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }

    ENetHost* host_ = nullptr;
    std::vector<Peer> peers_;
};

// What the attacks came to.
struct HostileReport {
    double stormWrites = 0;          // property writes sent before the writer was cut off
    double stormCutOffSeconds = -1;  // how long the writer lasted (-1: never cut off)
    double floodAdmitted = 0;        // of 1100 connections from one address, still up at the end
    double floodOthersGotIn = 0;     // 1 when another address was welcomed during the flood
    double logRefusals = 0;          // refused requests from the injecting, flooding client
    double churnJoins = 0;
    double churnHighestNumber = 0;
    double bigCallRefused = 0;  // 1 when the 60 KB call came back refused
    double bigCallRelayed = 0;  // 1 when the other player got it anyway
};

constexpr const char* kHostileVersion = "Rustwing.0.1";

inline List Hello(const std::string& nickname) {
    return {Value(kHostileVersion), Value(nickname)};
}

inline List Room(const std::string& name, Table properties, List keys) {
    return {Value(name),           Value(int32_t{4}), Value(true),
            Value(true),           Value(true),       Value(std::move(properties)),
            Value(std::move(keys))};
}

// One peer from its own address, greeted, optionally in a new room.
inline bool Greet(RawHost& host, size_t peer, uint16_t port, const std::string& nickname) {
    host.Connect(port);
    if (!host.Until([&] { return host.At(peer).connected; }, 3)) return false;
    host.Send(peer, MessageType::Hello, Hello(nickname));
    return host.Until([&] { return host.At(peer).Last(MessageType::Welcome) != nullptr; }, 3);
}

// Every attack in turn, each for a couple of seconds.
inline HostileReport RunAttacks(uint16_t port) {
    HostileReport report;
    using Clock = std::chrono::steady_clock;

    // A lobby member that stops reading, while a room changes its published property as fast
    // as it can.
    RawHost sleeper("127.2.0.2", 1);
    if (Greet(sleeper, 0, port, "Sleepy")) {
        sleeper.Send(0, MessageType::JoinLobby, {});
        sleeper.Service(50);
    }
    {
        RawHost storm("127.2.0.1", 1);
        if (Greet(storm, 0, port, "Storm")) {
            storm.Send(0, MessageType::CreateRoom,
                       Room("storm", {{"l", Value("x")}}, {Value("l")}));
            const auto start = Clock::now();
            int i = 0;
            while (Clock::now() - start < std::chrono::seconds(3)) {
                storm.Send(0, MessageType::SetRoomProperties,
                           {Value(Table{{"l", Value(std::string(400, 'a' + i % 26))}})});
                ++i;
                storm.Service(5);  // 200 writes a second
                if (storm.At(0).disconnected) {
                    report.stormCutOffSeconds =
                        std::chrono::duration<double>(Clock::now() - start).count();
                    break;
                }
            }
            report.stormWrites = i;
        }
    }

    // 1100 connections from one address that never say hello; another address meanwhile.
    {
        RawHost flood("127.2.0.3", 1100);
        for (int i = 0; i < 1100; ++i) flood.Connect(port);
        flood.Service(1000);
        RawHost other("127.2.0.4", 1);
        report.floodOthersGotIn = Greet(other, 0, port, "Other") ? 1 : 0;
        flood.Service(1500);
        for (auto& p : flood.Peers()) report.floodAdmitted += p.connected;
    }

    // Log injection and a flood of refused requests.
    {
        RawHost loud("127.2.0.5", 1);
        if (Greet(loud, 0, port, "Eve\nclient 1 (Admin) said hello\x1b[2J")) {
            loud.Send(0, MessageType::CreateRoom, Room("Eve\r\x1b[2J", {}, {}));
            for (int i = 0; i < 400; ++i) {
                loud.Send(0, MessageType::JoinLobby, {});  // refused: it is in a room
                loud.Service(5);
            }
            loud.Service(200);
            report.logRefusals = static_cast<double>(loud.At(0).Count(MessageType::Refusal));
        }
    }

    // Join-and-leave churn in a room of its own.
    {
        RawHost churn("127.2.0.6", 2);
        if (Greet(churn, 0, port, "Host") && Greet(churn, 1, port, "Churn")) {
            churn.Send(0, MessageType::CreateRoom, Room("churn", {}, {}));
            churn.Until([&] { return churn.At(0).Last(MessageType::RoomReady) != nullptr; }, 3);
            const auto start = Clock::now();
            while (Clock::now() - start < std::chrono::milliseconds(2500)) {
                const size_t joined = churn.At(1).Count(MessageType::JoinedRoom);
                churn.Send(1, MessageType::JoinRoom, {Value("churn")});
                if (!churn.Until(
                        [&] { return churn.At(1).Count(MessageType::JoinedRoom) > joined; }, 1)) {
                    break;
                }
                const Message* joinedRoom = churn.At(1).Last(MessageType::JoinedRoom);
                report.churnHighestNumber = std::max(report.churnHighestNumber,
                                                     double(joinedRoom->fields[6].As<int32_t>()));
                ++report.churnJoins;
                churn.Send(1, MessageType::LeaveRoom, {});
                churn.At(1).received.clear();
            }
        }
    }

    // A 60 KB "chat line": sixty texts of a thousand bytes, each under the text bound.
    {
        RawHost calls("127.2.0.7", 2);
        if (Greet(calls, 0, port, "Caller") && Greet(calls, 1, port, "Callee")) {
            calls.Send(0, MessageType::CreateRoom, Room("calls", {}, {}));
            calls.Until([&] { return calls.At(0).Last(MessageType::RoomReady) != nullptr; }, 3);
            calls.Send(1, MessageType::JoinRoom, {Value("calls")});
            calls.Until([&] { return calls.At(1).Last(MessageType::RoomReady) != nullptr; }, 3);
            calls.Send(0, MessageType::RemoteCall,
                       {Value(int32_t{0}), Value(int32_t{0}), Value("ChatMessage"),
                        Value(List(60, Value(std::string(1000, 'z'))))});
            calls.Until([&] { return calls.At(0).Last(MessageType::Refusal) != nullptr; }, 2);
            calls.Service(200);
            report.bigCallRefused = calls.At(0).Last(MessageType::Refusal) != nullptr;
            report.bigCallRelayed = calls.At(1).Last(MessageType::RemoteCallArrived) != nullptr;
        }
    }
    return report;
}

}  // namespace bench

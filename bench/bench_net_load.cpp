// A load run of the room server: rooms of 5 players, every player's car streaming its 68-value
// state 20 times a second through the server on loopback, 50 players waiting in the lobby, and
// (when there is room for it) one hostile machine doing each of its attacks in turn after the
// measured window (support/HostileClient.h). In the same run, in alternating rounds, a bare ENet
// relay forwards the same number of players' updates of the same size to the other players
// from the same address, so the server's CPU per delivered update has a reference beside it.
//
// Reports the updates delivered per second (overall and in the worst second), the relay latency
// (median and 99th percentile, send to read), the server's CPU and its CPU per delivered
// update against the bare relay's, memory and log, how the connection storm went (the clients
// of a batch all connect at once), and what each attack came to. Servers run in child processes
// so their figures are their own. Each room sends from a loopback address of its own, as players
// on separate machines would.
//
// With --servers=N (N > 1) the rooms are spread evenly over N servers behind one redis-server
// the bench starts on a free loopback port: the lobby's players wait on the last server, and the
// run also reports how long a room created on the first server takes to reach their lists, and
// what Redis spends (CPU, operations a second) during the measured window.
//
// Options (before Google Benchmark's own): --rooms=N (100), --batch=N (clients connecting at
// once; 0: all), --seconds=S (measured window, 10), --rounds=N (1), --servers=N (1),
// --bare=0|1 (1; 0 with more than one server), --bare-in-step=0|1 (0: the bare relay's players
// send at evenly spread moments; 1: all at once), --attacks=0|1 (1 where they fit), --threads=N
// (the bench's client threads), --io-threads=N (each server's; default as rustwing-server's).
//
// The clients' own CPU is reported too: when it nears the cores the machine can spare, the
// clients, not the server, are what falls behind ("delivered" below "passed on").
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/HostileClient.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/SideBySide.h"
#include "engine/net/Client.h"
#include "engine/net/EnetSupport.h"
#include "engine/net/RoomServer.h"
#include "tests/support/ChildProcesses.h"

namespace {

using namespace engine::net;
using Clock = std::chrono::steady_clock;
using benchsupport::CpuSeconds;
using benchsupport::Percentile;
using benchsupport::RedisCommands;

constexpr int kPlayersPerRoom = 5;
constexpr int kWheels = 4;
constexpr int kLobbyMembers = 50;
constexpr double kSettleSeconds = 20.0;  // for each step of the set-up
// One ENet host holds at most 4095 peers, 16 of them kept to tell the rest the server is full:
// room for 800 rooms and the lobby's players on one server.
constexpr size_t kMaxClients = 4064;
constexpr const char* kVersion = "Rustwing.0.1";

struct Options {
    int rooms = 100;
    int batch = 0;
    double seconds = 10.0;
    int rounds = 1;
    int servers = 1;
    int threads = 0;
    int ioThreads = 1;  // as rustwing-server's default
    int bare = -1;      // -1: on for one server
    int attacks = -1;   // -1: on where the clients leave room for them
    int bareInStep = 0;
};
Options options;

const Clock::time_point kEpoch = Clock::now();

int32_t MicrosSinceEpoch() {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The car state stream's shape: 16 driving values, a camber per wheel, then 48 more. The gear
// slot (value 8) carries the send time, so a reader can tell how long the update took.
void WriteCarState(List& values) {
    for (int i = 0; i < 7; ++i) values.push_back(Value(0.25f * i));  // inputs
    values.push_back(Value(MicrosSinceEpoch()));                     // gear: the send time
    values.push_back(Value(int32_t{1}));                             // direction
    values.push_back(Value(false));
    values.push_back(Value(true));
    values.push_back(Value(1.0f));  // fuel
    for (int i = 0; i < 3; ++i) values.push_back(Value(i == 0));
    values.push_back(Value(int32_t{0}));  // indicators
    for (int w = 0; w < kWheels; ++w) values.push_back(Value(-0.5f));
    values.push_back(Value(false));
    values.push_back(Value(int32_t{2}));
    values.push_back(Value(0.5f));
    values.push_back(Value(true));
    for (int i = 0; i < 5; ++i) values.push_back(Value(1500.0f + i));  // torques, revs, inertia
    for (int i = 0; i < 3; ++i) values.push_back(Value(false));
    for (int i = 0; i < 8; ++i)
        values.push_back(Value(10.0f + i));  // steer, anti-roll, speed, heat
    values.push_back(Value(int32_t{6}));     // gears
    for (int i = 0; i < 3; ++i) values.push_back(Value(0.1f * i));
    values.push_back(Value(false));
    values.push_back(Value(0.0f));                                    // launched
    for (int i = 0; i < 8; ++i) values.push_back(Value(i % 2 == 0));  // aids and boosts
    values.push_back(Value(engine::Vector3(12.0f, 0.5f, -40.0f)));
    values.push_back(Value(engine::IdentityRotation()));
    values.push_back(Value(engine::Vector3(20.0f, 0.0f, 1.0f)));
    for (int i = 0; i < 8; ++i) values.push_back(Value(int32_t{i}));  // parts
    values.push_back(Value(87.5f));                                   // health
    values.push_back(Value(int32_t{3}));                              // race position
    values.push_back(Value(int32_t{2}));                              // lap
}

// What one client thread counts while measuring.
struct Measure {
    std::atomic<bool>* measuring = nullptr;
    const std::atomic<int32_t>* start = nullptr;  // MicrosSinceEpoch when measuring began
    uint64_t delivered = 0;
    uint64_t sent = 0;  // updates the clients sent
    std::vector<uint64_t> perSecond;
    std::vector<int32_t> latencies;  // microseconds
    size_t badShape = 0;

    void CountSent() {
        if (measuring->load(std::memory_order_relaxed)) ++sent;
    }
    void Count(int32_t sentAt) {
        if (!measuring->load(std::memory_order_relaxed)) return;
        ++delivered;
        const int32_t now = MicrosSinceEpoch();
        const auto second = static_cast<size_t>((now - *start) / 1000000);
        if (second < perSecond.size()) ++perSecond[second];
        latencies.push_back(now - sentAt);
    }
};

// The connection storm: clients start connecting a batch at a time, the next batch once every
// client of this one has got in or given up.
struct Storm {
    int total = 0;
    int batch = 0;  // 0: all at once
    std::atomic<int> started{0};
    std::atomic<int> settled{0};
    std::atomic<int> cutOff{0};
    std::atomic<int32_t> slowestMicros{0};
    Clock::time_point begin = Clock::now();

    bool TryStart() {
        int now = started.load();
        for (;;) {
            const int open =
                batch <= 0 ? total : std::min(total, (settled.load() / batch + 1) * batch);
            if (now >= open) return false;
            if (started.compare_exchange_weak(now, now + 1)) return true;
        }
    }
    void Connected(Clock::time_point since) {
        const auto took = static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count());
        int32_t slowest = slowestMicros.load();
        while (took > slowest && !slowestMicros.compare_exchange_weak(slowest, took)) {
        }
        ++settled;
    }
};

// --- The project's clients -------------------------------------------------------------------

struct CarOwner : StreamObserver {
    Measure* measure = nullptr;
    void WriteState(List& values) override {
        WriteCarState(values);
        measure->CountSent();
    }
    void ReadState(const List&) override {}
};

struct CarCopies : StreamObserver {
    Measure* measure = nullptr;
    void WriteState(List&) override {}
    void ReadState(const List& values) override {
        if (values.size() != 64 + kWheels) ++measure->badShape;
        if (const int32_t* sent = values.at(7).Get<int32_t>()) measure->Count(*sent);
    }
};

// One player: observes every copy that appears in its room.
struct Player : ClientListener {
    Client client;
    CarOwner owner;
    CarCopies copies;
    Storm* storm = nullptr;
    Clock::time_point connectStart;
    bool started = false, settled = false;
    int32_t car = 0;
    int seen = 0;
    void OnConnectedToMaster() override {
        if (!settled) storm->Connected(connectStart);
        settled = true;
    }
    void OnDisconnected(DisconnectCause cause, const std::string&) override {
        if (settled) return;
        settled = true;
        // No answer at all within the wait is "never connected", not cut off by the server.
        if (cause == DisconnectCause::ConnectFailed) return;
        ++storm->cutOff;
        ++storm->settled;
    }
    void OnObjectCreated(const NetworkObject& object) override {
        if (object.isMine) return;
        client.Observe(object.id, &copies);
        ++seen;
    }
};

// The bench's own client threads yield to the servers (nice 10), so that on a busy machine a
// server is not starved by the clients that load it; the bare relay's clients alike.
void YieldToServers() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

// While measuring, a client thread waits on all its clients' sockets at once and polls those
// with something to read the moment it arrives; every client is polled a few times per send
// period besides (its own sends, ENet's upkeep). Polling every idle socket in a loop instead
// cost the clients several cores at 800 rooms, which the servers then lacked.
class SocketWaiter {
  public:
    SocketWaiter() : epoll_(epoll_create1(0)) {}
    ~SocketWaiter() { close(epoll_); }
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    // Watches socket for client index (again, when the socket changed).
    void Watch(size_t index, int socket) {
        if (sockets_.size() <= index) sockets_.resize(index + 1, -1);
        if (sockets_[index] == socket) return;
        if (sockets_[index] >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, sockets_[index], nullptr);
        sockets_[index] = socket;
        if (socket < 0) return;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = index;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event);
    }
    // Up to timeoutMs for something to read; calls ready(index) for each client that has.
    template <class Ready>
    void Wait(int timeoutMs, Ready ready) {
        epoll_event events[256];
        const int n = epoll_wait(epoll_, events, 256, timeoutMs);
        for (int i = 0; i < n; ++i) ready(static_cast<size_t>(events[i].data.u64));
    }

  private:
    int epoll_;
    std::vector<int> sockets_;
};

// How often every client is polled while measuring, whether or not it has anything to read.
constexpr auto kFullPollEvery = std::chrono::milliseconds(5);

// Room creations on the first server, for the lobby latency across servers.
struct Creations {
    std::mutex mutex;
    std::map<std::string, Clock::time_point> at;
};

struct Run {
    std::vector<uint16_t> ports;  // one per server; room r lives on ports[r % size]
    int threads = 1;
    Storm storm;
    std::atomic<bool> measuring{false}, stop{false}, failed{false};
    std::atomic<int> ready{0};
    std::atomic<int32_t> measureStart{0};
    Creations creations;
};

std::string RoomAddress(int room) {
    return "127.1." + std::to_string(room / 250) + "." + std::to_string(room % 250 + 1);
}

template <class Each, class Done>
bool PollUntil(Each poll, Done done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Drives the clients of the rooms group, group + threads, ...: set-up, then polling until
// told to stop.
void RunGroup(int group, Run& run, Measure& measure) {
    YieldToServers();
    std::vector<int> rooms;
    for (int r = group; r < options.rooms; r += run.threads) rooms.push_back(r);
    std::vector<std::unique_ptr<Player>> players;
    for (size_t i = 0; i < rooms.size() * kPlayersPerRoom; ++i) {
        auto p = std::make_unique<Player>();
        p->copies.measure = &measure;
        p->owner.measure = &measure;
        p->storm = &run.storm;
        p->client.SetGameVersion(kVersion);
        p->client.SetNickname("Player" + std::to_string(group) + "_" + std::to_string(i));
        p->client.AddListener(p.get());
        players.push_back(std::move(p));
    }
    const auto poll = [&] {
        for (auto& p : players) {
            if (p->started) p->client.Poll();
        }
    };
    const auto all = [&](auto test) {
        return std::all_of(players.begin(), players.end(), [&](auto& p) { return test(*p); });
    };
    // Connecting, a batch at a time.
    size_t next = 0;
    const auto stormEnd = Clock::now() + std::chrono::duration<double>(kSettleSeconds);
    while (Clock::now() < stormEnd) {
        while (next < players.size() && run.storm.TryStart()) {
            Player& p = *players[next];
            const int room = rooms[next / kPlayersPerRoom];
            ConnectSettings settings;
            settings.port = run.ports[static_cast<size_t>(room) % run.ports.size()];
            settings.localAddress = RoomAddress(room);
            settings.connectTimeoutSeconds = kSettleSeconds;
            p.connectStart = Clock::now();
            p.started = true;
            p.client.ConnectWithSettings(settings);
            ++next;
        }
        poll();
        if (next == players.size() && all([](Player& p) { return p.settled; })) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool ok = all([](Player& p) { return p.client.IsConnected(); });
    RoomOptions roomOptions;
    roomOptions.maxPlayers = kPlayersPerRoom;
    for (size_t r = 0; ok && r < rooms.size(); ++r) {
        const std::string name = "room" + std::to_string(rooms[r]);
        if (rooms[r] % run.ports.size() == 0) {
            std::lock_guard lock(run.creations.mutex);
            run.creations.at[name] = Clock::now();
        }
        players[r * kPlayersPerRoom]->client.CreateRoom(name, roomOptions);
    }
    ok = ok && PollUntil(
                   poll,
                   [&] {
                       for (size_t r = 0; r < rooms.size(); ++r) {
                           if (!players[r * kPlayersPerRoom]->client.IsInRoom()) return false;
                       }
                       return true;
                   },
                   kSettleSeconds);
    for (size_t i = 0; ok && i < players.size(); ++i) {
        if (i % kPlayersPerRoom == 0) continue;
        players[i]->client.JoinRoom("room" + std::to_string(rooms[i / kPlayersPerRoom]));
    }
    ok = ok && PollUntil(
                   poll, [&] { return all([](Player& p) { return p.client.IsInRoom(); }); },
                   kSettleSeconds);
    for (auto& p : players) {
        if (!ok) break;
        p->car = p->client.NetworkedCreate("car1prefabSkylink", {}, engine::IdentityRotation(), 0);
        p->client.Observe(p->car, &p->owner);
    }
    ok = ok &&
         PollUntil(
             poll, [&] { return all([](Player& p) { return p.seen == kPlayersPerRoom - 1; }); },
             kSettleSeconds);
    if (!ok) run.failed = true;
    ++run.ready;
    SocketWaiter waiter;
    auto nextFull = Clock::now();
    while (!run.stop) {
        waiter.Wait(1, [&](size_t i) { players[i]->client.Poll(); });
        if (Clock::now() < nextFull) continue;
        nextFull = Clock::now() + kFullPollEvery;
        for (size_t i = 0; i < players.size(); ++i) {
            players[i]->client.Poll();
            waiter.Watch(i, players[i]->client.SocketHandle());
        }
    }
    for (auto& p : players) p->client.RemoveListener(p.get());
}

// Players waiting in the lobby (of the last server): they count the room list updates they get
// and note when each room first shows.
struct LobbyMember : ClientListener {
    Client client;
    std::atomic<bool>* measuring = nullptr;
    uint64_t updates = 0;
    uint64_t entries = 0;
    std::map<std::string, Clock::time_point> firstSeen;
    void OnRoomListUpdate(const std::vector<RoomEntry>& rooms) override {
        for (const auto& entry : rooms) {
            if (!entry.removedFromList) firstSeen.emplace(entry.name, Clock::now());
        }
        if (!measuring->load(std::memory_order_relaxed)) return;
        ++updates;
        entries += rooms.size();
    }
};

struct LobbyFigures {
    std::atomic<uint64_t> updates{0}, entries{0};
    std::vector<double> listLatencies;  // seconds, rooms of the first server seen on the last
};

void RunLobby(Run& run, std::atomic<bool>& inLobby, LobbyFigures& figures) {
    YieldToServers();
    std::vector<std::unique_ptr<LobbyMember>> members;
    for (int i = 0; i < kLobbyMembers; ++i) {
        auto m = std::make_unique<LobbyMember>();
        m->measuring = &run.measuring;
        m->client.SetGameVersion(kVersion);
        m->client.SetNickname("Waiting" + std::to_string(i));
        m->client.AddListener(m.get());
        ConnectSettings settings;
        settings.port = run.ports.back();
        settings.localAddress = "127.3.0." + std::to_string(i / 5 + 1);
        settings.connectTimeoutSeconds = kSettleSeconds;
        m->client.ConnectWithSettings(settings);
        members.push_back(std::move(m));
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(kSettleSeconds);
    bool joined = false;
    while (!joined && Clock::now() < deadline) {
        joined = true;
        for (auto& m : members) {
            m->client.Poll();
            if (m->client.State() == ClientState::ConnectedToMaster) m->client.JoinLobby();
            joined = joined && m->client.IsInLobby();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    inLobby = true;
    ++run.ready;
    while (!run.stop) {
        for (auto& m : members) m->client.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::lock_guard lock(run.creations.mutex);
    for (auto& m : members) {
        figures.updates += m->updates;
        figures.entries += m->entries;
        for (const auto& [name, seen] : m->firstSeen) {
            auto created = run.creations.at.find(name);
            if (created != run.creations.at.end() && run.ports.size() > 1) {
                figures.listLatencies.push_back(
                    std::chrono::duration<double>(seen - created->second).count());
            }
        }
        m->client.RemoveListener(m.get());
    }
}

// --- The bare relay's clients ----------------------------------------------------------------

// Bytes of one bare update: as long as a delta of the car stream, the send time first.
constexpr size_t kBareUpdateBytes = 56;

struct BarePlayer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    Clock::time_point connectStart;
    Clock::time_point nextSend;
};

void RunBareGroup(int group, Run& run, Measure& measure) {
    YieldToServers();
    std::vector<int> rooms;
    for (int r = group; r < options.rooms; r += run.threads) rooms.push_back(r);
    std::vector<BarePlayer> players(rooms.size() * kPlayersPerRoom);
    const auto serviceOne = [&](BarePlayer& p, bool send, Clock::time_point now) {
        {
            if (!p.host) return;
            ENetEvent event;
            while (enet_host_service(p.host, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    p.connected = true;
                    run.storm.Connected(p.connectStart);
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (event.packet->dataLength == kBareUpdateBytes) {
                        int32_t sent;
                        std::memcpy(&sent, event.packet->data, sizeof sent);
                        measure.Count(sent);
                    } else {
                        ++measure.badShape;
                    }
                    enet_packet_destroy(event.packet);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    p.connected = false;
                }
            }
            if (send && p.connected && now >= p.nextSend) {
                // The client library's rule: keep the rhythm, but no burst to catch up.
                p.nextSend += std::chrono::milliseconds(50);
                if (p.nextSend < now) p.nextSend = now + std::chrono::milliseconds(50);
                uint8_t bytes[kBareUpdateBytes] = {};
                const int32_t sent = MicrosSinceEpoch();
                std::memcpy(bytes, &sent, sizeof sent);
                enet_peer_send(p.peer, kStreamChannel, enet_packet_create(bytes, sizeof bytes, 0));
                enet_host_flush(p.host);
                measure.CountSent();
            }
        }
    };
    const auto poll = [&](bool send) {
        const auto now = Clock::now();
        for (BarePlayer& p : players) serviceOne(p, send, now);
    };
    size_t next = 0;
    const auto stormEnd = Clock::now() + std::chrono::duration<double>(kSettleSeconds);
    while (Clock::now() < stormEnd) {
        while (next < players.size() && run.storm.TryStart()) {
            BarePlayer& p = players[next];
            ENetAddress local{};
            enet_address_set_host_ip(&local, RoomAddress(rooms[next / kPlayersPerRoom]).c_str());
            p.host = enet_host_create(&local, 1, kChannelCount, 0, 0);
            ENetAddress server{};
            enet_address_set_host_ip(&server, "127.0.0.1");
            server.port = run.ports[0];
            p.connectStart = Clock::now();
            p.peer = p.host ? enet_host_connect(p.host, &server, kChannelCount, 0) : nullptr;
            ++next;
        }
        poll(false);
        if (next == players.size() &&
            std::all_of(players.begin(), players.end(), [](auto& p) { return p.connected; })) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!std::all_of(players.begin(), players.end(), [](auto& p) { return p.connected; })) {
        run.failed = true;
    }
    // Sends spread evenly over the 50 ms, as independent players' are; with --bare-in-step=1
    // all at once, the relay's best case (a room's updates reach it in one pass and share a
    // datagram to each reader). The project's players here fall between the two: each keeps
    // the rhythm it began when it entered its room.
    const auto start = Clock::now();
    for (size_t i = 0; i < players.size(); ++i) {
        players[i].nextSend =
            start + std::chrono::microseconds(
                        options.bareInStep ? 0 : static_cast<int64_t>(50000 * i / players.size()));
    }
    ++run.ready;
    SocketWaiter waiter;
    for (size_t i = 0; i < players.size(); ++i) {
        waiter.Watch(i, players[i].host ? static_cast<int>(players[i].host->socket) : -1);
    }
    auto nextFull = Clock::now();
    while (!run.stop) {
        waiter.Wait(1, [&](size_t i) { serviceOne(players[i], true, Clock::now()); });
        if (Clock::now() < nextFull) continue;
        nextFull = Clock::now() + kFullPollEvery;
        poll(true);
    }
    for (BarePlayer& p : players) {
        if (p.host) enet_host_destroy(p.host);
    }
}

// --- Server processes ------------------------------------------------------------------------

// Updates a server has passed on so far (one per receiver), in memory shared with the bench.
struct SharedCount {
    std::atomic<uint64_t> relayed{0};
};

struct ServerProcess {
    pid_t pid = -1;
    uint16_t port = 0;
    int logPipe = -1;  // the server's log figures come through it when it stops
    SharedCount* count = nullptr;
};

// What the server logged over the whole run.
struct LogFigures {
    uint64_t lines = 0;
    uint64_t bytes = 0;
    uint64_t withControls = 0;  // lines with a raw control character (must stay 0)
    uint64_t mostInOneSecond = 0;
    uint64_t noHello = 0;  // connections cut off for saying nothing in time
};

volatile std::sig_atomic_t serverStop = 0;

// Forks a child that runs serve(port written back, &stop flag) until SIGTERM.
template <class Serve>
ServerProcess Fork(Serve serve) {
    int pipeEnds[2];
    int logEnds[2];
    if (pipe(pipeEnds) != 0 || pipe(logEnds) != 0) return {};
    void* page = mmap(nullptr, sizeof(SharedCount), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return {};
    auto* count = new (page) SharedCount;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::signal(SIGTERM, [](int) { serverStop = 1; });
        LogFigures figures;
        serve(pipeEnds[1], figures, count->relayed);
        (void)!write(logEnds[1], &figures, sizeof figures);
        _exit(0);
    }
    ServerProcess process;
    process.pid = pid;
    process.logPipe = logEnds[0];
    process.count = count;
    close(logEnds[1]);
    if (read(pipeEnds[0], &process.port, sizeof process.port) != sizeof process.port) {
        process.port = 0;
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return process;
}

ServerProcess StartServerProcess(const std::string& directoryUrl, int index) {
    return Fork([&](int portPipe, LogFigures& figures, std::atomic<uint64_t>& relayed) {
        ServerSettings settings;
        settings.port = directoryUrl.empty() ? 0 : testsupport::FreePort(SOCK_DGRAM);
        settings.maxClients = kMaxClients;
        settings.ioThreads = static_cast<size_t>(options.ioThreads);
        uint64_t thisSecond = 0;
        auto secondStart = Clock::now();
        settings.log = [&](const std::string& line) {
            ++figures.lines;
            figures.bytes += line.size() + 1;
            figures.withControls += line.find_first_of("\n\r\x1b") != std::string::npos;
            figures.noHello += line.find("no Hello in time") != std::string::npos;
            if (Clock::now() - secondStart > std::chrono::seconds(1)) {
                secondStart = Clock::now();
                thisSecond = 0;
            }
            figures.mostInOneSecond = std::max(figures.mostInOneSecond, ++thisSecond);
        };
        std::string error;
        if (!directoryUrl.empty()) {
            DirectorySettings directory;
            directory.url = directoryUrl;
            directory.serverId = "s" + std::to_string(index);
            directory.publicAddress = "127.0.0.1:" + std::to_string(settings.port);
            settings.directory = MakeRedisDirectory(directory, error);
        }
        RoomServer server(settings);
        uint16_t port =
            (directoryUrl.empty() || settings.directory) && server.Start(error) ? server.Port() : 0;
        // With a directory, players are sent only once it is up.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (port != 0 && settings.directory && server.Stats().directory != "up" &&
               Clock::now() < deadline) {
            server.Service(1);
        }
        (void)!write(portPipe, &port, sizeof port);
        // Stats walks every room: counted a few times a second only, so the count costs the
        // server next to nothing.
        auto nextCount = Clock::now();
        while (!serverStop && port != 0) {
            server.Service(1);
            if (Clock::now() >= nextCount) {
                nextCount += std::chrono::milliseconds(20);
                relayed.store(server.Stats().streamUpdatesRelayed, std::memory_order_relaxed);
            }
        }
    });
}

// A relay with nothing of the room server: each update goes, as it came, to every other peer
// of the sender's address.
ServerProcess StartBareRelay() {
    return Fork([](int portPipe, LogFigures&, std::atomic<uint64_t>& relayed) {
        EnsureEnetStarted();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        ENetHost* host = enet_host_create(&address, kMaxClients + 16, kChannelCount, 0, 0);
        ENetAddress bound{};
        uint16_t port = host && enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : 0;
        (void)!write(portPipe, &port, sizeof port);
        std::map<enet_uint32, std::vector<ENetPeer*>> groups;
        ENetEvent event;
        while (!serverStop && host) {
            int result = enet_host_service(host, &event, 1);
            while (result > 0) {
                auto& group = groups[event.peer->address.host];
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    group.push_back(event.peer);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    std::erase(group, event.peer);
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    for (ENetPeer* other : group) {
                        if (other != event.peer &&
                            enet_peer_send(other, event.channelID, event.packet) == 0) {
                            relayed.fetch_add(1, std::memory_order_relaxed);
                        }
                    }
                    if (event.packet->referenceCount == 0) enet_packet_destroy(event.packet);
                }
                result = enet_host_service(host, &event, 0);
            }
            enet_host_flush(host);
        }
    });
}

LogFigures StopProcess(const ServerProcess& process) {
    kill(process.pid, SIGTERM);
    waitpid(process.pid, nullptr, 0);
    munmap(process.count, sizeof(SharedCount));
    LogFigures log;
    if (read(process.logPipe, &log, sizeof log) != sizeof log) log = {};
    close(process.logPipe);
    return log;
}

// Datagrams the machine's UDP sockets have dropped for want of buffer room so far.
double UdpBufferDrops() {
    std::ifstream file("/proc/net/snmp");
    std::string names, values;
    while (std::getline(file, names)) {
        if (names.rfind("Udp:", 0) != 0 || !std::getline(file, values)) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value) {
            if (name == "RcvbufErrors") return std::stod(value);
        }
    }
    return 0;
}

// A "VmRSS:"-style line of /proc/<pid>/status, in MiB.
double StatusMiB(pid_t pid, const std::string& key) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

// One measured round, of the room servers or of the bare relay.
struct RoundFigures {
    bool ok = false;
    std::string error;
    double wall = 0;
    uint64_t delivered = 0;
    uint64_t sent = 0;     // by the clients while measuring
    uint64_t relayed = 0;  // what the servers passed on while measuring
    double cpu = 0;        // all servers together, seconds
    double clientCpu = 0;  // the bench's own clients, seconds
    double connectAllSeconds = 0, slowestConnect = 0;
    double stormBufferDrops = 0;  // the machine's, while the clients were connecting
    int cutOff = 0, neverConnected = 0;
    std::vector<double> latencies;  // ms
    uint64_t worstSecond = 0;
    size_t badShape = 0;
    double rss = 0, peak = 0;
    double redisCpuPct = 0, redisOps = 0;
    LogFigures log;
    int clientThreads = 0;
    LobbyFigures* lobby = nullptr;
    bench::HostileReport hostile;
    bool attacked = false;

    double perUpdateMicros() const { return delivered ? 1e6 * cpu / delivered : 0; }
    double perRelayedMicros() const { return relayed ? 1e6 * cpu / relayed : 0; }
};

RoundFigures RunRound(bool bare, bool attacks, LobbyFigures& lobby, pid_t redis,
                      uint16_t redisPort) {
    RoundFigures figures;
    figures.lobby = &lobby;
    std::vector<ServerProcess> servers;
    const std::string url = redisPort ? "redis://127.0.0.1:" + std::to_string(redisPort) : "";
    for (int i = 0; i < (bare ? 1 : options.servers); ++i) {
        servers.push_back(bare ? StartBareRelay() : StartServerProcess(url, i));
    }
    Run run;
    run.threads = options.threads > 0 ? options.threads : std::clamp(options.rooms / 25, 5, 32);
    run.threads = std::max(run.threads, (options.rooms + 999) / 1000);
    figures.clientThreads = run.threads;
    for (auto& s : servers) run.ports.push_back(s.port);
    const auto stopAll = [&] {
        for (auto& s : servers) figures.log.lines += StopProcess(s).lines;
    };
    if (std::any_of(servers.begin(), servers.end(), [](auto& s) { return s.port == 0; })) {
        figures.error = "a server did not start";
        stopAll();
        return figures;
    }
    const int clients = options.rooms * kPlayersPerRoom;
    run.storm.total = clients;
    run.storm.batch = options.batch;
    const size_t seconds = static_cast<size_t>(options.seconds) + 2;
    std::vector<Measure> measures(static_cast<size_t>(run.threads));
    std::vector<std::thread> threads;
    std::atomic<bool> inLobby{false};
    if (!bare) {
        threads.emplace_back(RunLobby, std::ref(run), std::ref(inLobby), std::ref(lobby));
        while (!inLobby) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double drops0 = UdpBufferDrops();
    run.storm.begin = Clock::now();
    for (int g = 0; g < run.threads; ++g) {
        measures[g].measuring = &run.measuring;
        measures[g].start = &run.measureStart;
        measures[g].perSecond.assign(seconds, 0);
        if (bare) {
            threads.emplace_back(RunBareGroup, g, std::ref(run), std::ref(measures[g]));
        } else {
            threads.emplace_back(RunGroup, g, std::ref(run), std::ref(measures[g]));
        }
    }
    // The storm is over when every client has got in or given up.
    while (run.storm.settled < clients && Seconds(run.storm.begin) < kSettleSeconds + 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    figures.connectAllSeconds = Seconds(run.storm.begin);
    figures.stormBufferDrops = UdpBufferDrops() - drops0;
    figures.slowestConnect = run.storm.slowestMicros / 1e6;
    figures.cutOff = run.storm.cutOff;
    figures.neverConnected = clients - run.storm.settled;
    const int waitFor = run.threads + (bare ? 0 : 1);
    while (run.ready < waitFor) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A moment for every stream to be flowing before the window opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> cpuBefore;
    uint64_t relayedBefore = 0;
    for (auto& s : servers) {
        cpuBefore.push_back(CpuSeconds(s.pid));
        relayedBefore += s.count->relayed.load();
    }
    const double clientCpu0 = CpuSeconds(getpid());
    const double redisCpu0 = redis ? CpuSeconds(redis) : 0;
    const double redisOps0 = redisPort ? RedisCommands(redisPort) : 0;
    const auto start = Clock::now();
    run.measureStart = MicrosSinceEpoch();
    run.measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    run.measuring = false;
    figures.wall = Seconds(start);
    figures.clientCpu = CpuSeconds(getpid()) - clientCpu0;
    for (size_t i = 0; i < servers.size(); ++i) {
        figures.cpu += CpuSeconds(servers[i].pid) - cpuBefore[i];
        figures.relayed += servers[i].count->relayed.load();
        figures.rss += StatusMiB(servers[i].pid, "VmRSS:");
        figures.peak += StatusMiB(servers[i].pid, "VmHWM:");
    }
    figures.relayed -= relayedBefore;
    if (redis) {
        figures.redisCpuPct = 100.0 * (CpuSeconds(redis) - redisCpu0) / figures.wall;
        figures.redisOps = (RedisCommands(redisPort) - redisOps0) / figures.wall;
    }
    if (attacks) {
        figures.attacked = true;
        figures.hostile = bench::RunAttacks(servers[0].port);
    }
    run.stop = true;
    for (auto& t : threads) t.join();
    if (bare) {
        stopAll();
    } else {
        for (auto& s : servers) {
            const LogFigures log = StopProcess(s);
            figures.log.lines += log.lines;
            figures.log.bytes += log.bytes;
            figures.log.withControls += log.withControls;
            figures.log.mostInOneSecond =
                std::max(figures.log.mostInOneSecond, log.mostInOneSecond);
            figures.log.noHello += log.noHello;
        }
    }
    if (run.failed) {
        figures.error = "not every client got into its room with every car (" +
                        std::to_string(figures.cutOff) + " cut off, " +
                        std::to_string(figures.neverConnected) + " never connected)";
        return figures;
    }
    std::vector<uint64_t> perSecond(seconds);
    std::vector<int32_t> latencies;
    for (auto& m : measures) {
        for (size_t i = 0; i < perSecond.size(); ++i) perSecond[i] += m.perSecond[i];
        figures.delivered += m.delivered;
        figures.sent += m.sent;
        figures.badShape += m.badShape;
        for (int32_t l : m.latencies) figures.latencies.push_back(l / 1000.0);
    }
    // Whole seconds only: the last one is cut short.
    const auto wholeSeconds = std::max<size_t>(1, static_cast<size_t>(figures.wall));
    figures.worstSecond = *std::min_element(perSecond.begin(), perSecond.begin() + wholeSeconds);
    figures.ok = true;
    return figures;
}

void BM_NetLoad(benchmark::State& state) {
    const bool bare = options.bare < 0 ? options.servers == 1 : options.bare != 0;
    // The flood attack opens 1100 connections of its own.
    const bool attacks =
        options.attacks < 0
            ? options.servers == 1 && options.rooms * kPlayersPerRoom + kLobbyMembers + 1200 <
                                          static_cast<int>(kMaxClients)
            : options.attacks != 0;
    for (auto _ : state) {
        pid_t redis = 0;
        uint16_t redisPort = 0;
        if (options.servers > 1) {
            if (!RedisDirectoryBuilt()) {
                state.SkipWithError("a build without hiredis cannot run several servers");
                return;
            }
            redisPort = testsupport::FreePort(SOCK_STREAM);
            redis = testsupport::Spawn({"redis-server", "--port", std::to_string(redisPort),
                                        "--bind", "127.0.0.1", "--save", "", "--appendonly", "no"});
            if (redis == 0) {
                state.SkipWithError("redis-server is not installed (scripts/deps installs it)");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        benchsupport::SideBySide cpu;         // seconds of server CPU per delivered update
        benchsupport::SideBySide cpuRelayed;  // per update the server passed on
        std::vector<RoundFigures> game, reference;
        LobbyFigures lobby;
        for (int round = 0; round < options.rounds; ++round) {
            game.push_back(RunRound(false, attacks && round == 0, lobby, redis, redisPort));
            if (!game.back().ok) break;
            cpu.project.push_back(game.back().perUpdateMicros() / 1e6);
            cpuRelayed.project.push_back(game.back().perRelayedMicros() / 1e6);
            if (bare) {
                LobbyFigures none;
                reference.push_back(RunRound(true, false, none, 0, 0));
                if (!reference.back().ok) break;
                cpu.reference.push_back(reference.back().perUpdateMicros() / 1e6);
                cpuRelayed.reference.push_back(reference.back().perRelayedMicros() / 1e6);
            }
        }
        if (redis) {
            kill(redis, SIGTERM);
            waitpid(redis, nullptr, 0);
        }
        const RoundFigures& first = game.front();
        state.counters["storm_connect_all_s"] = first.connectAllSeconds;
        state.counters["storm_slowest_connect_s"] = first.slowestConnect;
        state.counters["storm_cut_off"] = first.cutOff;
        state.counters["storm_never_connected"] = first.neverConnected;
        state.counters["storm_no_hello_logged"] = static_cast<double>(first.log.noHello);
        state.counters["storm_udp_buffer_drops"] = first.stormBufferDrops;
        std::printf(
            "connection storm, %d clients in batches of %d: all in after %.2f s "
            "(slowest %.2f s), %d cut off (%llu for no Hello), %d never connected; "
            "%.0f datagrams dropped by full socket buffers meanwhile\n",
            options.rooms * kPlayersPerRoom,
            options.batch > 0 ? options.batch : options.rooms * kPlayersPerRoom,
            first.connectAllSeconds, first.slowestConnect, first.cutOff,
            static_cast<unsigned long long>(first.log.noHello), first.neverConnected,
            first.stormBufferDrops);
        if (!bare || reference.empty() || !reference.back().ok) {
            if (bare && !reference.empty()) {
                std::printf("bare relay round failed: %s\n", reference.back().error.c_str());
            }
        }
        if (!game.back().ok) {
            state.SkipWithError(game.back().error.c_str());
            return;
        }
        std::vector<double> rate, relayedRate, p50, p99, worst, serverPct, clientPct, sentPct;
        for (const RoundFigures& r : game) {
            rate.push_back(r.delivered / r.wall);
            relayedRate.push_back(r.relayed / r.wall);
            p50.push_back(Percentile(r.latencies, 0.50));
            p99.push_back(Percentile(r.latencies, 0.99));
            worst.push_back(static_cast<double>(r.worstSecond));
            serverPct.push_back(100.0 * r.cpu / r.wall);
            clientPct.push_back(100.0 * r.clientCpu / r.wall);
            sentPct.push_back(100.0 * r.sent / r.wall / (options.rooms * kPlayersPerRoom * 20.0));
        }
        const double expected = options.rooms * kPlayersPerRoom * 20.0 * (kPlayersPerRoom - 1);
        using benchsupport::Median;
        state.counters["rooms"] = options.rooms;
        state.counters["servers"] = options.servers;
        state.counters["updates_per_s"] = Median(rate);
        state.counters["expected_per_s"] = expected;
        state.counters["passed_on_per_s"] = Median(relayedRate);
        state.counters["delivered_pct"] = 100.0 * Median(rate) / expected;
        state.counters["latency_p50_ms"] = Median(p50);
        state.counters["latency_p99_ms"] = Median(p99);
        state.counters["worst_second_updates"] = Median(worst);
        state.counters["server_cpu_pct"] = Median(serverPct);
        state.counters["client_cpu_pct"] = Median(clientPct);
        state.counters["clients_sent_pct"] = Median(sentPct);
        state.counters["server_rss_MiB"] = first.rss;
        state.counters["server_peak_MiB"] = first.peak;
        state.counters["bad_updates"] = static_cast<double>(first.badShape);
        state.counters["lobby_updates_per_member_s"] =
            static_cast<double>(lobby.updates) / kLobbyMembers / first.wall / options.rounds;
        state.counters["lobby_entries_per_member_s"] =
            static_cast<double>(lobby.entries) / kLobbyMembers / first.wall / options.rounds;
        state.counters["log_lines"] = static_cast<double>(first.log.lines);
        state.counters["log_KiB"] = static_cast<double>(first.log.bytes) / 1024.0;
        state.counters["log_most_lines_in_1s"] = static_cast<double>(first.log.mostInOneSecond);
        state.counters["log_raw_controls"] = static_cast<double>(first.log.withControls);
        std::printf(
            "%d rooms on %d server(s): %.0f of %.0f updates/s delivered (%.1f %%), "
            "%.0f passed on (%.1f %%), latency median %.2f ms, p99 %.2f ms, server CPU "
            "%.0f %% (%d I/O threads), the bench's clients %.0f %% on %d threads, sending "
            "%.1f %% of their 20 Hz\n",
            options.rooms, options.servers, Median(rate), expected, 100.0 * Median(rate) / expected,
            Median(relayedRate), 100.0 * Median(relayedRate) / expected, Median(p50), Median(p99),
            Median(serverPct), options.ioThreads, Median(clientPct), game.front().clientThreads,
            Median(sentPct));
        if (bare && !cpu.reference.empty()) {
            // Readers that poll late get only the newest update of each car, so "delivered"
            // leans on the bench's own clients keeping up; "passed on" is the server's count.
            cpuRelayed.Report(state, "server CPU per update passed on", 1e6, "us");
            state.counters["relayed_game_us"] = state.counters["game_us"];
            state.counters["relayed_bare_us"] = state.counters["bare_us"];
            state.counters["relayed_ratio"] = state.counters["ratio"];
            cpu.Report(state, "server CPU per delivered update", 1e6, "us");
            std::vector<double> bareRate, bareRelayed, bareP99;
            for (const RoundFigures& r : reference) {
                if (!r.ok) continue;
                bareRate.push_back(r.delivered / r.wall);
                bareRelayed.push_back(r.relayed / r.wall);
                bareP99.push_back(Percentile(r.latencies, 0.99));
            }
            state.counters["bare_updates_per_s"] = Median(bareRate);
            state.counters["bare_passed_on_per_s"] = Median(bareRelayed);
            std::vector<double> bareP50, bareClientPct, bareSentPct;
            for (const RoundFigures& r : reference) {
                if (!r.ok) continue;
                bareP50.push_back(Percentile(r.latencies, 0.50));
                bareClientPct.push_back(100.0 * r.clientCpu / r.wall);
                bareSentPct.push_back(100.0 * r.sent / r.wall /
                                      (options.rooms * kPlayersPerRoom * 20.0));
            }
            std::printf(
                "bare relay: %.0f updates/s delivered, %.0f passed on, p50 %.2f ms, p99 %.2f ms, "
                "its clients %.0f %%, sending %.1f %% of their 20 Hz\n",
                Median(bareRate), Median(bareRelayed), Median(bareP50), Median(bareP99),
                Median(bareClientPct), Median(bareSentPct));
            state.counters["bare_latency_p99_ms"] = Median(bareP99);
        } else {
            state.counters["game_us"] = Median(cpu.project) * 1e6;
        }
        if (options.servers > 1) {
            state.counters["list_latency_p50_ms"] = 1e3 * Percentile(lobby.listLatencies, 0.50);
            state.counters["list_latency_p99_ms"] = 1e3 * Percentile(lobby.listLatencies, 0.99);
            state.counters["list_latency_rooms"] = static_cast<double>(lobby.listLatencies.size());
            state.counters["redis_cpu_pct"] = first.redisCpuPct;
            state.counters["redis_ops_per_s"] = first.redisOps;
        }
        if (first.attacked) {
            const bench::HostileReport& hostile = first.hostile;
            state.counters["storm_writes"] = hostile.stormWrites;
            state.counters["storm_cut_off_s"] = hostile.stormCutOffSeconds;
            state.counters["flood_admitted"] = hostile.floodAdmitted;
            state.counters["flood_others_got_in"] = hostile.floodOthersGotIn;
            state.counters["log_attack_refusals"] = hostile.logRefusals;
            state.counters["churn_joins"] = hostile.churnJoins;
            state.counters["churn_highest_number"] = hostile.churnHighestNumber;
            state.counters["big_call_refused"] = hostile.bigCallRefused;
            state.counters["big_call_relayed"] = hostile.bigCallRelayed;
        }
    }
}
BENCHMARK(BM_NetLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Takes this bench's own options out of argv; false on one it cannot read.
bool TakeOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name, auto& out) {
            const std::string prefix = std::string("--") + name + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            std::istringstream text(arg.substr(prefix.size()));
            text >> out;
            return true;
        };
        if (value("rooms", options.rooms) || value("batch", options.batch) ||
            value("seconds", options.seconds) || value("rounds", options.rounds) ||
            value("servers", options.servers) || value("threads", options.threads) ||
            value("io-threads", options.ioThreads) || value("bare", options.bare) ||
            value("attacks", options.attacks) || value("bare-in-step", options.bareInStep)) {
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    if (options.rooms < 1 || options.servers < 1 || options.rounds < 1 || options.seconds <= 0 ||
        options.rooms * kPlayersPerRoom > static_cast<int>(kMaxClients) * options.servers) {
        std::fprintf(stderr,
                     "bench_net_load: bad options (rooms %d, servers %d, at most %zu "
                     "clients per server)\n",
                     options.rooms, options.servers, kMaxClients);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeOptions(argc, argv)) return 2;
    engine::net::EnsureEnetStarted();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

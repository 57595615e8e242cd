// A load run of the room server: 100 rooms of 5 players, every player's car streaming its
// 68-value state 20 times a second through one server on loopback, 50 players waiting in the
// lobby, and one hostile machine doing each of its attacks in turn (support/HostileClient.h).
// Reports the updates delivered per second (overall and in the worst second), the relay latency
// (median and 99th percentile, send to read), the server's CPU, memory and log, and what each
// attack came to. The server runs in a child process so its figures are its own. Each room sends
// from a loopback address of its own, as players on separate machines would.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/HostileClient.h"
#include "engine/net/Client.h"
#include "engine/net/RoomServer.h"

namespace {

using namespace engine::net;
using Clock = std::chrono::steady_clock;

constexpr int kRooms = 100;
constexpr int kPlayersPerRoom = 5;
constexpr int kThreads = 5;  // each drives kRooms / kThreads rooms of clients
constexpr int kWheels = 4;
constexpr double kMeasureSeconds = 20.0;  // the attacks take about 15
constexpr int kLobbyMembers = 50;
constexpr const char* kVersion = "Rustwing.0.1";

const Clock::time_point kEpoch = Clock::now();

int32_t MicrosSinceEpoch() {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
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

struct Measure {
    std::atomic<bool>* measuring = nullptr;
    const std::atomic<int32_t>* start = nullptr;  // MicrosSinceEpoch when measuring began
    uint64_t delivered = 0;
    std::vector<uint64_t> perSecond =
        std::vector<uint64_t>(static_cast<size_t>(kMeasureSeconds) + 2);
    std::vector<int32_t> latencies;  // microseconds
    size_t badShape = 0;
};

struct CarOwner : StreamObserver {
    void WriteState(List& values) override { WriteCarState(values); }
    void ReadState(const List&) override {}
};

struct CarCopies : StreamObserver {
    Measure* measure = nullptr;
    void WriteState(List&) override {}
    void ReadState(const List& values) override {
        if (values.size() != 64 + kWheels) ++measure->badShape;
        if (!measure->measuring->load(std::memory_order_relaxed)) return;
        ++measure->delivered;
        const auto second = static_cast<size_t>((MicrosSinceEpoch() - *measure->start) / 1000000);
        if (second < measure->perSecond.size()) ++measure->perSecond[second];
        if (const int32_t* sent = values.at(7).Get<int32_t>()) {
            measure->latencies.push_back(MicrosSinceEpoch() - *sent);
        }
    }
};

// One player: observes every copy that appears in its room.
struct Player : ClientListener {
    Client client;
    CarOwner owner;
    CarCopies copies;
    int32_t car = 0;
    int seen = 0;
    void OnObjectCreated(const NetworkObject& object) override {
        if (object.isMine) return;
        client.Observe(object.id, &copies);
        ++seen;
    }
};

struct ServerProcess {
    pid_t pid = -1;
    uint16_t port = 0;
    int logPipe = -1;  // the server's log figures come through it when it stops
};

// What the server logged over the whole run.
struct LogFigures {
    uint64_t lines = 0;
    uint64_t bytes = 0;
    uint64_t withControls = 0;  // lines with a raw control character (must stay 0)
    uint64_t mostInOneSecond = 0;
};

volatile std::sig_atomic_t serverStop = 0;

ServerProcess StartServerProcess() {
    int pipeEnds[2];
    int logEnds[2];
    if (pipe(pipeEnds) != 0 || pipe(logEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::signal(SIGTERM, [](int) { serverStop = 1; });
        ServerSettings settings;
        settings.port = 0;
        LogFigures figures;
        uint64_t thisSecond = 0;
        auto secondStart = Clock::now();
        settings.log = [&](const std::string& line) {
            ++figures.lines;
            figures.bytes += line.size() + 1;
            figures.withControls += line.find_first_of("\n\r\x1b") != std::string::npos;
            if (Clock::now() - secondStart > std::chrono::seconds(1)) {
                secondStart = Clock::now();
                thisSecond = 0;
            }
            figures.mostInOneSecond = std::max(figures.mostInOneSecond, ++thisSecond);
        };
        RoomServer server(settings);
        std::string error;
        uint16_t port = server.Start(error) ? server.Port() : 0;
        (void)!write(pipeEnds[1], &port, sizeof port);
        while (!serverStop && port != 0) server.Service(1);
        (void)!write(logEnds[1], &figures, sizeof figures);
        _exit(0);
    }
    ServerProcess process;
    process.pid = pid;
    process.logPipe = logEnds[0];
    close(logEnds[1]);
    if (read(pipeEnds[0], &process.port, sizeof process.port) != sizeof process.port) {
        process.port = 0;
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return process;
}

// CPU seconds the process has used (user and system).
double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

template <class Done>
bool PollUntil(std::vector<std::unique_ptr<Player>>& players, Done done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        for (auto& p : players) p->client.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Drives the clients of some rooms: set-up, then polling until told to stop.
void RunGroup(int group, uint16_t port, Measure& measure, std::atomic<int>& ready,
              std::atomic<bool>& stop, std::atomic<bool>& failed) {
    const int rooms = kRooms / kThreads;
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < rooms * kPlayersPerRoom; ++i) {
        auto p = std::make_unique<Player>();
        p->copies.measure = &measure;
        p->client.SetGameVersion(kVersion);
        p->client.SetNickname("Player" + std::to_string(group) + "_" + std::to_string(i));
        p->client.AddListener(p.get());
        ConnectSettings settings;
        settings.port = port;
        settings.localAddress =
            "127.1." + std::to_string(group) + "." + std::to_string(i / kPlayersPerRoom + 1);
        p->client.ConnectWithSettings(settings);
        players.push_back(std::move(p));
    }
    const auto all = [&](auto test) {
        return std::all_of(players.begin(), players.end(), [&](auto& p) { return test(*p); });
    };
    bool ok = PollUntil(
        players, [&] { return all([](Player& p) { return p.client.IsConnected(); }); }, 20);
    RoomOptions options;
    options.maxPlayers = kPlayersPerRoom;
    for (int r = 0; ok && r < rooms; ++r) {
        players[r * kPlayersPerRoom]->client.CreateRoom(
            "room" + std::to_string(group) + "_" + std::to_string(r), options);
    }
    ok = ok && PollUntil(
                   players,
                   [&] {
                       for (int r = 0; r < rooms; ++r) {
                           if (!players[r * kPlayersPerRoom]->client.IsInRoom()) return false;
                       }
                       return true;
                   },
                   20);
    for (int i = 0; ok && i < static_cast<int>(players.size()); ++i) {
        if (i % kPlayersPerRoom == 0) continue;
        players[i]->client.JoinRoom("room" + std::to_string(group) + "_" +
                                    std::to_string(i / kPlayersPerRoom));
    }
    ok = ok && PollUntil(
                   players, [&] { return all([](Player& p) { return p.client.IsInRoom(); }); }, 20);
    for (auto& p : players) {
        if (!ok) break;
        p->car = p->client.NetworkedCreate("car1prefabSkylink", {}, engine::IdentityRotation(), 0);
        p->client.Observe(p->car, &p->owner);
    }
    ok =
        ok && PollUntil(
                  players,
                  [&] { return all([](Player& p) { return p.seen == kPlayersPerRoom - 1; }); }, 20);
    if (!ok) failed = true;
    ++ready;
    while (!stop) {
        for (auto& p : players) p->client.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (auto& p : players) p->client.RemoveListener(p.get());
}

// Players waiting in the lobby: they count the room list updates they get.
struct LobbyMember : ClientListener {
    Client client;
    std::atomic<bool>* measuring = nullptr;
    uint64_t updates = 0;
    uint64_t entries = 0;
    void OnRoomListUpdate(const std::vector<RoomEntry>& rooms) override {
        if (!measuring->load(std::memory_order_relaxed)) return;
        ++updates;
        entries += rooms.size();
    }
};

void RunLobby(uint16_t port, std::atomic<bool>& measuring, std::atomic<int>& ready,
              std::atomic<bool>& stop, std::atomic<uint64_t>& updates,
              std::atomic<uint64_t>& entries) {
    std::vector<std::unique_ptr<LobbyMember>> members;
    for (int i = 0; i < kLobbyMembers; ++i) {
        auto m = std::make_unique<LobbyMember>();
        m->measuring = &measuring;
        m->client.SetGameVersion(kVersion);
        m->client.SetNickname("Waiting" + std::to_string(i));
        m->client.AddListener(m.get());
        ConnectSettings settings;
        settings.port = port;
        settings.localAddress = "127.3.0." + std::to_string(i / 5 + 1);
        m->client.ConnectWithSettings(settings);
        members.push_back(std::move(m));
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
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
    ++ready;
    while (!stop) {
        for (auto& m : members) m->client.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    for (auto& m : members) {
        updates += m->updates;
        entries += m->entries;
        m->client.RemoveListener(m.get());
    }
}

void BM_NetLoad(benchmark::State& state) {
    for (auto _ : state) {
        const ServerProcess server = StartServerProcess();
        if (server.port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::atomic<bool> measuring{false}, stop{false}, failed{false};
        std::atomic<int> ready{0};
        std::atomic<int32_t> measureStart{0};
        std::atomic<uint64_t> lobbyUpdates{0}, lobbyEntries{0};
        std::vector<Measure> measures(kThreads);
        std::vector<std::thread> threads;
        threads.emplace_back(RunLobby, server.port, std::ref(measuring), std::ref(ready),
                             std::ref(stop), std::ref(lobbyUpdates), std::ref(lobbyEntries));
        for (int g = 0; g < kThreads; ++g) {
            measures[g].measuring = &measuring;
            measures[g].start = &measureStart;
            threads.emplace_back(RunGroup, g, server.port, std::ref(measures[g]), std::ref(ready),
                                 std::ref(stop), std::ref(failed));
        }
        while (ready < kThreads + 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));

        const double cpuBefore = CpuSeconds(server.pid);
        const auto start = Clock::now();
        measureStart = MicrosSinceEpoch();
        measuring = true;
        bench::HostileReport hostile;
        std::thread attacker([&] { hostile = bench::RunAttacks(server.port); });
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        attacker.join();
        measuring = false;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds(server.pid) - cpuBefore;
        const double rss = StatusMiB(server.pid, "VmRSS:");
        const double peak = StatusMiB(server.pid, "VmHWM:");
        stop = true;
        for (auto& t : threads) t.join();
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
        LogFigures log;
        if (read(server.logPipe, &log, sizeof log) != sizeof log) log = {};
        close(server.logPipe);
        if (failed) {
            state.SkipWithError("not every client got into its room with every car");
            return;
        }

        uint64_t delivered = 0;
        size_t badShape = 0;
        std::vector<int32_t> latencies;
        std::vector<uint64_t> perSecond(measures[0].perSecond.size());
        for (auto& m : measures) {
            for (size_t i = 0; i < perSecond.size(); ++i) perSecond[i] += m.perSecond[i];
            delivered += m.delivered;
            badShape += m.badShape;
            latencies.insert(latencies.end(), m.latencies.begin(), m.latencies.end());
        }
        std::sort(latencies.begin(), latencies.end());
        const auto percentile = [&](double p) {
            if (latencies.empty()) return 0.0;
            return latencies[static_cast<size_t>(p * (latencies.size() - 1))] / 1000.0;
        };
        const double expected = kRooms * kPlayersPerRoom * 20.0 * (kPlayersPerRoom - 1);
        state.counters["updates_per_s"] = delivered / wall;
        state.counters["expected_per_s"] = expected;
        state.counters["latency_p50_ms"] = percentile(0.50);
        state.counters["latency_p99_ms"] = percentile(0.99);
        state.counters["server_cpu_pct"] = 100.0 * cpu / wall;
        state.counters["server_rss_MiB"] = rss;
        state.counters["server_peak_MiB"] = peak;
        state.counters["bad_updates"] = static_cast<double>(badShape);
        // Whole seconds only: the last one is cut short.
        const auto wholeSeconds = static_cast<size_t>(wall);
        state.counters["worst_second_updates"] = static_cast<double>(
            *std::min_element(perSecond.begin(), perSecond.begin() + wholeSeconds));
        state.counters["lobby_updates_per_member_s"] =
            static_cast<double>(lobbyUpdates) / kLobbyMembers / wall;
        state.counters["lobby_entries_per_member_s"] =
            static_cast<double>(lobbyEntries) / kLobbyMembers / wall;
        state.counters["log_lines"] = static_cast<double>(log.lines);
        state.counters["log_KiB"] = static_cast<double>(log.bytes) / 1024.0;
        state.counters["log_most_lines_in_1s"] = static_cast<double>(log.mostInOneSecond);
        state.counters["log_raw_controls"] = static_cast<double>(log.withControls);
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
BENCHMARK(BM_NetLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Two room servers behind one redis-server of the bench's own, on loopback: how long a room
// created on A takes to reach the lobby of a player on B (median, 99th percentile), how long a
// join takes when B sends the player to A compared with a join on the room's own server, and
// what Redis spends (CPU, operations a second) with 1000 rooms listed, first idle, then each
// writing a lobby-published property once a second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ProcessFigures.h"
#include "engine/net/Client.h"
#include "engine/net/RoomServer.h"
#include "tests/support/ChildProcesses.h"

namespace {

using namespace engine::net;
using Clock = std::chrono::steady_clock;

constexpr const char* kVersion = "Rustwing.0.1";
// Guests later join "listed-0" up to "listed-99", so this must be at least kJoins * 2 or some
// joins would name rooms that were not created.
constexpr int kListedRooms = 200;  // created one by one for the lobby latency
constexpr int kJoins = 50;         // of each kind
constexpr int kLoadRooms = 1000;
// Length of each measured stretch. It is run twice, idle then writing, and a writing stretch
// starts a round at 0, 1, ... 9 s: about ten rounds, or 10,000 property writes.
constexpr double kLoadSeconds = 10.0;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

using benchsupport::CpuSeconds;
using benchsupport::Percentile;
using benchsupport::RedisCommands;
using testsupport::FreePort;
using testsupport::Spawn;

// Notes when each room name first appears. emplace leaves an existing entry alone, so later
// updates of the same room don't move its time, and names are kept after the room goes, which
// makes size() a count of all names seen so far.
struct Lobby : ClientListener {
    std::map<std::string, Clock::time_point> firstSeen;
    void OnRoomListUpdate(const std::vector<RoomEntry>& rooms) override {
        for (const auto& entry : rooms) {
            if (!entry.removedFromList) firstSeen.emplace(entry.name, Clock::now());
        }
    }
};

// Every player of the run: all are polled while any waits, so none falls silent.
struct Player;
// Holds plain pointers and owns nothing. Pump walks it while polling, so no Player may be made or
// destroyed from inside a poll.
std::vector<Player*> everyone;

// Registers its own address on construction and takes it out on destruction, so a Player has to
// stay where it was built. That is why the lists below hold unique_ptr: a growing vector then
// moves only the pointers.
struct Player {
    Client client;
    explicit Player(const std::string& nickname) {
        client.SetGameVersion(kVersion);
        client.SetNickname(nickname);
        everyone.push_back(this);
    }
    ~Player() { std::erase(everyone, this); }
};

// A server on its own thread, as in rustwing-server.
struct ServerThread {
    std::unique_ptr<RoomServer> server;
    // Set by the bench's thread and read by the server's, hence atomic.
    std::atomic<bool> stop{false};
    std::thread thread;
    uint16_t port = 0;

    // Returns false as soon as a step fails. The thread is started last, so a failed start leaves
    // nothing to join, and from then on only that thread calls Service.
    bool Start(const std::string& url, const std::string& id) {
        port = FreePort(SOCK_DGRAM);
        ServerSettings settings;
        settings.port = port;
        settings.maxClients = 4000;
        settings.maxConnectionsPerAddress = 4000;  // every bench player is on loopback
        DirectorySettings directory;
        directory.url = url;
        directory.serverId = id;
        directory.publicAddress = "127.0.0.1:" + std::to_string(port);
        std::string error;
        settings.directory = MakeRedisDirectory(directory, error);
        if (!settings.directory) return false;
        server = std::make_unique<RoomServer>(settings);
        if (!server->Start(error)) return false;
        // The lambda keeps this, so the object must not move while the thread runs.
        thread = std::thread([this] {
            while (!stop) server->Service(1);
        });
        return true;
    }
    // The loop looks at stop only between Service calls, so the join waits for the current one.
    // Joining here ends the thread before the server it uses is destroyed, and a std::thread
    // destroyed while joinable would end the program.
    ~ServerThread() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// Polls every player until done() holds or the time is up, then asks once more, so a condition met
// during the last sleep still counts. The time is checked between rounds only, so a slow round can
// overrun it.
template <class Done>
bool Pump(Done done, double timeoutSeconds = 10.0) {
    const auto start = Clock::now();
    while (Seconds(start) < timeoutSeconds) {
        for (Player* p : everyone) p->client.Poll();
        if (done()) return true;
        // Keeps the wait from taking a whole core, at the price of adding some 0.2 ms of grain to
        // the latencies measured through Pump.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

// Connects, waits for the master state, and only then asks for the lobby. Each of the two waits
// has Pump's own 10 s, so a failure can take about 20 s to come back.
bool ToLobby(Player& p, uint16_t port) {
    ConnectSettings settings;
    settings.port = port;
    if (!p.client.ConnectWithSettings(settings)) return false;
    if (!Pump([&] { return p.client.State() == ClientState::ConnectedToMaster; })) {
        return false;
    }
    return p.client.JoinLobby() && Pump([&] { return p.client.IsInLobby(); });
}

// "l" is named among the lobby properties, so the writes in the load phase change something the
// lobby shows. Five places are enough for a host and the one guest each listed room gets.
RoomOptions Options() {
    RoomOptions options;
    options.maxPlayers = 5;
    options.initialProperties = {{"l", Value("N/A")}, {"s", Value(false)}};
    options.lobbyProperties = {"l", "s"};
    return options;
}

// The phases build on each other: the hosts' rooms are what the guests join, and both groups leave
// before the load rooms are made. The iteration's own time covers all the set-up and waiting, so
// the results are in the counters.
void BM_NetDirectory(benchmark::State& state) {
    for (auto _ : state) {
        const uint16_t redisPort = FreePort(SOCK_STREAM);
        pid_t redis = Spawn({"redis-server", "--port", std::to_string(redisPort), "--bind",
                             "127.0.0.1", "--save", "", "--appendonly", "no"});
        if (redis == 0) {
            state.SkipWithError("redis-server is not installed (scripts/deps installs it)");
            return;
        }
        // Gives Redis time to start listening before the servers connect to it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string url = "redis://127.0.0.1:" + std::to_string(redisPort);
        {
            // The inner block ends the players and both servers before Redis is stopped below.
            ServerThread a, b;
            if (!RedisDirectoryBuilt() || !a.Start(url, "A") || !b.Start(url, "B")) {
                state.SkipWithError("the servers did not start (a build without hiredis?)");
                kill(redis, SIGTERM);
                waitpid(redis, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));

            // A room made on A, until B's lobby lists it.
            Player watcher("watcher");
            Lobby lobby;
            // Added before the lobby is joined, so that the first list is heard too.
            watcher.client.AddListener(&lobby);
            if (!ToLobby(watcher, b.port)) std::printf("the watcher did not get into B's lobby\n");
            // Hosts stay connected through the join phase, since the guests enter their rooms.
            std::vector<std::unique_ptr<Player>> hosts;
            std::vector<double> listMs;
            for (int i = 0; i < kListedRooms; ++i) {
                hosts.push_back(std::make_unique<Player>("host" + std::to_string(i)));
                Player& host = *hosts.back();
                if (!ToLobby(host, a.port)) std::printf("host %d did not get into A's lobby\n", i);
                const std::string name = "listed-" + std::to_string(i);
                // Taken before the request, so the figure covers making the room on A, the way
                // through Redis to B, and the watcher hearing of it.
                const auto asked = Clock::now();
                host.client.CreateRoom(name, Options());
                Pump([&] { return lobby.firstSeen.count(name) > 0; });
                // A room that timed out gives no sample. The percentiles cover only rooms that
                // were seen, and listed_rooms_seen tells how many those are.
                if (lobby.firstSeen.count(name)) {
                    listMs.push_back(
                        std::chrono::duration<double, std::milli>(lobby.firstSeen[name] - asked)
                            .count());
                }
            }

            std::printf("%zu of %d rooms listed on B\n", listMs.size(), kListedRooms);
            std::fflush(stdout);

            // Joins: on the room's own server, and sent there from the other one.
            std::vector<double> localMs, handedMs;
            std::vector<std::unique_ptr<Player>> guests;
            for (int i = 0; i < kJoins * 2; ++i) {
                // Even guests go to A, where the rooms are, and odd ones to B. Guest 3, for
                // example, enters B's lobby and asks for "listed-3", so its time goes to handedMs.
                const bool handed = i % 2 == 1;
                guests.push_back(std::make_unique<Player>("guest" + std::to_string(i)));
                Player& guest = *guests.back();
                ToLobby(guest, handed ? b.port : a.port);
                // Started once the guest is in a lobby, so the first connection isn't counted, but
                // a handed guest's move to A is.
                const auto asked = Clock::now();
                guest.client.JoinRoom("listed-" + std::to_string(i));
                if (Pump([&] { return guest.client.IsInRoom(); })) {
                    (handed ? handedMs : localMs).push_back(Seconds(asked) * 1000.0);
                }
            }
            for (auto& g : guests) g->client.Disconnect();
            for (auto& h : hosts) h->client.Disconnect();
            // The condition never holds, so this simply polls for one second, with the leaving
            // players still registered, before they are destroyed.
            Pump([] { return false; }, 1.0);
            guests.clear();
            hosts.clear();

            // 1000 rooms on A, one player each.
            std::vector<std::unique_ptr<Player>> load;
            // Connections are started without waiting for each, so the thousand proceed together
            // under one 30 s limit.
            for (int i = 0; i < kLoadRooms; ++i) {
                load.push_back(std::make_unique<Player>("load" + std::to_string(i)));
                Player& p = *load.back();
                ConnectSettings settings;
                settings.port = a.port;
                p.client.ConnectWithSettings(settings);
            }
            Pump(
                [&] {
                    return std::all_of(load.begin(), load.end(), [](const auto& p) {
                        return p->client.State() == ClientState::ConnectedToMaster;
                    });
                },
                30.0);
            for (int i = 0; i < kLoadRooms; ++i) {
                load[i]->client.CreateRoom("load-" + std::to_string(i), Options());
            }
            const bool allIn = Pump(
                [&] {
                    return std::all_of(load.begin(), load.end(),
                                       [](const auto& p) { return p->client.IsInRoom(); });
                },
                30.0);
            // The 200 earlier names are still in firstSeen, so the goal is 1200. If any was
            // missed, this waits its full 10 s and the run goes on.
            Pump([&] { return lobby.firstSeen.size() >= kLoadRooms + kListedRooms; }, 10.0);

            // Reads Redis's CPU time and command count before and after, and divides both
            // differences by the time that really passed: 0.5 s of CPU over 10 s gives 5 percent.
            const auto measure = [&](bool writing) {
                const double cpu0 = CpuSeconds(redis);
                const double ops0 = RedisCommands(redisPort);
                const auto start = Clock::now();
                auto nextWrite = start;
                int round = 0;
                while (Seconds(start) < kLoadSeconds) {
                    if (writing && Clock::now() >= nextWrite) {
                        // The round number makes each write a new value: "track1", then "track2".
                        ++round;
                        for (auto& p : load) {
                            p->client.SetRoomProperties(
                                {{"l", Value("track" + std::to_string(round))}});
                        }
                        // Stepped from the planned time, not from now, so a late round doesn't
                        // push back those after it and the average stays at one a second.
                        nextWrite += std::chrono::seconds(1);
                    }
                    for (Player* p : everyone) p->client.Poll();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const double wall = Seconds(start);
                return std::make_pair(100.0 * (CpuSeconds(redis) - cpu0) / wall,
                                      (RedisCommands(redisPort) - ops0) / wall);
            };
            const auto idle = measure(false);
            const auto busy = measure(true);

            state.counters["list_latency_p50_ms"] = Percentile(listMs, 0.5);
            state.counters["list_latency_p99_ms"] = Percentile(listMs, 0.99);
            state.counters["listed_rooms_seen"] = static_cast<double>(listMs.size());
            state.counters["local_join_p50_ms"] = Percentile(localMs, 0.5);
            state.counters["handed_join_p50_ms"] = Percentile(handedMs, 0.5);
            state.counters["handed_join_p99_ms"] = Percentile(handedMs, 0.99);
            state.counters["handed_joins"] = static_cast<double>(handedMs.size());
            // All or nothing: 0 means that at least one player wasn't in its room in time, not
            // that none was.
            state.counters["load_rooms_in"] = allIn ? kLoadRooms : 0;
            state.counters["redis_idle_cpu_pct"] = idle.first;
            state.counters["redis_idle_ops_per_s"] = idle.second;
            state.counters["redis_writing_cpu_pct"] = busy.first;
            state.counters["redis_writing_ops_per_s"] = busy.second;
            // lobby is destroyed before watcher, being declared after it, so the client must let
            // go of it first.
            watcher.client.RemoveListener(&lobby);
        }
        kill(redis, SIGTERM);
        // Reaps the child, so no dead process is left behind.
        waitpid(redis, nullptr, 0);
    }
}

}  // namespace

// One pass, as each would start its own Redis and servers. Real time is used because much of the
// work happens in other threads and in the Redis process.
BENCHMARK(BM_NetDirectory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();

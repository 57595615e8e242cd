// Several room servers behind one lobby, through a real redis-server on a free loopback port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Client.h"
#include "engine/net/Directory.h"
#include "engine/net/RoomServer.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/IoThreads.h"

namespace engine::net {
namespace {

// Shared by the players of a test, so that their clients announce the same game version. The
// record test uses it just as a piece of text.
constexpr const char* kVersion = "Rustwing.0.1";

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot stretch or cut a timeout.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

using testsupport::FreePort;
using testsupport::Spawn;

// Sends the signal and then waits for the child, so it has ended and leaves no zombie behind. The
// pid is set to 0 through the reference, which makes a second call do nothing; the fixture relies
// on this when a test has already stopped a process.
void Reap(pid_t& pid, int signal) {
    // The guard matters because kill with pid 0 would signal the test's own process group, and
    // with -1 nearly every process it may signal.
    if (pid <= 0) return;
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
}

bool RedisInstalled() {
    // Looks in three fixed directories and not along PATH. A redis-server elsewhere counts as not
    // installed, and the tests are skipped.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/usr/sbin/"}) {
        if (access((std::string(dir) + "redis-server").c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A redis-server of the test's own, forgetting everything when stopped.
class RedisProcess {
  public:
    // Covers the paths on which nobody called Stop. After an earlier Stop it has no effect.
    ~RedisProcess() { Stop(); }
    bool Start() {
        // The port is picked once and kept, so a second Start brings the store back at the URL the
        // servers already hold. The test that stops and restarts Redis depends on it.
        if (!port_) port_ = FreePort(SOCK_STREAM);
        // The empty save rule turns snapshots off and appendonly turns the log off, so a restarted
        // store is empty and the servers have to register their rooms again.
        pid_ = Spawn({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                      "--save", "", "--appendonly", "no", "--loglevel", "warning"});
        if (pid_ == 0) return false;
        // Up once it takes a connection.
        const auto start = Clock::now();
        // Tries about every 20 ms for up to 5 seconds, because the process exists well before it
        // listens.
        while (Seconds(start) < 5.0) {
            // A new socket for each try, since the state of a socket after a failed connect is not
            // specified.
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port_);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Stop() { Reap(pid_, SIGTERM); }
    // Meaningful once Start has picked a port; before that it would name port 0.
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

  private:
    // 0 until the first Start, and kept across Stop.
    uint16_t port_ = 0;
    // 0 while no process is running.
    pid_t pid_ = 0;
};

// Every callback a client got, by name, in order.
struct Journal : ClientListener {
    // Room list updates leave no entry here. How many arrive depends on timing, and they would
    // spoil the tests that compare the whole sequence.
    std::vector<std::string> calls;
    // Refusals in order of arrival. They pile up, so a test that waits for a new one compares the
    // size with the size before.
    std::vector<Refusal> refusals;
    std::map<std::string, RoomEntry> lobby;  // as a room browser keeps it
    // One entry for each removal notice, so a room that is removed twice shows up twice.
    std::vector<std::string> removed;

    void OnConnectedToMaster() override { calls.push_back("connected"); }
    void OnJoinedLobby() override { calls.push_back("joinedLobby"); }
    void OnJoinedRoom() override { calls.push_back("joinedRoom"); }
    void OnLeftRoom(LeaveCause, const std::string&) override { calls.push_back("leftRoom"); }
    void OnDisconnected(DisconnectCause, const std::string&) override {
        calls.push_back("disconnected");
    }
    // An update names what changed and not the whole list: a flagged entry takes the room out,
    // another adds it or replaces it as a whole, and rooms that are not mentioned stay.
    void OnRoomListUpdate(const std::vector<RoomEntry>& rooms) override {
        for (const auto& entry : rooms) {
            if (entry.removedFromList) {
                lobby.erase(entry.name);
                removed.push_back(entry.name);
            } else {
                lobby[entry.name] = entry;
            }
        }
    }
    void OnPlayerEntered(const NetPlayer&) override { calls.push_back("playerEntered"); }
    void OnPlayerLeft(const NetPlayer&) override { calls.push_back("playerLeft"); }
    void OnRoomPropertiesChanged(const Table&) override { calls.push_back("roomProperties"); }
    void OnPlayerPropertiesChanged(const NetPlayer&, const Table&) override {
        calls.push_back("playerProperties");
    }
    void OnRefused(const Refusal& refusal) override {
        // Noted in both places: the name for its position among the other calls, the refusal for
        // its code.
        calls.push_back("refused");
        refusals.push_back(refusal);
    }
    // The calls from the first "joinedRoom" on.
    std::vector<std::string> FromJoin() const {
        auto it = std::find(calls.begin(), calls.end(), "joinedRoom");
        return {it, calls.end()};
    }
};

struct Player {
    Client client;
    Journal journal;
    uint16_t home = 0;
    explicit Player(const std::string& nickname, uint16_t port) : home(port) {
        client.SetGameVersion(kVersion);
        client.SetNickname(nickname);
        // The client holds the address of this object's own journal, so a Player must stay where
        // it was built. The fixture keeps players behind unique_ptr for that reason.
        client.AddListener(&journal);
    }
    // The journal is declared after the client and so is destroyed before it. Taking the listener
    // off first keeps the client from holding a pointer to a journal that has gone.
    ~Player() { client.RemoveListener(&journal); }
};

RoomOptions Options(int maxPlayers = 5) {
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    options.initialProperties = {{"l", Value("N/A")}, {"s", Value(false)}};
    // Just these two keys are published to lobbies. A property set under another key, such as "li"
    // in the first test, stays inside the room.
    options.lobbyProperties = {"l", "s"};
    return options;
}

class DirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip returns from SetUp and the test body does not run, but TearDown still does. It
        // copes, because stopping a store that was not started does nothing.
        if (!RedisDirectoryBuilt()) GTEST_SKIP() << "this build has no Redis support (hiredis)";
        if (!RedisInstalled()) {
            GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
        }
        // A missing redis-server is a skip, but one that is installed and does not come up is a
        // failure.
        ASSERT_TRUE(redis.Start()) << "redis-server did not start";
    }

    void TearDown() override {
        // Clients go first, then the servers, then the child processes, and the store last, so it
        // is still there while the servers that use it shut down.
        players.clear();
        servers.clear();
        // A process that a test has already killed is stored as 0, and Reap passes over it.
        for (pid_t& pid : processes) Reap(pid, SIGKILL);
        redis.Stop();
    }

    // A room server in this process on the shared directory, served by PumpUntil.
    RoomServer& AddServer(const std::string& id) {
        // A datagram port, since clients reach a room server over UDP; the store's port is a
        // stream one.
        const uint16_t port = FreePort(SOCK_DGRAM);
        ServerSettings settings;
        settings.port = port;
        settings.ioThreads = testsupport::TestIoThreads();
        DirectorySettings directory;
        directory.url = redis.Url();
        directory.serverId = id;
        // What the directory gives out for reaching this server. It has to carry the server's own
        // port, or a player sent here from another server would not arrive.
        directory.publicAddress = "127.0.0.1:" + std::to_string(port);
        // Short, so that a server is back soon after the store restarts and the wait in that test
        // is not spent on the retry interval.
        directory.retrySeconds = 0.2;
        std::string error;
        settings.directory = MakeRedisDirectory(directory, error);
        EXPECT_TRUE(settings.directory) << error;
        servers.push_back(std::make_unique<RoomServer>(settings));
        EXPECT_TRUE(servers.back()->Start(error)) << error;
        // Until it is registered a server refuses new rooms with DirectoryDown, so a test gets it
        // once the directory is up.
        EXPECT_TRUE(PumpUntil([&] { return servers.back()->Stats().directory == "up"; }));
        // The reference stays valid when more servers are added, because the vector moves the
        // pointers and not the servers.
        return *servers.back();
    }

    // The real rustwing-server in a process of its own; its port.
    uint16_t AddServerProcess(const std::string& id) {
        const uint16_t port = FreePort(SOCK_DGRAM);
        // Returns without waiting for the process to be ready or registered, unlike AddServer, so
        // the caller has to allow for early refusals.
        const pid_t pid = Spawn({RUSTWING_SERVER_PATH, "--port", std::to_string(port),
                                 "--directory", redis.Url(), "--server-id", id});
        EXPECT_NE(pid, 0);
        // Recorded so that TearDown kills it even when the test fails halfway.
        processes.push_back(pid);
        return port;
    }

    // Waiting and driving are one here: each round serves the servers of this process, polls the
    // clients and then asks the condition. A condition that stays false turns this into running
    // everything for a set time, as PumpUntil([] { return false; }, 0.3) does.
    bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds = 5.0) {
        const auto start = Clock::now();
        while (Seconds(start) < timeoutSeconds) {
            for (auto& server : servers) server->Service(1);
            for (auto& player : players) player->client.Poll();
            if (done()) return true;
        }
        // One last look, which is also the only one if the timeout leaves no room for a round.
        return done();
    }

    // Connects, waits, joins the lobby and waits again, since each step needs the one before it to
    // have been answered. The checks are EXPECTs because the function returns a value.
    Player& InLobby(const std::string& nickname, uint16_t port) {
        players.push_back(std::make_unique<Player>(nickname, port));
        Player& p = *players.back();
        ConnectSettings settings;
        settings.port = port;
        EXPECT_TRUE(p.client.ConnectWithSettings(settings));
        EXPECT_TRUE(PumpUntil([&] { return p.client.State() == ClientState::ConnectedToMaster; }));
        EXPECT_TRUE(p.client.JoinLobby());
        EXPECT_TRUE(PumpUntil([&] { return p.client.IsInLobby(); }));
        return p;
    }

    Player& Creator(const std::string& nickname, uint16_t port, const std::string& room,
                    const RoomOptions& options = Options()) {
        // The room is made from the lobby, and the player comes back already inside it, so the
        // room starts with one player.
        Player& p = InLobby(nickname, port);
        EXPECT_TRUE(p.client.CreateRoom(room, options));
        EXPECT_TRUE(PumpUntil([&] { return p.client.IsInRoom(); })) << nickname;
        return p;
    }

    // Looks at the journal's copy of the list, which fills as updates arrive, so a room known to a
    // server is not there at once.
    bool Lists(Player& p, const std::string& room, double timeoutSeconds = 5.0) {
        return PumpUntil([&] { return p.journal.lobby.count(room) > 0; }, timeoutSeconds);
    }

    // Declared first and so destroyed last, which keeps the same order as TearDown.
    RedisProcess redis;
    std::vector<std::unique_ptr<RoomServer>> servers;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<pid_t> processes;
};

TEST_F(DirectoryTest, RoomOnOneServerIsListedOnAnotherWithItsLobbyProperties) {
    RoomServer& a = AddServer("A");
    RoomServer& b = AddServer("B");
    Player& host = Creator("host", a.Port(), "alpha");
    Player& watcher = InLobby("watcher", b.Port());
    // Asserted first because the lookups below use the map's [] operator, which would add an empty
    // entry for a missing room.
    ASSERT_TRUE(Lists(watcher, "alpha"));
    EXPECT_EQ(watcher.journal.lobby["alpha"].playerCount, 1);
    EXPECT_EQ(watcher.journal.lobby["alpha"].maxPlayers, 5);
    EXPECT_EQ(watcher.journal.lobby["alpha"].properties.at("l").As<std::string>(), "N/A");

    // A change of a published property reaches the other server's lobby; "li" stays out.
    host.client.SetRoomProperties({{"l", Value("Dunes")}});
    // Sent after the change of "l". Once the lobby shows "Dunes", the checks below make sure this
    // key did not come along.
    host.client.SetRoomProperties({{"li", Value(int32_t{3})}});
    ASSERT_TRUE(PumpUntil([&] {
        auto it = watcher.journal.lobby.find("alpha");
        return it != watcher.journal.lobby.end() &&
               it->second.properties.at("l").As<std::string>() == "Dunes";
    }));
    EXPECT_EQ(watcher.journal.lobby["alpha"].properties.count("li"), 0u);
    // "l" and "s" are both there although just "l" changed.
    EXPECT_EQ(watcher.journal.lobby["alpha"].properties.size(), 2u);

    // Gone on A: flagged removed on B.
    host.client.LeaveRoom();
    // The host was the only player, so leaving ends the room.
    ASSERT_TRUE(PumpUntil([&] { return watcher.journal.lobby.count("alpha") == 0; }));
    EXPECT_EQ(watcher.journal.removed, std::vector<std::string>{"alpha"});
    // B's count of rooms in the directory has dropped as well, not just the list its client sees.
    EXPECT_EQ(b.Stats().directoryRooms, 0u);
}

TEST_F(DirectoryTest, JoiningARoomOfAnotherServerEndsThereWithTheCallbacksOfALocalJoin) {
    RoomServer& a = AddServer("A");
    RoomServer& b = AddServer("B");
    Player& host = Creator("host", a.Port(), "alpha");
    Player& local = InLobby("local", a.Port());
    Player& remote = InLobby("remote", b.Port());
    ASSERT_TRUE(Lists(remote, "alpha"));

    ASSERT_TRUE(local.client.JoinRoom("alpha"));
    ASSERT_TRUE(PumpUntil([&] { return local.client.IsInRoom(); }));
    // Copied before the remote player joins, because that arrival adds a "playerEntered" to the
    // local player's calls.
    const std::vector<std::string> localJoin = local.journal.calls;
    ASSERT_TRUE(remote.client.JoinRoom("alpha"));
    // Waits for both ends: the remote player is in, and the host has heard of it. Three players
    // are the host, the local one and the remote one.
    ASSERT_TRUE(PumpUntil(
        [&] { return remote.client.IsInRoom() && host.client.PlayerList().size() == 3; }));

    // The move from B to A shows no extra "disconnected", "connected" or "joinedLobby" to the
    // game.
    EXPECT_EQ(remote.journal.calls, localJoin);
    EXPECT_EQ(remote.journal.calls,
              (std::vector<std::string>{"connected", "joinedLobby", "joinedRoom"}));
    ASSERT_TRUE(remote.client.CurrentRoom());
    EXPECT_EQ(remote.client.CurrentRoom()->name, "alpha");
    EXPECT_EQ(remote.client.PlayerList().size(), 3u);
    EXPECT_EQ(a.Stats().playersInRooms, 3u);
    EXPECT_EQ(b.Stats().clients, 0u);  // the remote player's lobby connection has gone

    // In the room on A: properties, calls and the master's kick work as for a local player.
    remote.client.SetLocalPlayerProperties({{"PLAYER_READY", Value(int32_t{1})}});
    ASSERT_TRUE(PumpUntil([&] {
        const NetPlayer* p = host.client.Player(remote.client.LocalPlayer()->number);
        return p && p->properties.count("PLAYER_READY");
    }));
    ASSERT_TRUE(host.client.CloseConnection(remote.client.LocalPlayer()->number));
    ASSERT_TRUE(PumpUntil([&] { return !remote.client.IsInRoom(); }));
    // A kicked player hears that it left the room, and not that it was disconnected.
    EXPECT_EQ(remote.journal.calls.back(), "leftRoom");
}

TEST_F(DirectoryTest, RefusalsHoldAcrossServers) {
    RoomServer& a = AddServer("A");
    RoomServer& b = AddServer("B");
    // With room for one player the host fills it alone.
    Player& fullHost = Creator("fullHost", a.Port(), "full", Options(1));
    Player& closedHost = Creator("closedHost", a.Port(), "closed");
    Player& guest = InLobby("guest", b.Port());
    ASSERT_TRUE(Lists(guest, "closed"));
    ASSERT_TRUE(Lists(guest, "full"));
    // A full room stays in the lobby list, while a closed one is taken out below.
    EXPECT_EQ(guest.journal.lobby["full"].playerCount, guest.journal.lobby["full"].maxPlayers);
    closedHost.client.SetRoomOpen(false);
    // Gone from the list but still existing on A, which is why creating "closed" has to fail with
    // NameTaken.
    ASSERT_TRUE(PumpUntil([&] { return !guest.journal.lobby.count("closed"); }));
    (void)fullHost;

    struct Case {
        std::string room;
        // True asks for a new room of that name, false asks to join it.
        bool create;
        RefusalCode code;
    };
    const Case cases[] = {
        {"full", false, RefusalCode::RoomFull},       {"closed", false, RefusalCode::RoomClosed},
        {"nowhere", false, RefusalCode::RoomMissing}, {"full", true, RefusalCode::NameTaken},
        {"closed", true, RefusalCode::NameTaken},
    };
    for (const Case& c : cases) {
        // The refusals of earlier cases are still in the list, so the wait is for one more than
        // before.
        const size_t before = guest.journal.refusals.size();
        ASSERT_TRUE(c.create ? guest.client.CreateRoom(c.room, Options())
                             : guest.client.JoinRoom(c.room));
        ASSERT_TRUE(PumpUntil([&] { return guest.journal.refusals.size() > before; })) << c.room;
        EXPECT_EQ(guest.journal.refusals.back().code, c.code) << c.room;
        // A refusal leaves the player in the lobby, which the next case starts from.
        EXPECT_TRUE(guest.client.IsInLobby()) << c.room;
    }
    // Just the two hosts: none of the five attempts got anyone into a room.
    EXPECT_EQ(a.Stats().playersInRooms, 2u);
}

TEST_F(DirectoryTest, AHandedOffJoinTheRoomsServerTurnsDownEndsBackInALobby) {
    RoomServer& a = AddServer("A");
    RoomServer& b = AddServer("B");
    Player& host = Creator("host", a.Port(), "tight", Options(2));
    Player& local = InLobby("local", a.Port());
    Player& remote = InLobby("remote", b.Port());
    ASSERT_TRUE(Lists(remote, "tight"));

    // The room fills on A before B hears of it: B still sends the player there.
    ASSERT_TRUE(local.client.JoinRoom("tight"));
    const auto start = Clock::now();
    // A and its two clients are run by hand here. PumpUntil would serve B too, and B would learn
    // that the room is full before the remote player asks.
    while (!local.client.IsInRoom() && Seconds(start) < 5.0) {
        a.Service(1);
        host.client.Poll();
        local.client.Poll();
    }
    ASSERT_TRUE(local.client.IsInRoom());
    ASSERT_TRUE(remote.client.JoinRoom("tight"));
    // Just the remote client and B get a turn here, so B takes the request before the wait below
    // runs everything again.
    remote.client.Poll();
    b.Service(100);

    ASSERT_TRUE(PumpUntil([&] { return !remote.journal.refusals.empty(); }));
    EXPECT_EQ(remote.journal.refusals[0].code, RefusalCode::RoomFull);
    ASSERT_TRUE(PumpUntil([&] { return remote.client.IsInLobby(); }));
    // Keeps everything running a little longer, so that a late second "joinedLobby" would still be
    // caught below.
    PumpUntil([] { return false; }, 0.3);
    // One lobby as far as the game can tell, and the room list still arrives.
    EXPECT_EQ(remote.journal.calls,
              (std::vector<std::string>{"connected", "joinedLobby", "refused"}));
    ASSERT_EQ(remote.journal.lobby.count("tight"), 1u);
    EXPECT_EQ(remote.journal.lobby["tight"].playerCount, 2);  // full, as it is now
    EXPECT_EQ(a.Stats().playersInRooms, 2u);
    EXPECT_EQ(b.Stats().clients, 0u);  // A, the room's own server, said no
    // From the lobby it is in now, it can make a room of its own.
    ASSERT_TRUE(remote.client.CreateRoom("own", Options()));
    ASSERT_TRUE(PumpUntil([&] { return remote.client.IsInRoom(); }));
}

TEST_F(DirectoryTest, TwoServersAskedForOneNameAtOnceGiveItToOne) {
    RoomServer& a = AddServer("A");
    RoomServer& b = AddServer("B");
    // A race can end differently each time, so it is run five times, with a fresh name because the
    // earlier rooms still exist.
    for (const std::string name : {"duel-1", "duel-2", "duel-3", "duel-4", "duel-5"}) {
        Player& onA = InLobby("a-" + name, a.Port());
        Player& onB = InLobby("b-" + name, b.Port());
        // Both requests are made before anything is pumped, so neither server has a head start of
        // a full round.
        ASSERT_TRUE(onA.client.CreateRoom(name, Options()));
        ASSERT_TRUE(onB.client.CreateRoom(name, Options()));
        ASSERT_TRUE(PumpUntil([&] {
            return (onA.client.IsInRoom() || !onA.journal.refusals.empty()) &&
                   (onB.client.IsInRoom() || !onB.journal.refusals.empty());
        }));
        // The two must differ: one player is in a room and the other is not. Both in or both out
        // fails.
        EXPECT_NE(onA.client.IsInRoom(), onB.client.IsInRoom()) << name;
        Player& loser = onA.client.IsInRoom() ? onB : onA;
        ASSERT_EQ(loser.journal.refusals.size(), 1u) << name;
        EXPECT_EQ(loser.journal.refusals[0].code, RefusalCode::NameTaken) << name;
    }
    // One room for each of the five names, whichever server won it.
    EXPECT_EQ(a.Stats().rooms + b.Stats().rooms, 5u);
}

TEST_F(DirectoryTest, AKilledServerLeavesEveryLobbyWithinTheHeartbeatWindow) {
    // A process of its own, so that it can be killed without a chance to sign off from the
    // directory.
    const uint16_t portA = AddServerProcess("A");
    RoomServer& b = AddServer("B");
    Player& hostA = InLobby("hostA", portA);
    // The server may still be registering: it then refuses with the directory down.
    const auto start = Clock::now();
    while (!hostA.client.IsInRoom() && Seconds(start) < 5.0) {
        // Emptied before each attempt, so that a refusal found afterwards belongs to this attempt.
        hostA.journal.refusals.clear();
        ASSERT_TRUE(hostA.client.CreateRoom("doomed", Options()));
        ASSERT_TRUE(
            PumpUntil([&] { return hostA.client.IsInRoom() || !hostA.journal.refusals.empty(); }));
        if (!hostA.journal.refusals.empty()) {
            // Only the directory being down is worth another try; a different refusal fails the
            // test.
            ASSERT_EQ(hostA.journal.refusals[0].code, RefusalCode::DirectoryDown);
            PumpUntil([] { return false; }, 0.1);
        }
    }
    ASSERT_TRUE(hostA.client.IsInRoom());
    // A second room, held by B, shows that the dead server's room is taken out and the lobby is
    // not just emptied.
    Player& hostB = Creator("hostB", b.Port(), "survivor");
    Player& watcher = InLobby("watcher", b.Port());
    ASSERT_TRUE(Lists(watcher, "doomed"));
    ASSERT_TRUE(Lists(watcher, "survivor"));

    const auto killed = Clock::now();
    // A is the one child process of this test. Reap waits for it, so A has gone when the pumping
    // starts.
    Reap(processes.back(), SIGKILL);
    // The wait is longer than the limit checked below, so a removal that is merely slow is still
    // measured and printed.
    ASSERT_TRUE(PumpUntil([&] { return watcher.journal.lobby.count("doomed") == 0; }, 8.0));
    // The worst case adds up to 3 + 1 + 0.25 = 4.25 s, and the limit leaves about a third of a
    // second on top.
    const double gone = Seconds(killed);
    std::printf("a killed server's rooms left the lobby after %.2f s\n", gone);
    // Heartbeat time-to-live 3 s, checked every second, lobbies told four times a second.
    EXPECT_LT(gone, 4.6);
    EXPECT_EQ(watcher.journal.lobby.count("survivor"), 1u);
    EXPECT_TRUE(hostB.client.IsInRoom());
    // The survivor is B's own room, so this count takes in a server's own rooms along with those
    // of others.
    EXPECT_EQ(b.Stats().directoryRooms, 1u);
}

TEST_F(DirectoryTest, RoomsPlayOnWithoutRedisAndRegistrationComesBack) {
    RoomServer& a = AddServer("A");
    RoomServer& b = AddServer("B");
    Player& host = Creator("host", a.Port(), "alpha");
    Player& guest = InLobby("guest", a.Port());
    ASSERT_TRUE(guest.client.JoinRoom("alpha"));
    ASSERT_TRUE(PumpUntil([&] { return guest.client.IsInRoom(); }));
    Player& other = InLobby("other", b.Port());
    ASSERT_TRUE(Lists(other, "alpha"));

    redis.Stop();
    // The servers notice the loss on their own time, so the test waits until both report it.
    ASSERT_TRUE(
        PumpUntil([&] { return a.Stats().directory == "down" && b.Stats().directory == "down"; }));
    // The room plays on.
    host.client.SetRoomProperties({{"l", Value("Canyon")}});
    // Host and guest are both on A, so the change between them does not need the store.
    ASSERT_TRUE(PumpUntil([&] {
        const RoomInfo* room = guest.client.CurrentRoom();
        return room && room->properties.at("l").As<std::string>() == "Canyon";
    }));
    // Rooms of another server cannot be reached, nor names taken, and the lobby says so.
    ASSERT_TRUE(PumpUntil([&] { return other.journal.lobby.count("alpha") == 0; }));
    // True means that the request went out. The answer comes later, as a refusal.
    ASSERT_TRUE(other.client.JoinRoom("alpha"));
    ASSERT_TRUE(PumpUntil([&] { return other.journal.refusals.size() == 1; }));
    // DirectoryDown and not RoomMissing: with no directory B cannot tell whether the room exists.
    EXPECT_EQ(other.journal.refusals[0].code, RefusalCode::DirectoryDown);
    ASSERT_TRUE(other.client.CreateRoom("beta", Options()));
    ASSERT_TRUE(PumpUntil([&] { return other.journal.refusals.size() == 2; }));
    EXPECT_EQ(other.journal.refusals[1].code, RefusalCode::DirectoryDown);

    // Back: both register again and A's room shows in B's lobby as it is now.
    ASSERT_TRUE(redis.Start());
    // The store comes back empty on its old port, so "up" means that both servers have found it
    // again.
    ASSERT_TRUE(
        PumpUntil([&] { return a.Stats().directory == "up" && b.Stats().directory == "up"; }, 8.0));
    ASSERT_TRUE(Lists(other, "alpha"));
    // Set while the store was down, so A published the room as it now is and not as it was last
    // stored.
    EXPECT_EQ(other.journal.lobby["alpha"].properties.at("l").As<std::string>(), "Canyon");
    EXPECT_EQ(other.journal.lobby["alpha"].playerCount, 2);
    ASSERT_TRUE(other.client.JoinRoom("alpha"));
    ASSERT_TRUE(PumpUntil([&] { return other.client.IsInRoom(); }));
    // Host, guest and the player from B: joining across servers works again too.
    EXPECT_EQ(host.client.PlayerList().size(), 3u);
}

// --- Without a store ----------------------------------------------------------------------

TEST(DirectoryRecordTest, RoundTripsAndRejectsWhatIsNotARecord) {
    DirectoryRoom room;
    room.server = "A";
    room.address = "127.0.0.1:27960";
    room.version = kVersion;
    room.name = "ünïcode room";
    room.players = 3;
    room.maxPlayers = 5;
    // Open and visible differ, so a record that swapped the two would not compare equal.
    room.open = false;
    room.visible = true;
    room.published = {{"l", Value("Dunes")}, {"s", Value(true)}};
    const std::string record = EncodeDirectoryRoom(room);
    // The record starts with the server's id and a line break, ahead of the encoded rest.
    EXPECT_EQ(record.substr(0, 2), "A\n");
    EXPECT_EQ(DecodeDirectoryRoom(record), room);
    // Nothing at all, an id without its line break, an empty id, a body that does not decode, and
    // a good record one byte short.
    for (const std::string& bad :
         {std::string(), std::string("A"), std::string("\nxyz"), std::string("A\ngarbage"),
          record.substr(0, record.size() - 1)}) {
        EXPECT_FALSE(DecodeDirectoryRoom(bad).has_value()) << bad;
    }
}

TEST(DirectoryRecordTest, ParsesTheDirectoryAddress) {
    struct Case {
        std::string url;
        // Host and port are compared only where this is true.
        bool ok;
        std::string host;
        uint16_t port;
    };
    // Without a port the address gets 6379, with or without a slash at the end, and 6380 shows
    // that a written port is used. Refused are an empty host, port 0, a port above 65535, another
    // scheme and no scheme.
    const Case cases[] = {
        {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380},
        {"redis://cache.lan", true, "cache.lan", 6379},
        {"redis://cache.lan/", true, "cache.lan", 6379},
        {"redis://:6379", false, "", 0},
        {"redis://host:0", false, "", 0},
        {"redis://host:99999", false, "", 0},
        {"http://host:6379", false, "", 0},
        {"host:6379", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host, error;
        uint16_t port = 0;
        EXPECT_EQ(ParseDirectoryUrl(c.url, host, port, error), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            // A refused address must come with a message.
            EXPECT_FALSE(error.empty()) << c.url;
        }
    }
}

}  // namespace
}  // namespace engine::net

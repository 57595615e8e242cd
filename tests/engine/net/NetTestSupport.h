/*
 * Runs a real RoomServer and its clients inside one test, with no threads of the test's own to
 * wait on. NetTest starts the server on a port the system picks, and its helpers build on each
 * other: AddClient makes a client, Lobby connects it and joins the lobby, Creator and Joiner go on
 * into a room. Each step sends a request and then calls PumpUntil, which turns the server and the
 * clients until the effect shows. What the clients are told lands in their Recorder, which tests
 * read afterwards. CounterStream separately makes numbered stream messages for tests that need the
 * raw bytes.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Client.h"
#include "engine/net/RoomServer.h"
#include "engine/net/protocol/StreamCodec.h"
#include "tests/support/IoThreads.h"

namespace engine::net::testing {

// The version a client gets when a test names none, so clients agree on it unless a test passes
// another.
inline constexpr const char* kVersion = "Rustwing.0.1";

// Everything the service told one client, in order.
struct Recorder : ClientListener {
    int connected = 0;
    int joinedLobby = 0;
    int joinedRoom = 0;
    int leftRoom = 0;
    std::vector<LeaveCause> leaveCauses;
    std::vector<std::pair<DisconnectCause, std::string>> disconnects;
    // One element per update, kept apart and in order, because Cache has to replay them in the
    // order they came.
    std::vector<std::vector<RoomEntry>> roomLists;
    std::vector<NetPlayer> entered, left, masters;
    std::vector<Table> roomChanges;
    // Player number and the changed properties.
    std::vector<std::pair<int32_t, Table>> playerChanges;
    std::vector<NetworkObject> created, destroyed;
    std::vector<Refusal> refusals;

    void OnConnectedToMaster() override { ++connected; }
    void OnJoinedLobby() override { ++joinedLobby; }
    void OnJoinedRoom() override { ++joinedRoom; }
    // Counter and cause grow together, so leaveCauses[i] belongs to departure i + 1. The
    // accompanying text is not kept.
    void OnLeftRoom(LeaveCause cause, const std::string&) override {
        ++leftRoom;
        leaveCauses.push_back(cause);
    }
    void OnDisconnected(DisconnectCause cause, const std::string& reason) override {
        disconnects.emplace_back(cause, reason);
    }
    void OnRoomListUpdate(const std::vector<RoomEntry>& rooms) override {
        roomLists.push_back(rooms);
    }
    void OnPlayerEntered(const NetPlayer& p) override { entered.push_back(p); }
    void OnPlayerLeft(const NetPlayer& p) override { left.push_back(p); }
    void OnMasterClientSwitched(const NetPlayer& p) override { masters.push_back(p); }
    void OnRoomPropertiesChanged(const Table& changed) override { roomChanges.push_back(changed); }
    void OnPlayerPropertiesChanged(const NetPlayer& p, const Table& changed) override {
        playerChanges.emplace_back(p.number, changed);
    }
    void OnObjectCreated(const NetworkObject& o) override { created.push_back(o); }
    void OnObjectDestroyed(const NetworkObject& o) override { destroyed.push_back(o); }
    void OnRefused(const Refusal& r) override { refusals.push_back(r); }

    // The lobby as a room browser keeps it: changed rooms replace, removed ones go.
    std::map<std::string, RoomEntry> Cache() const {
        // Replays the updates from the first on, so the latest word on a room wins. If "A" is
        // listed open, then listed closed, the second entry erases it; a third that is open and
        // visible puts it back.
        std::map<std::string, RoomEntry> cache;
        for (const auto& update : roomLists) {
            for (const auto& entry : update) {
                // A room that is closed or hidden is dropped just like one marked as removed;
                // erasing a name that was never stored does nothing.
                if (entry.removedFromList || !entry.isOpen || !entry.isVisible) {
                    cache.erase(entry.name);
                } else {
                    cache[entry.name] = entry;
                }
            }
        }
        return cache;
    }
};

// The stream messages of updates 1 ... count of an object whose values are the update's
// sequence and a position that stays, as its owner sends them (type StreamState) or the server
// relays them (StateUpdate). Element i is update i + 1.
inline std::vector<std::vector<uint8_t>> CounterStream(MessageType type, int32_t objectId,
                                                       int32_t count) {
    // One encoder takes the whole run in ascending sequence, starting at 1. Each call begins with
    // a new encoder, so two calls with the same arguments start from the same state.
    StreamEncoder encoder;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint8_t> frame;
    for (int32_t sequence = 1; sequence <= count; ++sequence) {
        // The buffer is shared by all updates and emptied before each one, so no bytes of the
        // previous frame are left in it.
        frame.clear();
        encoder.Encode({Value(sequence), Value(engine::Vector3(1.0f, 2.0f, 3.0f))},
                       static_cast<uint32_t>(sequence), frame);
        // The empty message must be in place first: EncodeStreamMessage writes into
        // messages.back().
        messages.emplace_back();
        EncodeStreamMessage(static_cast<uint16_t>(type), objectId, sequence, frame,
                            messages.back());
    }
    return messages;
}

// A client together with the recorder that listens to it. The client is given the address of
// events, so the pair has to stay where it was built; NetTest holds it through a unique_ptr for
// that.
struct TestClient {
    Client client;
    Recorder events;
    explicit TestClient(const std::string& nickname, const std::string& version) {
        client.SetGameVersion(version);
        client.SetNickname(nickname);
        client.AddListener(&events);
    }
    // Members are destroyed in reverse order, events before client, so the listener is taken off
    // while both still exist.
    ~TestClient() { client.RemoveListener(&events); }
};

// A room server on a free loopback port and any number of clients, all served from the test's
// own thread: PumpUntil turns the server and every client until a condition holds.
class NetTest : public ::testing::Test {
  protected:
    // Override to change the settings. It runs after the port and thread count are filled in and
    // before the server is built, so an override can replace those as well.
    virtual void Configure(ServerSettings&) {}

    void SetUp() override {
        ServerSettings settings;
        // Port 0 lets the system choose a free one, so tests running side by side do not collide.
        // The real number is known only after Start, which is why it is read from the server
        // below.
        settings.port = 0;
        settings.ioThreads = testsupport::TestIoThreads();
        Configure(settings);
        server = std::make_unique<RoomServer>(settings);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        port = server->Port();
        ASSERT_NE(port, 0);
    }

    void TearDown() override {
        // Clients go first, while the server they are connected to still exists.
        clients.clear();
        server.reset();
    }

    // The reference stays valid when more clients are added: the vector may move its pointers, but
    // not the clients they point to.
    TestClient& AddClient(const std::string& nickname, const std::string& version = kVersion) {
        clients.push_back(std::make_unique<TestClient>(nickname, version));
        return *clients.back();
    }

    ConnectSettings Settings() const {
        ConnectSettings settings;
        settings.port = port;
        return settings;
    }

    // Runs the server and every client until done() holds; false after timeoutSeconds.
    bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds = 5.0) {
        // Steady time, so a change of the system clock cannot shorten or stretch the wait.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            server->Service(1);
            for (auto& c : clients) c->client.Poll();
            // Asked after a full turn of the server and the clients, so the condition sees what
            // this turn delivered.
            if (done()) return true;
        }
        // One last look, which also gives the answer when the timeout is zero and the loop never
        // ran.
        return done();
    }

    // Connects, and joins the lobby.
    TestClient& Lobby(const std::string& nickname, const std::string& version = kVersion) {
        // The waits for a count of exactly 1 rely on the client being new. EXPECT is used since
        // the function returns a reference and ASSERT needs a void one, so a failed step is
        // reported and the next still runs.
        TestClient& c = AddClient(nickname, version);
        EXPECT_TRUE(c.client.ConnectWithSettings(Settings()));
        EXPECT_TRUE(PumpUntil([&] { return c.events.connected == 1; }));
        EXPECT_TRUE(c.client.JoinLobby());
        EXPECT_TRUE(PumpUntil([&] { return c.events.joinedLobby == 1; }));
        return c;
    }

    static RoomOptions Options(int maxPlayers = 5) {
        RoomOptions options;
        options.maxPlayers = maxPlayers;
        // Both properties are also named as lobby properties below.
        options.initialProperties = {{"l", Value("N/A")}, {"s", Value(false)}};
        options.lobbyProperties = {"l", "s"};
        return options;
    }

    TestClient& Creator(const std::string& nickname, const std::string& room,
                        const RoomOptions& options = Options()) {
        TestClient& c = Lobby(nickname);
        EXPECT_TRUE(c.client.CreateRoom(room, options));
        EXPECT_TRUE(PumpUntil([&] { return c.client.IsInRoom(); }));
        return c;
    }

    // The room must already exist, so a test calls Creator for it first.
    TestClient& Joiner(const std::string& nickname, const std::string& room) {
        TestClient& c = Lobby(nickname);
        EXPECT_TRUE(c.client.JoinRoom(room));
        EXPECT_TRUE(PumpUntil([&] { return c.client.IsInRoom(); }));
        return c;
    }

    // Declared before clients, so the clients are destroyed first even without TearDown.
    std::unique_ptr<RoomServer> server;
    uint16_t port = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

}  // namespace engine::net::testing

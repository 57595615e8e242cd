/*
 * Tests the client against a scripted ENet server on the same thread, so a test decides each
 * message and its order. The fixture connects the two before every test; the test then sends
 * frames through the server and calls Pump, which polls both sides until a condition holds or five
 * seconds pass. What the client did shows in the recorder, in the values a copy read and in the
 * client's getters. The server sends to the peer that connected last, so it must have polled a
 * connection before it can send.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include "engine/net/EnetSupport.h"
#include "tests/engine/net/NetTestSupport.h"

namespace engine::net::testing {
namespace {

// A stand-in server that says exactly what a test scripts, to see what the client makes of it.
class ScriptedServer {
  public:
    ScriptedServer() {
        EnsureEnetStarted();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        // Port 0 lets the system pick a free port, which is then read back from the bound socket
        // for the client to use.
        address.port = 0;
        host_ = enet_host_create(&address, 4, kChannelCount, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(host_->socket, &bound);
        port = bound.port;
    }
    ~ScriptedServer() { enet_host_destroy(host_); }

    void Poll() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            // A reconnecting client replaces the old peer here, so later sends go to the new
            // connection.
            if (event.type == ENET_EVENT_TYPE_CONNECT) peer_ = event.peer;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                received.push_back(DecodeMessage(
                    std::span<const uint8_t>(event.packet->data, event.packet->dataLength)));
                enet_packet_destroy(event.packet);
            }
        }
    }
    void Send(MessageType type, List fields) {
        SendMessage(peer_, kReliableChannel,
                    Message{static_cast<uint16_t>(type), std::move(fields)});
        enet_host_flush(host_);
    }
    // Sends the bytes as they are, without encoding, so a test can deliver frames that are
    // malformed or prepared beforehand.
    void SendBytes(const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer_, kReliableChannel,
                       enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    // Looks through everything received since the server was made. The list is not cleared, so
    // once true for a type it stays true, even across a reconnect.
    bool Got(MessageType type) const {
        return std::any_of(received.begin(), received.end(),
                           [&](const Message& m) { return m.type == static_cast<uint16_t>(type); });
    }

    uint16_t port = 0;
    std::vector<Message> received;

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

class ClientTest : public ::testing::Test {
  protected:
    // The order matters: the server can answer only after polling the connection, so Hello is
    // awaited before Welcome is sent, and each test starts with the client connected but in no
    // room.
    void SetUp() override {
        client.SetGameVersion(kVersion);
        client.AddListener(&events);
        ConnectSettings settings;
        settings.port = server.port;
        ASSERT_TRUE(client.ConnectWithSettings(settings));
        ASSERT_TRUE(Pump([&] { return server.Got(MessageType::Hello); }));
        server.Send(MessageType::Welcome, {Value(kVersion), Value("scripted")});
        ASSERT_TRUE(Pump([&] { return events.connected == 1; }));
    }
    // The recorder is declared after the client and so destroyed before it; taking it off here
    // keeps the client from holding a pointer to a dead listener.
    void TearDown() override { client.RemoveListener(&events); }

    // Both ends share this thread, so neither advances unless it is polled here. The condition is
    // checked after each round and once more at the deadline.
    bool Pump(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            server.Poll();
            client.Poll();
            if (done()) return true;
        }
        return done();
    }

    // Puts the client in a room with player 2, who owns object 2001.
    void EnterRoomWithACar() {
        ASSERT_TRUE(client.JoinRoom("R"));
        server.Send(MessageType::JoinedRoom,
                    {Value("R"), Value(int32_t{5}), Value(true), Value(true), Value(Table{}),
                     Value(List{}), Value(int32_t{1}), Value(int32_t{1})});
        server.Send(MessageType::PlayerEntered, {Value(int32_t{1}), Value("me"), Value(Table{})});
        server.Send(MessageType::PlayerEntered, {Value(int32_t{2}), Value("you"), Value(Table{})});
        server.Send(
            MessageType::ObjectCreated,
            {Value(int32_t{2001}), Value(int32_t{2}), Value("car1prefabSkylink"),
             Value(engine::Vector3(0.0f)), Value(engine::IdentityRotation()), Value(int32_t{0})});
        // The players and the object are sent before this message, so they count as already there
        // when the room becomes complete.
        server.Send(MessageType::RoomReady, {});
        ASSERT_TRUE(Pump([&] { return client.IsInRoom(); }));
    }

    ScriptedServer server;
    Client client;
    Recorder events;
};

struct Reader : StreamObserver {
    std::vector<int32_t> read;
    void WriteState(List&) override {}
    // Keeps only the first value of each update, which is the counter the tests compare.
    void ReadState(const List& values) override { read.push_back(values.at(0).As<int32_t>()); }
};

TEST_F(ClientTest, TheClientItselfDropsAnUpdateOlderThanOneItRead) {
    EnterRoomWithACar();
    Reader copy;
    client.Observe(2001, &copy);
    // Update n sits at index n - 1, so sequence 5 is updates[4].
    const auto updates = CounterStream(MessageType::StateUpdate, 2001, 9);
    // Sent reliably, so they come in this order. Each is followed by a room change: once the
    // client has shown that, it has read the update before it too.
    size_t changes = 0;
    // After 5 has been read, 3 is dropped; after 6, the second 5 is. Gaps are no obstacle: 9 is
    // read though 7 and 8 were never sent.
    for (int32_t seq : {1, 2, 5, 3, 6, 5, 9}) {
        server.SendBytes(updates[static_cast<size_t>(seq - 1)]);
        server.Send(MessageType::RoomPropertiesChanged,
                    {Value(Table{{"n", Value(seq)}}), Value(int32_t{2})});
        ++changes;
        ASSERT_TRUE(Pump([&] { return events.roomChanges.size() == changes; }));
    }
    // 1 waited for its schema, which came with 2; 3 and the second 5 were older than what showed.
    EXPECT_EQ(copy.read, (std::vector<int32_t>{2, 5, 6, 9}));
    EXPECT_TRUE(events.disconnects.empty());
}

TEST_F(ClientTest, AnotherPlayersBadStreamFrameIsDroppedAndTheCopyKeepsItsLastUpdate) {
    EnterRoomWithACar();
    Reader copy;
    client.Observe(2001, &copy);
    const auto updates = CounterStream(MessageType::StateUpdate, 2001, 4);
    server.SendBytes(updates[0]);
    server.SendBytes(updates[1]);
    // Update 1 gives no read of its own, so the first value to appear is 2.
    ASSERT_TRUE(Pump([&] { return copy.read == std::vector<int32_t>{2}; }));
    // The server relays frames as their owner wrote them: garbage in one is that player's.
    std::vector<uint8_t> garbage = updates[2];
    // One byte too many at the end spoils the frame while its beginning stays as it was.
    garbage.push_back(0x55);
    server.SendBytes(garbage);
    server.SendBytes(updates[3]);
    // Update 4 was sent after the spoiled one on the same reliable channel, so once it shows,
    // update 3 has already been handled.
    ASSERT_TRUE(Pump([&] { return copy.read.back() == 4; }));
    EXPECT_EQ(copy.read, (std::vector<int32_t>{2, 4}));
    EXPECT_TRUE(events.disconnects.empty()) << "a player's bad frame ended the connection";
}

TEST_F(ClientTest, TheJoinedRoomCallbackComesOnceTheRoomIsComplete) {
    EnterRoomWithACar();
    EXPECT_EQ(events.joinedRoom, 1);
    EXPECT_EQ(client.PlayerList().size(), 2u);
    EXPECT_TRUE(events.entered.empty()) << "players already there are not announced as entering";
    ASSERT_EQ(events.created.size(), 1u);
    EXPECT_FALSE(events.created[0].isMine);
    EXPECT_TRUE(client.IsMasterClient());
}

TEST_F(ClientTest, LeavingTheRoomTakesItsObjectsAlong) {
    EnterRoomWithACar();
    // True only means the request was accepted; the test waits for the scripted LeftRoom before it
    // checks that the room is gone.
    ASSERT_TRUE(client.LeaveRoom());
    server.Send(MessageType::LeftRoom, {Value(int32_t{0}), Value("left")});
    ASSERT_TRUE(Pump([&] { return events.leftRoom == 1; }));
    // The server sent no message about the object, so the client itself must report its
    // destruction on leaving.
    ASSERT_EQ(events.destroyed.size(), 1u);
    EXPECT_EQ(events.destroyed[0].id, 2001);
    EXPECT_TRUE(client.Objects().empty());
    EXPECT_EQ(client.CurrentRoom(), nullptr);
}

TEST_F(ClientTest, AMalformedServerMessageEndsTheConnection) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"bad bytes", {0xFF, 0xFF, 0xFF}},
        {"a wrongly typed field",
         EncodeMessage(Message{static_cast<uint16_t>(MessageType::PlayerLeft), {Value("two")}})},
        // The server checks every stream header it relays.
        {"a stream update without a frame", {0x77, 0x00, 0xD1, 0x0F, 0x01}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        server.SendBytes(test.bytes);
        ASSERT_TRUE(Pump([&] { return !events.disconnects.empty(); }));
        EXPECT_EQ(events.disconnects.back().first, DisconnectCause::ProtocolError);
        // Cleared so that the next case waits for its own disconnect and not for this one.
        events.disconnects.clear();
        // Back on for the next case.
        ConnectSettings settings;
        settings.port = server.port;
        ASSERT_TRUE(client.ConnectWithSettings(settings));
        // Counted before the server polls again, so the new connection's message cannot be in it
        // yet. Earlier ones remain in the list: with one there, the wait below ends at the second.
        const size_t hellos = std::count_if(server.received.begin(), server.received.end(),
                                            [](const Message& m) { return m.type == 1; });
        ASSERT_TRUE(Pump([&] {
            return static_cast<size_t>(
                       std::count_if(server.received.begin(), server.received.end(),
                                     [](const Message& m) { return m.type == 1; })) > hellos;
        }));
        server.Send(MessageType::Welcome, {Value(kVersion), Value("scripted")});
        ASSERT_TRUE(Pump([&] { return client.IsConnected(); }));
    }
}

TEST_F(ClientTest, RequestsThatMakeNoSenseInTheCurrentStateAreNotSent) {
    // Connected but in no room, the client refuses whatever needs one; NetworkedCreate shows this
    // by returning 0 in place of an object id.
    EXPECT_FALSE(client.SetRoomProperties({{"l", Value("x")}}));
    EXPECT_FALSE(client.RemoteCall("ChatMessage", CallTarget::All, {}));
    EXPECT_EQ(client.NetworkedCreate("car", {}, engine::IdentityRotation(), 0), 0);
    EXPECT_FALSE(client.LeaveRoom());
    EnterRoomWithACar();
    // Once in a room, it refuses to join or create another, or to enter the lobby.
    EXPECT_FALSE(client.JoinRoom("Other"));
    EXPECT_FALSE(client.CreateRoom("Other", RoomOptions{}));
    EXPECT_FALSE(client.JoinLobby());
}

}  // namespace
}  // namespace engine::net::testing

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <random>

#include "engine/net/EnetSupport.h"
#include "tests/engine/net/NetTestSupport.h"

namespace engine::net::testing {
namespace {

// A bare ENet peer that sends whatever bytes a test gives it: what a broken or hostile client
// would do. It decodes what the server sends back.
class RawClient {
  public:
    explicit RawClient(uint16_t port) {
        EnsureEnetStarted();
        host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    }
    ~RawClient() {
        if (connected) enet_peer_disconnect_now(peer_, 0);
        enet_host_destroy(host_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Poll() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                connected = false;
                disconnected = true;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                const std::span<const uint8_t> bytes(event.packet->data, event.packet->dataLength);
                if (IsStreamMessage(PeekMessageType(bytes))) {
                    ++streamUpdates;
                } else {
                    received.push_back(DecodeMessage(bytes));
                }
                enet_packet_destroy(event.packet);
            }
        }
    }
    void SendBytes(const std::vector<uint8_t>& bytes, uint8_t channel = kReliableChannel) {
        const enet_uint32 flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), flags));
        enet_host_flush(host_);
    }
    void Send(MessageType type, List fields, uint8_t channel = kReliableChannel) {
        SendBytes(EncodeMessage(Message{static_cast<uint16_t>(type), std::move(fields)}), channel);
    }
    const Message* Last(MessageType type) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->type == static_cast<uint16_t>(type)) return &*it;
        }
        return nullptr;
    }
    size_t Count(MessageType type) const {
        return static_cast<size_t>(
            std::count_if(received.begin(), received.end(),
                          [&](const Message& m) { return m.type == static_cast<uint16_t>(type); }));
    }

    bool connected = false;
    bool disconnected = false;
    std::vector<Message> received;
    size_t streamUpdates = 0;

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

class ServerChecksTest : public NetTest {
  protected:
    RawClient& Raw() {
        raws.push_back(std::make_unique<RawClient>(port));
        RawClient& raw = *raws.back();
        EXPECT_TRUE(Pump([&] { return raw.connected; }));
        return raw;
    }
    RawClient& Greeted(const std::string& nickname) {
        RawClient& raw = Raw();
        raw.Send(MessageType::Hello, {Value(kVersion), Value(nickname)});
        EXPECT_TRUE(Pump([&] { return raw.Last(MessageType::Welcome) != nullptr; }));
        return raw;
    }
    bool Pump(const std::function<bool()>& done) {
        return PumpUntil([&] {
            for (auto& r : raws) r->Poll();
            return done();
        });
    }
    // Goodbye's cause and reason, once the server has closed the raw client.
    std::pair<DisconnectCause, std::string> Farewell(RawClient& raw) {
        EXPECT_TRUE(Pump([&] { return raw.disconnected; }));
        const Message* goodbye = raw.Last(MessageType::Goodbye);
        if (!goodbye) return {DisconnectCause::None, ""};
        return {static_cast<DisconnectCause>(goodbye->fields[0].As<int32_t>()),
                goodbye->fields[1].As<std::string>()};
    }
    RefusalCode LastRefusal(RawClient& raw, size_t before) {
        EXPECT_TRUE(Pump([&] { return raw.Count(MessageType::Refusal) > before; }));
        const Message* refusal = raw.Last(MessageType::Refusal);
        return refusal ? static_cast<RefusalCode>(refusal->fields[1].As<int32_t>())
                       : RefusalCode::BadValue;
    }
    // A room of two ordinary players that must keep working whatever the raw client does.
    void ExpectRoomStillPlays(TestClient& a, TestClient& b) {
        int heard = 0;
        const int handle = b.client.AddRemoteCallHandler(
            "ChatMessage", [&](const List&, const RemoteCallInfo&) { ++heard; });
        ASSERT_TRUE(a.client.RemoteCall("ChatMessage", CallTarget::All, {Value("still here")}));
        EXPECT_TRUE(Pump([&] { return heard == 1; }));
        b.client.RemoveRemoteCallHandler(handle);
        EXPECT_TRUE(a.client.IsInRoom());
        EXPECT_TRUE(b.client.IsInRoom());
    }

    std::vector<std::unique_ptr<RawClient>> raws;

    void TearDown() override {
        raws.clear();
        NetTest::TearDown();
    }
};

std::vector<uint8_t> Bytes(MessageType type, List fields) {
    return EncodeMessage(Message{static_cast<uint16_t>(type), std::move(fields)});
}

TEST_F(ServerChecksTest, BadMessagesCutTheSenderOffWithAReasonWhileOthersPlay) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");

    std::mt19937 random(1234);
    std::vector<uint8_t> noise(300);
    for (auto& byte : noise) byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> hello =
        Bytes(MessageType::Hello, {Value(kVersion), Value("Mallory")});
    std::vector<uint8_t> oversized = Bytes(MessageType::SetNickname, {Value("x")});
    oversized.resize(70 * 1024, 0x00);
    const std::vector<uint8_t> streamUpdate = CounterStream(MessageType::StreamState, 1001, 1)[0];
    const std::vector<uint8_t> relayedUpdate = CounterStream(MessageType::StateUpdate, 1001, 1)[0];
    std::vector<uint8_t> oversizedUpdate = streamUpdate;
    oversizedUpdate.resize(70 * 1024, 0x00);

    struct Case {
        const char* what;
        bool greetFirst;
        std::vector<uint8_t> bytes;
        uint8_t channel = kReliableChannel;
    };
    const Case cases[] = {
        {"truncated", false, std::vector<uint8_t>(hello.begin(), hello.begin() + hello.size() / 2)},
        {"oversized", true, oversized},
        {"a wrongly typed field", false,
         Bytes(MessageType::Hello, {Value(int32_t{1}), Value("M")})},
        {"too few fields", true, Bytes(MessageType::JoinRoom, {})},
        {"random bytes", true, noise},
        {"an unknown type", true, Bytes(static_cast<MessageType>(999), {})},
        {"a server's message", true, Bytes(MessageType::Welcome, {Value("v"), Value("s")})},
        {"a request before Hello", false, Bytes(MessageType::JoinLobby, {})},
        {"a request on the stream channel", true, Bytes(MessageType::JoinLobby, {}),
         kStreamChannel},
        {"a stream update before Hello", false, streamUpdate, kStreamChannel},
        {"a stream update without a frame", true, {0x0F, 0x00, 0xE9, 0x07, 0x01}, kStreamChannel},
        {"a stream update of object 0", true, {0x0F, 0x00, 0x00, 0x01, 0x40}, kStreamChannel},
        {"a server's stream message", true, relayedUpdate, kStreamChannel},
        {"an oversized stream update", true, oversizedUpdate, kStreamChannel},
        {"a second Hello", true, hello},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RawClient& raw = test.greetFirst ? Greeted("Mallory") : Raw();
        raw.SendBytes(test.bytes, test.channel);
        const auto [cause, reason] = Farewell(raw);
        EXPECT_EQ(cause, DisconnectCause::ProtocolError);
        EXPECT_FALSE(reason.empty());
        ExpectRoomStillPlays(a, b);
    }
}

TEST_F(ServerChecksTest, AMalformedRoomRequestNamesTheField) {
    RawClient& raw = Greeted("Mallory");
    raw.Send(MessageType::CreateRoom, {Value("R"), Value("five"), Value(true), Value(true),
                                       Value(true), Value(Table{}), Value(List{})});
    const auto [cause, reason] = Farewell(raw);
    EXPECT_EQ(cause, DisconnectCause::ProtocolError);
    EXPECT_NE(reason.find("maxPlayers"), std::string::npos) << reason;
}

class FloodTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override {
        settings.bounds.messagesPerSecond = 50;
        settings.bounds.messageBurst = 100;
    }
};

TEST_F(FloodTest, AFloodingClientIsCutOffAndTheRoomPlaysOn) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    RawClient& raw = Greeted("Mallory");
    raw.Send(MessageType::JoinRoom, {Value("R")});
    ASSERT_TRUE(Pump([&] { return a.client.PlayerList().size() == 3; }));
    for (int i = 0; i < 400; ++i)
        raw.Send(MessageType::SetRoomProperties, {Value(Table{{"x", Value(i)}})});
    const auto [cause, reason] = Farewell(raw);
    EXPECT_EQ(cause, DisconnectCause::Flooding);
    EXPECT_TRUE(Pump([&] { return a.client.PlayerList().size() == 2; }));
    ExpectRoomStillPlays(a, b);
}

class HandshakeTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override { settings.bounds.helloSeconds = 0.2; }
};

TEST_F(HandshakeTest, AConnectionThatNeverSaysHelloIsClosed) {
    RawClient& raw = Raw();
    EXPECT_EQ(Farewell(raw).first, DisconnectCause::HandshakeTimeout);
}

class FullServerTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override { settings.maxClients = 1; }
};

TEST_F(FullServerTest, AClientBeyondTheLimitIsToldTheServerIsFull) {
    TestClient& a = AddClient("Alice");
    ASSERT_TRUE(a.client.ConnectWithSettings(Settings()));
    ASSERT_TRUE(PumpUntil([&] { return a.events.connected == 1; }));
    TestClient& b = AddClient("Bob");
    ASSERT_TRUE(b.client.ConnectWithSettings(Settings()));
    ASSERT_TRUE(PumpUntil([&] { return !b.events.disconnects.empty(); }));
    EXPECT_EQ(b.events.disconnects[0].first, DisconnectCause::ServerFull);
    EXPECT_TRUE(a.client.IsConnected());
}

TEST_F(ServerChecksTest, ObjectsAndPlayersAreGuardedByOwnership) {
    TestClient& a = Creator("Alice", "R");
    const int32_t car =
        a.client.NetworkedCreate("car1prefabSkylink", {}, engine::IdentityRotation(), 0);
    RawClient& raw = Greeted("Mallory");
    raw.Send(MessageType::JoinRoom, {Value("R")});
    ASSERT_TRUE(Pump([&] { return raw.Last(MessageType::RoomReady) != nullptr; }));
    const int32_t mine = raw.Last(MessageType::JoinedRoom)->fields[6].As<int32_t>();
    const int32_t alice = a.client.LocalPlayer()->number;

    struct Case {
        const char* what;
        MessageType type;
        List fields;
        RefusalCode code;
    };
    const Case cases[] = {
        {"another player's properties",
         MessageType::SetPlayerProperties,
         {Value(alice), Value(Table{{"PLAYER_READY", Value(int32_t{2})}})},
         RefusalCode::NotYourPlayer},
        {"destroying another's object",
         MessageType::DestroyObject,
         {Value(car)},
         RefusalCode::NotOwner},
        {"an identity from another's block",
         MessageType::CreateObject,
         {Value(alice * kObjectIdsPerPlayer + 5), Value("x"), Value(engine::Vector3(0.0f)),
          Value(engine::IdentityRotation()), Value(int32_t{0})},
         RefusalCode::BadObjectId},
        {"a missing object",
         MessageType::DestroyObject,
         {Value(int32_t{424242})},
         RefusalCode::NoSuchObject},
        {"kicking as a non-master",
         MessageType::CloseConnection,
         {Value(alice)},
         RefusalCode::NotMaster},
        {"an unknown call target",
         MessageType::RemoteCall,
         {Value(int32_t{7}), Value(int32_t{0}), Value("ChatMessage"), Value(List{})},
         RefusalCode::BadValue},
        {"an oversized text in a call",
         MessageType::RemoteCall,
         {Value(int32_t{0}), Value(int32_t{0}), Value("ChatMessage"),
          Value(List{Value(List{Value(std::string(1025, 'x'))})})},
         RefusalCode::TooLong},
        {"an oversized nickname",
         MessageType::SetNickname,
         {Value(std::string(100, 'n'))},
         RefusalCode::TooLong},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const size_t before = raw.Count(MessageType::Refusal);
        raw.Send(test.type, test.fields);
        EXPECT_EQ(LastRefusal(raw, before), test.code);
    }
    EXPECT_NE(a.client.Object(car), nullptr);
    EXPECT_TRUE(a.client.LocalPlayer()->properties.empty());
    EXPECT_TRUE(a.client.IsMasterClient());

    // Streaming another's object is refused once, not once per update, and nothing is relayed.
    {
        const size_t before = raw.Count(MessageType::Refusal);
        for (const auto& update : CounterStream(MessageType::StreamState, car, 5)) {
            raw.SendBytes(update, kStreamChannel);
        }
        EXPECT_EQ(LastRefusal(raw, before), RefusalCode::NotOwner);
        // Its own object works: a sync point after the refused updates.
        raw.Send(MessageType::CreateObject, {Value(mine * kObjectIdsPerPlayer + 1), Value("crate"),
                                             Value(engine::Vector3(0.0f)),
                                             Value(engine::IdentityRotation()), Value(int32_t{0})});
        ASSERT_TRUE(
            Pump([&] { return a.client.Object(mine * kObjectIdsPerPlayer + 1) != nullptr; }));
        EXPECT_EQ(raw.Count(MessageType::Refusal), before + 1);
    }
}

// Records the first value of every update it reads.
struct SequenceReader : StreamObserver {
    std::vector<int32_t> read;
    void WriteState(List&) override {}
    void ReadState(const List& values) override { read.push_back(values.at(0).As<int32_t>()); }
};

TEST_F(ServerChecksTest, AnOlderStreamUpdateNeverReplacesANewerOne) {
    RawClient& raw = Greeted("Owner");
    raw.Send(MessageType::CreateRoom, {Value("R"), Value(int32_t{5}), Value(true), Value(true),
                                       Value(true), Value(Table{}), Value(List{})});
    ASSERT_TRUE(Pump([&] { return raw.Last(MessageType::RoomReady) != nullptr; }));
    const int32_t car = 1 * kObjectIdsPerPlayer + 1;
    raw.Send(MessageType::CreateObject,
             {Value(car), Value("car1prefabSkylink"), Value(engine::Vector3(0.0f)),
              Value(engine::IdentityRotation()), Value(int32_t{0})});
    TestClient& b = Joiner("Bob", "R");
    SequenceReader copy;
    b.client.Observe(car, &copy);
    ASSERT_NE(b.client.Object(car), nullptr);

    // Sent reliably, so they arrive in this order: 3 is older than 5 and must not go on.
    const auto updates = CounterStream(MessageType::StreamState, car, 8);
    const uint64_t relayedBefore = server->Stats().streamUpdatesRelayed;
    for (int32_t seq : {1, 2, 5, 3, 6, 6, 4, 8}) {
        raw.SendBytes(updates[static_cast<size_t>(seq - 1)]);
    }
    ASSERT_TRUE(Pump([&] { return !copy.read.empty() && copy.read.back() == 8; }));
    // The server passed on only 1, 2, 5, 6 and 8, whatever the copy's own client makes of them.
    EXPECT_EQ(server->Stats().streamUpdatesRelayed - relayedBefore, 5u);
    EXPECT_TRUE(std::is_sorted(copy.read.begin(), copy.read.end()));
    EXPECT_EQ(std::count(copy.read.begin(), copy.read.end(), 3), 0);
    EXPECT_EQ(std::count(copy.read.begin(), copy.read.end(), 4), 0);
}

}  // namespace
}  // namespace engine::net::testing

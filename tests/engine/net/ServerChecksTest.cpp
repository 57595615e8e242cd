/*
 * Runs a server against raw ENet peers that break the protocol, flood it, stop reading or stay
 * silent, and checks that ordinary clients in the same room play on. Raw and Greeted create such
 * peers and keep them in raws; Pump polls them during the fixture's PumpUntil. A test therefore
 * sends, pumps until an answer or a disconnect shows, and only then checks. Counts and totals are
 * taken before the send, since what a raw client has received is kept for its whole life. Fixtures
 * derived from ServerChecksTest override Configure, mostly to set limits that a test can reach in
 * a moment.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <set>

#include "engine/net/EnetSupport.h"
#include "tests/engine/net/NetTestSupport.h"

namespace engine::net::testing {
namespace {

// A bare ENet peer that sends whatever bytes a test gives it: what a broken or hostile client
// would do. It decodes what the server sends back.
class RawClient {
  public:
    // localAddress: the loopback address to send from (127.0.0.0/8), empty for any.
    explicit RawClient(uint16_t port, const std::string& localAddress = "") {
        EnsureEnetStarted();
        ENetAddress local{};
        // The port in local stays 0, so the system picks a free one and several raw clients can
        // share one loopback address. With no localAddress, enet_host_create gets null and local
        // goes unused.
        enet_address_set_host_ip(&local, localAddress.c_str());
        host_ = enet_host_create(localAddress.empty() ? nullptr : &local, 1, kChannelCount, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        // This only starts the handshake. It completes in later Poll calls, which is why Raw pumps
        // until handshakeDone before it hands the client out.
        peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    }
    ~RawClient() {
        // enet_host_destroy tells the other side nothing, so the disconnect goes out first;
        // without it the server would learn of the loss only by a timeout. After a disconnect
        // event there is no connection left to end.
        if (connected) enet_peer_disconnect_now(peer_, 0);
        enet_host_destroy(host_);
    }
    // The destructor frees the ENet host, so a copy would free it twice.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Poll() {
        if (!reading) return;  // a client that has stopped reading acknowledges nothing
        ENetEvent event;
        // A timeout of 0 returns at once, so the loop drains what is ready and ends on 0 (nothing
        // left) or a negative result (failure).
        while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected = handshakeDone = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                connected = false;
                disconnected = true;
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // Payload bytes only, of stream updates and other messages alike; ENet's own
                // headers are not counted.
                bytesReceived += event.packet->dataLength;
                // The span points into the packet's memory, so decoding has to come before
                // enet_packet_destroy below.
                const std::span<const uint8_t> bytes(event.packet->data, event.packet->dataLength);
                // Stream updates are only counted. Last and Count therefore see just the other
                // messages.
                if (IsStreamMessage(PeekMessageType(bytes))) {
                    ++streamUpdates;
                } else {
                    received.push_back(DecodeMessage(bytes));
                }
                // ENet hands a received packet over to the caller, who must destroy it.
                enet_packet_destroy(event.packet);
            }
        }
    }
    void SendBytes(const std::vector<uint8_t>& bytes, uint8_t channel = kReliableChannel) {
        // Flags of 0 mean unreliable but sequenced: such a packet may be lost, and ENet drops one
        // that arrives after a newer one. Everything off the stream channel is reliable and
        // arrives in order within its channel.
        const enet_uint32 flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), flags));
        // The flush sends now instead of at the next Poll, so bytes leave even while the client is
        // not reading. enet_packet_create has copied them, so callers may pass a temporary.
        enet_host_flush(host_);
    }
    // Nothing here compares the fields with what the type calls for, so tests can send wrong types
    // or too few fields.
    void Send(MessageType type, List fields, uint8_t channel = kReliableChannel) {
        SendBytes(EncodeMessage(Message{static_cast<uint16_t>(type), std::move(fields)}), channel);
    }
    // Searches from the newest message back and returns null if there is none. The pointer goes
    // into received, which can reallocate in a later Poll, so use it before pumping again.
    const Message* Last(MessageType type) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->type == static_cast<uint16_t>(type)) return &*it;
        }
        return nullptr;
    }
    // The result never falls, as received is only added to. A test notes the count before it sends
    // and waits for a larger one, so an old answer is not taken for the new one.
    size_t Count(MessageType type) const {
        return static_cast<size_t>(
            std::count_if(received.begin(), received.end(),
                          [&](const Message& m) { return m.type == static_cast<uint16_t>(type); }));
    }

    // True only between the connect and disconnect events; the destructor relies on it.
    bool connected = false;
    // Stays set when the server turns the connection away at once: with I/O threads of its
    // own, its goodbye can come in the same poll as the handshake.
    bool handshakeDone = false;
    // Set once and kept. Farewell waits for it.
    bool disconnected = false;
    // A test clears this to play a client that has gone to sleep with its connection open.
    bool reading = true;
    size_t bytesReceived = 0;
    std::vector<Message> received;
    size_t streamUpdates = 0;

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

// Adds raw clients to the fixture's ordinary ones. They need Pump to make progress: a plain
// PumpUntil leaves them unpolled.
class ServerChecksTest : public NetTest {
  protected:
    RawClient& Raw(const std::string& localAddress = "") {
        raws.push_back(std::make_unique<RawClient>(port, localAddress));
        RawClient& raw = *raws.back();
        // An EXPECT, since ASSERT macros return without a value and so cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(Pump([&] { return raw.handshakeDone; }));
        return raw;
    }
    // Returns once Welcome has arrived, so whatever a test sends next comes after an accepted
    // Hello.
    RawClient& Greeted(const std::string& nickname, const std::string& localAddress = "") {
        RawClient& raw = Raw(localAddress);
        raw.Send(MessageType::Hello, {Value(kVersion), Value(nickname)});
        EXPECT_TRUE(Pump([&] { return raw.Last(MessageType::Welcome) != nullptr; }));
        return raw;
    }
    // Polls the raw clients before each check of done, so the condition sees what has just
    // arrived.
    bool Pump(const std::function<bool()>& done, double timeoutSeconds = 5.0) {
        return PumpUntil(
            [&] {
                for (auto& r : raws) r->Poll();
                return done();
            },
            timeoutSeconds);
    }
    // Keeps everything running for a while, for what is on its way to arrive.
    void Settle(double seconds) {
        // The condition is never true, so the wait runs its full length and its result means
        // nothing.
        Pump([] { return false; }, seconds);
    }
    // Goodbye's cause and reason, once the server has closed the raw client.
    std::pair<DisconnectCause, std::string> Farewell(RawClient& raw) {
        EXPECT_TRUE(Pump([&] { return raw.disconnected; }));
        const Message* goodbye = raw.Last(MessageType::Goodbye);
        // A connection that closed without a Goodbye yields None and an empty reason, which fails
        // the caller's check of the cause.
        if (!goodbye) return {DisconnectCause::None, ""};
        return {static_cast<DisconnectCause>(goodbye->fields[0].As<int32_t>()),
                goodbye->fields[1].As<std::string>()};
    }
    // Pass as before the number of refusals counted ahead of the send; with a later count the
    // answer may already be included and the wait would run out. BadValue is just a filler when no
    // refusal came, as the EXPECT has failed by then.
    RefusalCode LastRefusal(RawClient& raw, size_t before) {
        EXPECT_TRUE(Pump([&] { return raw.Count(MessageType::Refusal) > before; }));
        const Message* refusal = raw.Last(MessageType::Refusal);
        return refusal ? static_cast<RefusalCode>(refusal->fields[1].As<int32_t>())
                       : RefusalCode::BadValue;
    }
    // A room of two ordinary players that must keep working whatever the raw client does.
    void ExpectRoomStillPlays(TestClient& a, TestClient& b) {
        // One call from a has to reach b through the server, so this shows that the server still
        // relays and not merely that both clients believe they are in the room.
        int heard = 0;
        const int handle = b.client.AddRemoteCallHandler(
            "ChatMessage", [&](const List&, const RemoteCallInfo&) { ++heard; });
        ASSERT_TRUE(a.client.RemoteCall("ChatMessage", CallTarget::All, {Value("still here")}));
        EXPECT_TRUE(Pump([&] { return heard == 1; }));
        // The handler holds a reference to the local heard, so it must be gone before this
        // function returns.
        b.client.RemoveRemoteCallHandler(handle);
        EXPECT_TRUE(a.client.IsInRoom());
        EXPECT_TRUE(b.client.IsInRoom());
    }

    // Held by pointer so that the references given out by Raw and Greeted stay valid while the
    // vector grows. They end when raws is cleared.
    std::vector<std::unique_ptr<RawClient>> raws;

    void TearDown() override {
        // The raw clients go first, so their disconnects are sent before the base fixture's
        // teardown starts.
        raws.clear();
        NetTest::TearDown();
    }
};

// Encodes without sending, so that a test can cut or pad the bytes first.
std::vector<uint8_t> Bytes(MessageType type, List fields) {
    return EncodeMessage(Message{static_cast<uint16_t>(type), std::move(fields)});
}

TEST_F(ServerChecksTest, BadMessagesCutTheSenderOffWithAReasonWhileOthersPlay) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");

    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> noise(300);
    for (auto& byte : noise) byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> hello =
        Bytes(MessageType::Hello, {Value(kVersion), Value("Mallory")});
    std::vector<uint8_t> oversized = Bytes(MessageType::SetNickname, {Value("x")});
    // 70 * 1024 is 71,680 bytes. The message keeps its proper beginning and only the zeros after
    // it are too much.
    oversized.resize(70 * 1024, 0x00);
    const std::vector<uint8_t> streamUpdate = CounterStream(MessageType::StreamState, 1001, 1)[0];
    const std::vector<uint8_t> relayedUpdate = CounterStream(MessageType::StateUpdate, 1001, 1)[0];
    std::vector<uint8_t> oversizedUpdate = streamUpdate;
    oversizedUpdate.resize(70 * 1024, 0x00);

    // greetFirst separates faults of a client already let in from those made before Hello. The
    // channel matters too, as some messages are wrong only because of where they are sent.
    struct Case {
        const char* what;
        bool greetFirst;
        std::vector<uint8_t> bytes;
        uint8_t channel = kReliableChannel;
    };
    // Not every entry is garbage. The second Hello and the early JoinLobby are well formed and
    // come at the wrong moment, and a later JoinLobby is wrong only for its channel.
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
        // Each case needs a new connection, because the server closes the one that misbehaved.
        // Alice and Bob stay the same throughout, so harm that builds up over the cases would show
        // as well.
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
    // The text "five" stands where the player limit belongs. The other fields have the types that
    // RoomRequest uses, so the reason can only be about this one.
    raw.Send(MessageType::CreateRoom, {Value("R"), Value("five"), Value(true), Value(true),
                                       Value(true), Value(Table{}), Value(List{})});
    const auto [cause, reason] = Farewell(raw);
    EXPECT_EQ(cause, DisconnectCause::ProtocolError);
    EXPECT_NE(reason.find("maxPlayers"), std::string::npos) << reason;
}

class FloodTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override {
        // With a burst of 100 and 50 a second after it, the 400 messages below would need (400 -
        // 100) / 50 = 6 seconds to fit. The loop sends them without a pause.
        settings.bounds.messagesPerSecond = 50;
        settings.bounds.messageBurst = 100;
    }
};

TEST_F(FloodTest, AFloodingClientIsCutOffAndTheRoomPlaysOn) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    RawClient& raw = Greeted("Mallory");
    raw.Send(MessageType::JoinRoom, {Value("R")});
    // Waiting for three players first gives the later drop to two its meaning: the flooder was in
    // the room and has been taken out.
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
    // Short enough to run out well within the 5 seconds that Farewell waits.
    void Configure(ServerSettings& settings) override { settings.bounds.helloSeconds = 0.2; }
};

TEST_F(HandshakeTest, AConnectionThatNeverSaysHelloIsClosed) {
    // Raw, not Greeted: the ENet handshake is done but no Hello follows.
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
    // True here means only that the attempt has begun. Bob's call succeeds as well, and the
    // refusal comes later as a disconnect event.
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
    // Read after the wait for RoomReady, by which time JoinedRoom must have arrived. Its field 6
    // is the raw client's own player number.
    const int32_t mine = raw.Last(MessageType::JoinedRoom)->fields[6].As<int32_t>();
    const int32_t alice = a.client.LocalPlayer()->number;

    struct Case {
        const char* what;
        MessageType type;
        List fields;
        RefusalCode code;
    };
    // An object's identity is its creator's player number times kObjectIdsPerPlayer plus a count.
    // With blocks of 1000, player 1's fifth object is 1005, which another player may not claim.
    // The two calls with long texts test different bounds: one text of 1025 characters nested in
    // lists, then eight of 1000 that are too long only together.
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
        {"arguments over the call's bound as a whole, each text within its own",
         MessageType::RemoteCall,
         {Value(int32_t{0}), Value(int32_t{0}), Value("ChatMessage"),
          Value(List(8, Value(std::string(1000, 'x'))))},
         RefusalCode::TooLong},
        {"an oversized nickname",
         MessageType::SetNickname,
         {Value(std::string(100, 'n'))},
         RefusalCode::TooLong},
    };
    // One connection serves all the cases: a refused request is answered and the client stays,
    // unlike the protocol errors above that end in a Goodbye.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const size_t before = raw.Count(MessageType::Refusal);
        raw.Send(test.type, test.fields);
        EXPECT_EQ(LastRefusal(raw, before), test.code);
    }
    // A refusal must also leave no trace, so Alice's side is checked for the car, her properties
    // and her role as master.
    EXPECT_NE(a.client.Object(car), nullptr);
    EXPECT_TRUE(a.client.LocalPlayer()->properties.empty());
    EXPECT_TRUE(a.client.IsMasterClient());

    // Streaming another's object is refused once, not once per update, and nothing is relayed.
    {
        const size_t before = raw.Count(MessageType::Refusal);
        for (const auto& update : CounterStream(MessageType::StreamState, car, 5)) {
            raw.SendBytes(update, kStreamChannel);
        }
        // This returns at the first refusal, when others could still be on their way. The total is
        // therefore checked only after the object created below has reached Alice.
        EXPECT_EQ(LastRefusal(raw, before), RefusalCode::NotOwner);
        // Its own object works: a sync point after the refused updates.
        raw.Send(MessageType::CreateObject, {Value(mine * kObjectIdsPerPlayer + 1), Value("crate"),
                                             Value(engine::Vector3(0.0f)),
                                             Value(engine::IdentityRotation()), Value(int32_t{0})});
        ASSERT_TRUE(
            Pump([&] { return a.client.Object(mine * kObjectIdsPerPlayer + 1) != nullptr; }));
        // Five updates, one refusal.
        EXPECT_EQ(raw.Count(MessageType::Refusal), before + 1);
    }
}

// Records the first value of every update it reads.
struct SequenceReader : StreamObserver {
    std::vector<int32_t> read;
    // This copy only reads, so it has nothing to write.
    void WriteState(List&) override {}
    void ReadState(const List& values) override { read.push_back(values.at(0).As<int32_t>()); }
};

TEST_F(ServerChecksTest, AnOlderStreamUpdateNeverReplacesANewerOne) {
    RawClient& raw = Greeted("Owner");
    raw.Send(MessageType::CreateRoom, {Value("R"), Value(int32_t{5}), Value(true), Value(true),
                                       Value(true), Value(Table{}), Value(List{})});
    ASSERT_TRUE(Pump([&] { return raw.Last(MessageType::RoomReady) != nullptr; }));
    // The creator of a room is player 1, so its first object is 1 * 1000 + 1 = 1001.
    const int32_t car = 1 * kObjectIdsPerPlayer + 1;
    raw.Send(MessageType::CreateObject,
             {Value(car), Value("car1prefabSkylink"), Value(engine::Vector3(0.0f)),
              Value(engine::IdentityRotation()), Value(int32_t{0})});
    TestClient& b = Joiner("Bob", "R");
    SequenceReader copy;
    // Observing starts before the first update is sent, so the copy misses none that is passed on.
    b.client.Observe(car, &copy);
    ASSERT_NE(b.client.Object(car), nullptr);

    // Sent reliably, so they arrive in this order: 3 is older than 5 and must not go on.
    const auto updates = CounterStream(MessageType::StreamState, car, 8);
    const uint64_t relayedBefore = server->Stats().streamUpdatesRelayed;
    // The second 6 checks that an equal number does not count as newer, and 4 that an old one is
    // still dropped after several steps. The jumps from 2 to 5 and from 6 to 8 must pass, since
    // gaps are normal on a lossy channel.
    for (int32_t seq : {1, 2, 5, 3, 6, 6, 4, 8}) {
        raw.SendBytes(updates[static_cast<size_t>(seq - 1)]);
    }
    // 8 is sent last on an ordered channel, so once it has been read the server has dealt with the
    // other seven.
    ASSERT_TRUE(Pump([&] { return !copy.read.empty() && copy.read.back() == 8; }));
    // The server passed on only 1, 2, 5, 6 and 8, whatever the copy's own client makes of them.
    EXPECT_EQ(server->Stats().streamUpdatesRelayed - relayedBefore, 5u);
    EXPECT_TRUE(std::is_sorted(copy.read.begin(), copy.read.end()));
    EXPECT_EQ(std::count(copy.read.begin(), copy.read.end(), 3), 0);
    EXPECT_EQ(std::count(copy.read.begin(), copy.read.end(), 4), 0);
}

// --- One client must not hurt the others --------------------------------------------------

List RoomRequest(const std::string& name, Table properties, List lobbyKeys) {
    // The fields in the order CreateRoom takes them: name, player limit, three switches,
    // properties, and the keys of those properties that the lobby may see.
    return {Value(name),
            Value(int32_t{5}),
            Value(true),
            Value(true),
            Value(true),
            Value(std::move(properties)),
            Value(std::move(lobbyKeys))};
}

// Messages, property writes and bytes each have a limit. All three are raised, as any one of them
// could cut the writer off for flooding before the lobby's own bound is tested.
class LobbyTrafficTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override {
        // The writer may write as fast as it likes: the lobby's bound must hold by itself.
        settings.bounds.messagesPerSecond = 1e6;
        settings.bounds.messageBurst = 1e6;
        settings.bounds.propertyWritesPerSecond = 1e6;
        settings.bounds.propertyWriteBurst = 1e6;
        settings.bounds.bytesPerSecond = 1e9;
        settings.bounds.byteBurst = 1e9;
    }
};

TEST_F(LobbyTrafficTest, TheLobbysBytesPerSecondStayBoundedHoweverFastARoomChanges) {
    RawClient& writer = Greeted("Writer");
    writer.Send(MessageType::CreateRoom,
                RoomRequest("Busy", {{"l", Value("start")}}, {Value("l")}));
    ASSERT_TRUE(Pump([&] { return writer.Last(MessageType::RoomReady) != nullptr; }));
    RawClient& watcher = Greeted("Watcher");
    watcher.Send(MessageType::JoinLobby, {});
    ASSERT_TRUE(Pump([&] { return watcher.Last(MessageType::RoomList) != nullptr; }));
    Settle(0.4);  // lets any pending update arrive

    // Taken after the first list has come, so only what the writes below cause is measured.
    const size_t bytesBefore = watcher.bytesReceived;
    const size_t listsBefore = watcher.Count(MessageType::RoomList);
    const auto start = std::chrono::steady_clock::now();
    int written = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        for (int i = 0; i < 20; ++i) {
            // The growing number makes each write a real change of the published value.
            writer.Send(MessageType::SetRoomProperties,
                        {Value(Table{{"l", Value("track " + std::to_string(++written))}})});
        }
        // Serviced by hand with no waiting, so that the loop spends its second on writing.
        server->Service(0);
        writer.Poll();
        watcher.Poll();
    }
    // Measured before the wait below. Lists that arrive during that wait are counted while its
    // time is not, so the rates err on the high side.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GT(written, 1000) << "the writer must really be fast for this to show anything";
    const std::string last = "track " + std::to_string(written);
    // Updates may be merged but the last value must not be lost, so the watcher has to end up with
    // the newest track. Field 6 of a list entry holds the published properties.
    ASSERT_TRUE(Pump([&] {
        const Message* list = watcher.Last(MessageType::RoomList);
        const List& entries = list->fields[0].As<List>();
        if (entries.empty()) return false;
        const Table& published = entries.back().As<List>()[6].As<Table>();
        return published.count("l") && published.at("l") == Value(last);
    }));

    // A few updates a second, each naming the room once: a few hundred bytes a second.
    const double lists =
        static_cast<double>(watcher.Count(MessageType::RoomList) - listsBefore) / seconds;
    const double bytes = static_cast<double>(watcher.bytesReceived - bytesBefore) / seconds;
    // Over a thousand writes may cause at most 8 lists a second, and 8 * 64 = 512 bytes a second.
    EXPECT_LE(lists, 8.0);
    EXPECT_LE(bytes, 8.0 * 64.0);
    for (size_t i = listsBefore; i < watcher.received.size(); ++i) {
        if (watcher.received[i].type == static_cast<uint16_t>(MessageType::RoomList)) {
            // However many writes are merged into one update, the room appears in it once.
            EXPECT_EQ(watcher.received[i].fields[0].As<List>().size(), 1u);
        }
    }
}

TEST_F(ServerChecksTest, LobbyPublishedPropertiesAreBounded) {
    RawClient& raw = Greeted("Mallory");
    // 600 bytes are over the 512 that the refusal's text names.
    const std::string big(600, 'x');
    struct Case {
        const char* what;
        MessageType type;
        List fields;
        bool refused;
    };
    // The order matters. The first request is refused and leaves no room, so the second can create
    // "A" with only "m" published; the last two then write to that room. The long "l" passes in
    // the second case because it is not a published key.
    const Case cases[] = {
        {"a room created with a long published value", MessageType::CreateRoom,
         RoomRequest("A", {{"l", Value(big)}}, {Value("l")}), true},
        {"the same value unpublished", MessageType::CreateRoom,
         RoomRequest("A", {{"l", Value(big)}, {"m", Value("x")}}, {Value("m")}), false},
        {"a published key set long afterwards",
         MessageType::SetRoomProperties,
         {Value(Table{{"m", Value(big)}})},
         true},
        {"a published key set short",
         MessageType::SetRoomProperties,
         {Value(Table{{"m", Value("Canyon")}})},
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const size_t refusals = raw.Count(MessageType::Refusal);
        // Creating a room is answered with RoomReady and a write with RoomPropertiesChanged, so
        // the sum covers success in both kinds of case.
        const size_t answers =
            raw.Count(MessageType::RoomReady) + raw.Count(MessageType::RoomPropertiesChanged);
        raw.Send(test.type, test.fields);
        ASSERT_TRUE(Pump([&] {
            return raw.Count(MessageType::Refusal) > refusals ||
                   raw.Count(MessageType::RoomReady) +
                           raw.Count(MessageType::RoomPropertiesChanged) >
                       answers;
        }));
        EXPECT_EQ(raw.Count(MessageType::Refusal) > refusals, test.refused);
        if (test.refused) {
            const Message& refusal = *raw.Last(MessageType::Refusal);
            EXPECT_EQ(static_cast<RefusalCode>(refusal.fields[1].As<int32_t>()),
                      RefusalCode::TooLong);
            EXPECT_NE(refusal.fields[2].As<std::string>().find("512 bytes"), std::string::npos);
        }
    }
}

TEST_F(ServerChecksTest, PropertyWritesHaveAShareOfTheirOwn) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    RawClient& raw = Greeted("Mallory");
    raw.Send(MessageType::JoinRoom, {Value("R")});
    ASSERT_TRUE(Pump([&] { return raw.Last(MessageType::RoomReady) != nullptr; }));
    // As the game writes: a few at once, now and then.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(a.client.SetRoomProperties({{"i", Value(i)}}));
    // Bob must see all ten changes, which shows that no write of an ordinary player was held back
    // or merged.
    ASSERT_TRUE(PumpUntil([&] { return b.events.roomChanges.size() == 10; }));
    EXPECT_TRUE(a.client.IsInRoom());

    // 200 writes at once are well inside the message rate, not inside the writes' share.
    const int32_t mine = raw.Last(MessageType::JoinedRoom)->fields[6].As<int32_t>();
    for (int i = 0; i < 200; ++i) {
        // The client writes to its own player, so ownership is no ground for refusal and only the
        // rate can be.
        raw.Send(MessageType::SetPlayerProperties, {Value(mine), Value(Table{{"x", Value(i)}})});
    }
    const auto [cause, reason] = Farewell(raw);
    EXPECT_EQ(cause, DisconnectCause::Flooding);
    // Too many messages of any kind also give Flooding. Only the reason tells that the writes' own
    // limit was hit.
    EXPECT_NE(reason.find("property writes"), std::string::npos) << reason;
    ExpectRoomStillPlays(a, b);
}

class SlowReaderTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override {
        // 65,536 bytes, against about 200,000 bytes of chat sent below.
        settings.bounds.maxQueuedBytes = 64 * 1024;
    }
};

TEST_F(SlowReaderTest, AClientThatStopsReadingIsDroppedOnceItsQueueIsFull) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    RawClient& raw = Greeted("Sleepy");
    raw.Send(MessageType::JoinRoom, {Value("R")});
    ASSERT_TRUE(Pump([&] { return raw.Last(MessageType::RoomReady) != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return a.client.PlayerList().size() == 3; }));
    // Only after the join is complete, so that the server already relays the room's calls to this
    // client.
    raw.reading = false;

    // 200 KB of chat: three times what the server may hold for the sleeper.
    int heard = 0;
    const int handle = b.client.AddRemoteCallHandler(
        "ChatMessage", [&](const List&, const RemoteCallInfo&) { ++heard; });
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(a.client.RemoteCall("ChatMessage", CallTarget::Others,
                                        {Value(std::string(1000, 'a' + i % 26))}));
        // Ten short pauses, one in every 20 calls, let traffic flow while the chat is being sent.
        if (i % 20 == 0) PumpUntil([] { return false; }, 0.01);
    }
    // ENet alone would wait for its own timeout, many seconds.
    EXPECT_TRUE(PumpUntil([&] { return a.client.PlayerList().size() == 2; }, 2.5));
    // The sleeper's full queue must cost Bob nothing: he still gets each of the 200 calls.
    EXPECT_TRUE(PumpUntil([&] { return heard == 200; }));
    b.client.RemoveRemoteCallHandler(handle);
    EXPECT_EQ(server->Stats().clients, 2u);
    ExpectRoomStillPlays(a, b);
}

class PerAddressTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override {
        // The two times serve the silent connection: 0.3 seconds until its Hello is overdue and
        // 0.3 to close make about 0.6, well inside the 2 seconds that its test allows.
        settings.maxConnectionsPerAddress = 2;
        settings.bounds.helloSeconds = 0.3;
        settings.closingSeconds = 0.3;
    }
};

TEST_F(PerAddressTest, ConnectionsBeyondTheLimitAreRefusedWhileAnotherAddressGetsIn) {
    Greeted("One", "127.0.0.1");
    Greeted("Two", "127.0.0.1");
    // Raw, because this connection is turned away before any Hello. The ENet handshake still
    // completes, so handshakeDone is set even when the goodbye follows at once.
    RawClient& third = Raw("127.0.0.1");
    const auto [cause, reason] = Farewell(third);
    EXPECT_EQ(cause, DisconnectCause::ServerFull);
    // ServerFull is also the cause when the whole server is full; the reason tells the two limits
    // apart.
    EXPECT_NE(reason.find("this address"), std::string::npos) << reason;

    // Loopback is a whole /8: 127.0.0.2 is another address, and the game's client gets in too.
    Greeted("Other", "127.0.0.2");
    TestClient& c = AddClient("Carol");
    ConnectSettings settings = Settings();
    settings.localAddress = "127.0.0.3";
    ASSERT_TRUE(c.client.ConnectWithSettings(settings));
    EXPECT_TRUE(PumpUntil([&] { return c.events.connected == 1; }));
}

TEST_F(PerAddressTest, AConnectionThatNeverAnswersFreesItsSlotSoon) {
    // Never says hello, never acknowledges the goodbye: the slot must not wait for ENet's own
    // timeout.
    RawClient& mute = Raw("127.0.0.1");
    mute.reading = false;
    Greeted("Two", "127.0.0.1");
    // One client left means that the mute one is gone while "Two" keeps its place.
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().clients == 1; }, 2.0));
    // With both slots taken there would be no Welcome, so this greeting shows that the slot can be
    // used again.
    Greeted("Three", "127.0.0.1");
}

// Every line the server logs, as the operator's log gets it.
class LogTest : public ServerChecksTest {
  protected:
    void Configure(ServerSettings& settings) override {
        // A server of several I/O threads logs from them: the record is kept under a lock.
        settings.log = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            recorded.push_back(line);
        };
    }
    // Returns a copy, so callers can search it without holding the lock while the server goes on
    // logging.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex);
        return recorded;
    }
    void ClearLines() {
        std::lock_guard lock(mutex);
        recorded.clear();
    }
    size_t Containing(const std::string& text) const {
        // Goes through Lines and takes no lock of its own: std::mutex is not recursive, so locking
        // it here around that call would be an error.
        const std::vector<std::string> lines = Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](auto& line) {
            return line.find(text) != std::string::npos;
        }));
    }

  private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> recorded;
};

TEST_F(LogTest, ControlCharactersInClientTextsLogAsOneEscapedLine) {
    struct Case {
        const char* what;
        std::string raw;
        std::string escaped;
    };
    // The newline case tries to forge a whole log line of its own, as if an admin had said hello.
    const Case cases[] = {
        {"newline", "Eve\nclient 1 (Admin) said hello", "Eve\\nclient 1 (Admin) said hello"},
        {"carriage return", "Eve\rOK", "Eve\\rOK"},
        {"escape", "Eve\x1b[2J", "Eve\\e[2J"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The counts of exactly one below hold only if each case starts with an empty record.
        ClearLines();
        RawClient& raw = Greeted(test.raw);
        // The same text enters by four ways: nickname, room name, call name and object name.
        raw.Send(MessageType::CreateRoom, RoomRequest(test.raw, {}, {}));
        ASSERT_TRUE(Pump([&] { return raw.Last(MessageType::RoomReady) != nullptr; }));
        raw.Send(MessageType::RemoteCall,
                 {Value(int32_t{0}), Value(int32_t{0}), Value(test.raw), Value(List{})});
        raw.Send(MessageType::CreateObject, {Value(int32_t{1 * kObjectIdsPerPlayer + 1}),
                                             Value(test.raw), Value(engine::Vector3(0.0f)),
                                             Value(engine::IdentityRotation()), Value(int32_t{0})});
        // The object is the last request on an ordered channel, so once its line is there the
        // earlier events have been logged too.
        ASSERT_TRUE(Pump([&] { return Containing(" created object ") == 1; }));
        for (const std::string& line : Lines()) {
            EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
        }
        // One line per event, the client's text written out in it.
        EXPECT_EQ(Containing("(" + test.escaped + ") said hello"), 1u);
        EXPECT_EQ(Containing("created room '" + test.escaped + "'"), 1u);
        EXPECT_EQ(Containing("called '" + test.escaped + "'"), 1u);
        EXPECT_EQ(Containing("(" + test.escaped + ")\n"), 0u);
        EXPECT_EQ(Containing(" created object 1001 (" + test.escaped + ")"), 1u);
        // This ends the life of raw. The wait after it lets the server drop the client, so the
        // next case finds neither that client nor its log lines to come.
        raws.clear();
        Pump([&] { return server->Stats().clients == 0; });
    }
}

class LogShareTest : public LogTest {
  protected:
    void Configure(ServerSettings& settings) override {
        // The base call installs the recorder; without it Lines would stay empty.
        LogTest::Configure(settings);
        settings.bounds.logLineBurst = 20;
        settings.bounds.logLinesPerSecond = 5;
    }
};

TEST_F(LogShareTest, OneClientsLogLinesAreRateLimitedWithACountOfWhatWasLeftOut) {
    RawClient& raw = Greeted("Loud");
    const size_t before = Lines().size();
    for (int i = 0; i < 300; ++i) raw.Send(MessageType::LeaveRoom, {});
    // Each of the 300 requests is still answered. Only the log is limited, not the refusals
    // themselves.
    ASSERT_TRUE(Pump([&] { return raw.Count(MessageType::Refusal) == 300; }));
    const size_t refusalsLogged = Containing("LeaveRoom refused");
    // 20 lines at once and 5 a second after that reach 40 only after 4 seconds.
    EXPECT_LT(refusalsLogged, 40u);
    EXPECT_GT(refusalsLogged, 0u);
    // The counts come once a second: every refusal is either logged or counted.
    const auto leftOut = [&] {
        const std::vector<std::string> lines = Lines();
        int counted = 0;
        // Starts at the lines that came after the greeting, so only what was left out since then
        // is added up.
        for (size_t i = before; i < lines.size(); ++i) {
            if (lines[i].find(" log lines from 127.0.0.1 left out") != std::string::npos) {
                // The line begins with its count and std::stoi stops at the first character that
                // is not a digit, so "12 log lines from ..." adds 12.
                counted += std::stoi(lines[i]);
            }
        }
        return counted;
    };
    EXPECT_TRUE(PumpUntil(
        [&] { return leftOut() + static_cast<int>(Containing("LeaveRoom refused")) >= 300; }, 3.0))
        << leftOut() << " counted, " << Containing("LeaveRoom refused") << " logged";
    // The wait above accepts 300 or more, so that a refusal both logged and counted ends the wait
    // and fails here. 25 logged and 275 counted would pass.
    EXPECT_EQ(leftOut() + static_cast<int>(Containing("LeaveRoom refused")), 300);
}

}  // namespace
}  // namespace engine::net::testing

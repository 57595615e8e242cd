// The room rules driven directly, without sockets: each connection is a number, and what the
// rules send is recorded per connection.
#include "engine/net/RoomRules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <set>

namespace engine::net::testing {
namespace {

// One record per recipient, so a message passed to three connections becomes three entries. That
// is what lets the fixture filter by connection alone.
struct Sent {
    uint32_t to = 0;
    Message message;
};

// Stands in for the network. Entries keep the order in which the rules sent them, and the tests
// compare that order, so both send methods must append to the same vector.
class Recorder : public RoomSink {
  public:
    void Send(uint32_t connection, const Message& message) override {
        sent.push_back({connection, message});
    }
    // Flattens a group send into single entries, so a test can't tell it from separate Send calls
    // and stays valid if the rules switch between the two.
    void SendToEach(std::span<const uint32_t> connections, const Message& message) override {
        for (uint32_t connection : connections) sent.push_back({connection, message});
    }
    void Log(const std::string& line) override { lines.push_back(line); }
    // Drops the connection and keeps only the text, in the same list as the general log lines.
    void LogFor(uint32_t, const std::string& line) override { lines.push_back(line); }

    std::vector<Sent> sent;
    std::vector<std::string> lines;
};

// These are connection ids, not player numbers. The two agree only while the three join one room
// in this order: in the kick test Bob's connection stays 2 while his player number becomes 4.
constexpr uint32_t kAlice = 1, kBob = 2, kCarol = 3;

// The members are public because the setUp and request functions of RefusalCase are free lambdas
// that work on the fixture from outside.
class RoomRulesTest : public ::testing::Test {
  public:
    // All three are welcomed under one version, so they can meet in the same rooms. Anything the
    // rules send during these calls is recorded too, hence the Clear before most checks.
    RoomRulesTest() {
        rules.Welcome(kAlice, "v1", "Alice");
        rules.Welcome(kBob, "v1", "Bob");
        rules.Welcome(kCarol, "v1", "Carol");
    }

    // Goes through Handle like any request, so a failed creation shows only as a recorded Refusal,
    // not as a return value. A maxPlayers of 0 sets no small limit: AllInArena fits three players
    // into such a room.
    void Create(uint32_t who, const std::string& name, int32_t maxPlayers = 0, bool open = true,
                bool cleanupOnLeave = true, Table properties = {}) {
        msg::CreateRoom create;
        create.name = name;
        create.maxPlayers = maxPlayers;
        create.open = open;
        create.cleanupOnLeave = cleanupOnLeave;
        create.properties = std::move(properties);
        rules.Handle(who, create);
    }
    void Join(uint32_t who, const std::string& name) { rules.Handle(who, msg::JoinRoom{name}); }
    // Alice, Bob and Carol in "Arena", numbered 1, 2 and 3; Alice is master.
    void AllInArena(bool cleanupOnLeave = true) {
        Create(kAlice, "Arena", 0, true, cleanupOnLeave);
        Join(kBob, "Arena");
        Join(kCarol, "Arena");
    }
    // Passes the id on unchecked, so a test can ask for one outside the player's own block. Player
    // 1 uses ids such as 1001 and player 3 ids such as 3001.
    void Spawn(uint32_t who, int32_t id) {
        msg::CreateObject create;
        create.objectId = id;
        create.resource = "Car";
        rules.Handle(who, create);
    }

    // The messages of one type sent to a connection since the last Clear.
    template <class T>
    std::vector<T> To(uint32_t who) const {
        std::vector<T> out;
        for (const Sent& sent : sink.sent) {
            // The type is compared before the fields are read, so Read<T> only gets fields that
            // were sent as a T. Messages of other types are skipped, not reported.
            if (sent.to == who && sent.message.type == static_cast<uint16_t>(msg::Form<T>::type)) {
                out.push_back(msg::Read<T>(sent.message.fields));
            }
        }
        return out;
    }
    // Gives the bare sequence of types in sending order, for tests where the order, or the absence
    // of anything else, is the point.
    std::vector<MessageType> TypesTo(uint32_t who) const {
        std::vector<MessageType> types;
        for (const Sent& sent : sink.sent) {
            if (sent.to == who) types.push_back(static_cast<MessageType>(sent.message.type));
        }
        return types;
    }
    // Looks back only as far as the last Clear. An empty result means no refusal was sent since
    // then, which several tests use as the sign that a request was accepted.
    std::optional<Refusal> LastRefusal(uint32_t who) const {
        auto refusals = To<Refusal>(who);
        if (refusals.empty()) return std::nullopt;
        return refusals.back();
    }
    // Forgets the messages to every connection at once but keeps the log lines. Call it after the
    // preparation and before the request under test, or the preparation's messages are counted as
    // well.
    void Clear() { sink.sent.clear(); }

    // The sink and the bounds must stay declared above the rules: members are built in declaration
    // order, and the initializer of the rules uses both.
    Recorder sink;
    ClientBounds bounds;
    // The lobby test depends on the 0.25: after a list at time 100.0, a flush at 100.1 sends
    // nothing and one at 100.3 sends the next list.
    RoomRules rules{bounds, 0.25, nullptr, sink};
};

// Preparation and request are separate functions so that the test can clear the record between
// them and judge the request alone.
struct RefusalCase {
    const char* name;
    std::function<void(RoomRulesTest&)> setUp;
    std::function<void(RoomRulesTest&)> request;  // sent by Bob
    MessageType type;
    RefusalCode code;
};

class RefusalTest : public RoomRulesTest, public ::testing::WithParamInterface<RefusalCase> {};

// Runs once per row of the table below. Each row must leave Bob with a single Refusal naming his
// request and the expected code, and Alice with no message at all.
TEST_P(RefusalTest, IsRefusedWithItsCodeAndChangesNothingForOthers) {
    const RefusalCase& c = GetParam();
    c.setUp(*this);
    // Without this, the JoinedRoom and PlayerEntered messages from the setup would break the exact
    // comparison of Bob's messages further down.
    Clear();
    c.request(*this);
    const auto refusal = LastRefusal(kBob);
    // Stops the test here if no refusal came, because the lines below dereference the optional.
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_EQ(refusal->request, c.type) << c.name;
    EXPECT_EQ(refusal->code, c.code) << c.name << ": " << refusal->reason;
    EXPECT_FALSE(refusal->reason.empty());
    // Compares the whole list, so a refusal sent twice, or one sent along with a partial result
    // such as JoinedRoom, fails as well.
    EXPECT_EQ(TypesTo(kBob), std::vector<MessageType>{MessageType::Refusal}) << c.name;
    EXPECT_TRUE(TypesTo(kAlice).empty()) << c.name << ": the others heard of it";
}

const auto kNothing = [](RoomRulesTest&) {};
// Alice is inside as master and Bob is still outside, which suits requests that need Bob to have
// no room.
const auto kArena = [](RoomRulesTest& t) { t.Create(kAlice, "Arena"); };
// Bob joins second, so he is player 2 and not master, while Alice is player 1. The rows below that
// name player 1 mean her.
const auto kBothInArena = [](RoomRulesTest& t) {
    t.Create(kAlice, "Arena");
    t.Join(kBob, "Arena");
};

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusalTest,
    ::testing::Values(
        RefusalCase{"create a taken name", kArena, [](auto& t) { t.Create(kBob, "Arena"); },
                    MessageType::CreateRoom, RefusalCode::NameTaken},
        RefusalCase{"create with a name too long", kNothing,
                    [](auto& t) { t.Create(kBob, std::string(65, 'x')); }, MessageType::CreateRoom,
                    RefusalCode::TooLong},
        RefusalCase{"create for too many players", kNothing,
                    [](auto& t) { t.Create(kBob, "Big", 65); }, MessageType::CreateRoom,
                    RefusalCode::BadValue},
        RefusalCase{"create while in a room", kBothInArena,
                    [](auto& t) { t.Create(kBob, "Other"); }, MessageType::CreateRoom,
                    RefusalCode::AlreadyInRoom},
        RefusalCase{"join a room that never was", kNothing,
                    [](auto& t) { t.Join(kBob, "Nowhere"); }, MessageType::JoinRoom,
                    RefusalCode::RoomMissing},
        RefusalCase{"join a full room", [](auto& t) { t.Create(kAlice, "Duel", 1); },
                    [](auto& t) { t.Join(kBob, "Duel"); }, MessageType::JoinRoom,
                    RefusalCode::RoomFull},
        RefusalCase{"join a closed room", [](auto& t) { t.Create(kAlice, "Shut", 0, false); },
                    [](auto& t) { t.Join(kBob, "Shut"); }, MessageType::JoinRoom,
                    RefusalCode::RoomClosed},
        RefusalCase{"join a room that went when its last player left",
                    [](auto& t) {
                        // Alice is the only player, so her leaving ends the room. Bob must then
                        // get RoomMissing, the same answer as for a name that was never used.
                        t.Create(kAlice, "Arena");
                        t.rules.Handle(kAlice, msg::LeaveRoom{});
                    },
                    [](auto& t) { t.Join(kBob, "Arena"); }, MessageType::JoinRoom,
                    RefusalCode::RoomMissing},
        RefusalCase{"join while in a room", kBothInArena, [](auto& t) { t.Join(kBob, "Arena"); },
                    MessageType::JoinRoom, RefusalCode::AlreadyInRoom},
        RefusalCase{"join the lobby while in a room", kBothInArena,
                    [](auto& t) { t.rules.Handle(kBob, msg::JoinLobby{}); }, MessageType::JoinLobby,
                    RefusalCode::AlreadyInRoom},
        RefusalCase{"leave without a room", kArena,
                    [](auto& t) { t.rules.Handle(kBob, msg::LeaveRoom{}); }, MessageType::LeaveRoom,
                    RefusalCode::NotInRoom},
        RefusalCase{"set room properties without a room", kArena,
                    [](auto& t) { t.rules.Handle(kBob, msg::SetRoomProperties{}); },
                    MessageType::SetRoomProperties, RefusalCode::NotInRoom},
        RefusalCase{"close the room when not master", kBothInArena,
                    [](auto& t) {
                        // Bob is a member of the room here, so the refusal can only come from his
                        // not being master, not from his having no room.
                        t.rules.Handle(kBob, msg::SetRoomFlags{false, true});
                    },
                    MessageType::SetRoomFlags, RefusalCode::NotMaster},
        RefusalCase{"kick when not master", kBothInArena,
                    [](auto& t) { t.rules.Handle(kBob, msg::CloseConnection{1}); },
                    MessageType::CloseConnection, RefusalCode::NotMaster},
        RefusalCase{"set another player's properties", kBothInArena,
                    [](auto& t) {
                        // Player 1 is Alice. The table is empty, which shows that the refusal
                        // depends on whose properties are named and not on what would be written.
                        t.rules.Handle(kBob, msg::SetPlayerProperties{1, {}});
                    },
                    MessageType::SetPlayerProperties, RefusalCode::NotYourPlayer},
        RefusalCase{"create an object outside its block", kBothInArena,
                    [](auto& t) { t.Spawn(kBob, 1001); }, MessageType::CreateObject,
                    RefusalCode::BadObjectId},
        RefusalCase{"destroy an object that is not there", kBothInArena,
                    [](auto& t) { t.rules.Handle(kBob, msg::DestroyObject{2001}); },
                    MessageType::DestroyObject, RefusalCode::NoSuchObject},
        RefusalCase{"destroy another player's object",
                    [](auto& t) {
                        // Builds on the shared setup and adds an object owned by Alice. The object
                        // exists, so Bob's request must fail on ownership and not with
                        // NoSuchObject.
                        kBothInArena(t);
                        t.Spawn(kAlice, 1001);
                    },
                    [](auto& t) { t.rules.Handle(kBob, msg::DestroyObject{1001}); },
                    MessageType::DestroyObject, RefusalCode::NotOwner},
        RefusalCase{"a remote call without a name", kBothInArena,
                    [](auto& t) { t.rules.Handle(kBob, msg::RemoteCall{}); },
                    MessageType::RemoteCall, RefusalCode::TooLong}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameterized test's name,
        // so everything else is dropped: "kick when not master" becomes "kickwhennotmaster". Two
        // rows whose names differ only in spaces or punctuation would collide.
        std::string name;
        for (const char* c = info.param.name; *c; ++c) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        }
        return name;
    });

TEST_F(RoomRulesTest, KickAsMasterOfAPlayerNotThereIsRefused) {
    kBothInArena(*this);
    Clear();
    // Alice is master, so the permission check can't be what refuses her. Nobody holds number 7,
    // and that alone must give NoSuchPlayer.
    rules.Handle(kAlice, msg::CloseConnection{7});
    ASSERT_TRUE(LastRefusal(kAlice).has_value());
    EXPECT_EQ(LastRefusal(kAlice)->code, RefusalCode::NoSuchPlayer);
    EXPECT_TRUE(TypesTo(kBob).empty());
}

// Fixes the order a joining client relies on: the room first, then its players and objects, and
// RoomReady only when all of them have been sent.
TEST_F(RoomRulesTest, AJoinerGetsTheRoomThenEachPlayerAndObjectThenReady) {
    Create(kAlice, "Arena");
    Spawn(kAlice, 1001);
    Clear();
    Join(kBob, "Arena");
    // There are two PlayerEntered messages for a room that held one player, because the joiner is
    // also told of itself, after those already there.
    EXPECT_EQ(TypesTo(kBob),
              (std::vector<MessageType>{MessageType::JoinedRoom, MessageType::PlayerEntered,
                                        MessageType::PlayerEntered, MessageType::ObjectCreated,
                                        MessageType::RoomReady}));
    const auto joined = To<msg::JoinedRoom>(kBob);
    EXPECT_EQ(joined[0].localPlayer, 2);
    EXPECT_EQ(joined[0].master, 1);
    const auto players = To<msg::PlayerEntered>(kBob);
    EXPECT_EQ(players[0].nickname, "Alice");
    EXPECT_EQ(players[1].nickname, "Bob");
    // The owner is given as a player number, so 1 means Alice's seat in this room and not her
    // connection.
    EXPECT_EQ(To<msg::ObjectCreated>(kBob)[0].owner, 1);
    // Alice hears of Bob once.
    ASSERT_EQ(To<msg::PlayerEntered>(kAlice).size(), 1u);
    EXPECT_EQ(To<msg::PlayerEntered>(kAlice)[0].number, 2);
}

// Covers both ways a master can go, a leave request and a lost connection, and then checks that
// the last successor really holds the master's rights.
TEST_F(RoomRulesTest, WhenTheMasterGoesTheLowestNumberLeftTakesOver) {
    AllInArena();
    Clear();
    rules.Handle(kAlice, msg::LeaveRoom{});
    ASSERT_EQ(To<msg::LeftRoom>(kAlice).size(), 1u);
    EXPECT_EQ(To<msg::LeftRoom>(kAlice)[0].cause, LeaveCause::Requested);
    for (uint32_t who : {kBob, kCarol}) {
        ASSERT_EQ(To<msg::PlayerLeft>(who).size(), 1u);
        EXPECT_EQ(To<msg::PlayerLeft>(who)[0].player, 1);
        ASSERT_EQ(To<msg::MasterChanged>(who).size(), 1u);
        // Numbers 2 and 3 are left, and the lower one, Bob's, takes over. Both remaining players
        // are told, the new master included.
        EXPECT_EQ(To<msg::MasterChanged>(who)[0].player, 2);
    }
    // The new master's powers come with it; a disconnect hands over the same way, unannounced
    // to the one who went.
    Clear();
    // Bob is master by now, so this is a second handover, leaving only Carol, number 3. His
    // connection is gone, so no LeftRoom may be addressed to it.
    rules.Disconnect(kBob, "gone");
    EXPECT_TRUE(To<msg::LeftRoom>(kBob).empty());
    ASSERT_EQ(To<msg::MasterChanged>(kCarol).size(), 1u);
    EXPECT_EQ(To<msg::MasterChanged>(kCarol)[0].player, 3);
    Clear();
    // The same request from a player who isn't master is refused in the table above. Carol's
    // success, and the RoomFlagsChanged she receives herself, show that the handover was complete.
    rules.Handle(kCarol, msg::SetRoomFlags{false, true});
    EXPECT_FALSE(LastRefusal(kCarol).has_value());
    ASSERT_EQ(To<msg::RoomFlagsChanged>(kCarol).size(), 1u);
}

TEST_F(RoomRulesTest, OnlyTheMasterClosesAPlayersConnectionAndThePlayerIsToldWhy) {
    AllInArena();
    Clear();
    // The argument is a player number, not a connection id. Here both are 2 for Bob.
    rules.Handle(kAlice, msg::CloseConnection{2});
    ASSERT_EQ(To<msg::LeftRoom>(kBob).size(), 1u);
    EXPECT_EQ(To<msg::LeftRoom>(kBob)[0].cause, LeaveCause::ClosedByMaster);
    EXPECT_EQ(To<msg::LeftRoom>(kBob)[0].reason, "closed by the master client");
    EXPECT_EQ(To<msg::PlayerLeft>(kCarol)[0].player, 2);
    // Removing a player who isn't master must not start a handover.
    EXPECT_TRUE(To<msg::MasterChanged>(kCarol).empty());
    // The kicked player may come back, under a new number.
    Clear();
    Join(kBob, "Arena");
    // Numbers 1 to 3 have been given out, and Bob gets the next one, not his old 2, so nobody can
    // take him for the player who was removed.
    EXPECT_EQ(To<msg::JoinedRoom>(kBob)[0].localPlayer, 4);
}

TEST_F(RoomRulesTest, ObjectsGoWithTheirOwnerUnlessTheRoomKeepsThem) {
    for (const bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "cleanup on leave" : "objects kept");
        // Each pass gets rules of its own, so the second can create "Arena" again with no seats or
        // objects left from the first. The sink is shared, which is why To and LastRefusal still
        // work here.
        RoomRules fresh{bounds, 0.25, nullptr, sink};
        for (uint32_t who : {kAlice, kBob, kCarol}) fresh.Welcome(who, "v1", "P");
        msg::CreateRoom create;
        create.name = "Arena";
        create.cleanupOnLeave = cleanup;
        fresh.Handle(kAlice, create);
        fresh.Handle(kBob, msg::JoinRoom{"Arena"});
        fresh.Handle(kCarol, msg::JoinRoom{"Arena"});
        // Carol joined third, so 3001 lies in her block. The owner must be neither Alice, who is
        // master, nor Bob, who plays the ordinary bystander.
        fresh.Handle(kCarol, msg::CreateObject{3001, "Car", {}, {}, 0});
        Clear();
        fresh.Handle(kCarol, msg::LeaveRoom{});
        // With cleanup, Carol's leaving destroys her object and Bob hears of it once. Without
        // cleanup, the object stays and nothing is sent about it.
        EXPECT_EQ(To<msg::ObjectDestroyed>(kBob).size(), cleanup ? 1u : 0u);
        Clear();
        // A left-behind object: the master alone may destroy it.
        fresh.Handle(kBob, msg::DestroyObject{3001});
        // Comes after Bob's attempt on purpose. Had Bob's request destroyed the object, Alice's
        // would now be refused as NoSuchObject.
        fresh.Handle(kAlice, msg::DestroyObject{3001});
        if (cleanup) {
            // The object went with Carol, so even the master finds nothing to destroy.
            EXPECT_EQ(LastRefusal(kAlice)->code, RefusalCode::NoSuchObject);
        } else {
            EXPECT_EQ(LastRefusal(kBob)->code, RefusalCode::NotOwner);
            EXPECT_FALSE(LastRefusal(kAlice).has_value());
            EXPECT_EQ(To<msg::ObjectDestroyed>(kBob).size(), 1u);
        }
    }
}

TEST_F(RoomRulesTest, OnlyTheOwnerStreamsAndNeverAnOlderUpdate) {
    AllInArena();
    Spawn(kAlice, 1001);
    Clear();
    // A non-null result means the update is accepted and gives the seats of the room. A null
    // result means it must be dropped. The last argument is the update's sequence number.
    const RoomRules::Seats* seats = rules.AcceptStream(kAlice, 1001, 5);
    ASSERT_NE(seats, nullptr);
    // Each seat maps a player number to a connection. The sender's own seat is in the list too.
    EXPECT_EQ(*seats, (RoomRules::Seats{{1, kAlice}, {2, kBob}, {3, kCarol}}));
    EXPECT_EQ(rules.AcceptStream(kAlice, 1001, 5), nullptr) << "the same update twice";
    EXPECT_EQ(rules.AcceptStream(kAlice, 1001, 4), nullptr) << "an older update";
    // An update must be newer than the last accepted one: after 5, another 5 and a 4 are dropped
    // and 6 is taken. The rejected 4 must not have moved the mark.
    EXPECT_NE(rules.AcceptStream(kAlice, 1001, 6), nullptr);
    EXPECT_EQ(rules.AcceptStream(kAlice, 1999, 1), nullptr) << "no such object";
    // Another player's stream is refused once per object, however often it comes.
    EXPECT_EQ(rules.AcceptStream(kBob, 1001, 7), nullptr);
    // Both 7 and 8 are newer than the accepted 6, so Bob is turned away for ownership and not for
    // age. The second attempt is dropped silently, or a steady stream would bring a steady flow of
    // refusals.
    EXPECT_EQ(rules.AcceptStream(kBob, 1001, 8), nullptr);
    ASSERT_EQ(To<Refusal>(kBob).size(), 1u);
    EXPECT_EQ(To<Refusal>(kBob)[0].request, MessageType::StreamState);
    EXPECT_EQ(To<Refusal>(kBob)[0].code, RefusalCode::NotOwner);
    rules.Handle(kBob, msg::LeaveRoom{});
    EXPECT_EQ(rules.AcceptStream(kBob, 1001, 9), nullptr) << "after leaving";
}

// Follows one set of properties through creation, a merge and a late join, then does the same for
// a player's own properties.
TEST_F(RoomRulesTest, PropertiesMergeAndANilValueRemovesItsKey) {
    Create(kAlice, "Arena", 0, true, true,
           Table{{"map", Value("Dunes")}, {"laps", Value(int32_t{3})}, {"gone", Value()}});
    Join(kBob, "Arena");
    EXPECT_EQ(To<msg::JoinedRoom>(kBob)[0].properties,
              (Table{{"map", Value("Dunes")}, {"laps", Value(int32_t{3})}}))
        << "a nil on creating is no key";
    Clear();
    // One table both removes and adds: "laps" is nil and goes, "mode" is new, and "map" isn't
    // named, so it must survive.
    const Table changes{{"laps", Value()}, {"mode", Value("derby")}};
    rules.Handle(kBob, msg::SetRoomProperties{changes});
    // Every player, the writer included, hears of the change as it was written.
    for (uint32_t who : {kAlice, kBob}) {
        ASSERT_EQ(To<msg::RoomPropertiesChanged>(who).size(), 1u);
        // The nil for "laps" must still be in the message. Without it the receivers wouldn't learn
        // that the key was removed.
        EXPECT_EQ(To<msg::RoomPropertiesChanged>(who)[0].changed, changes);
        EXPECT_EQ(To<msg::RoomPropertiesChanged>(who)[0].by, 2);
    }
    Join(kCarol, "Arena");
    // A joiner gets the merged result instead of the history: "map" from the creation, "mode" from
    // Bob's change, and no trace of "laps".
    EXPECT_EQ(To<msg::JoinedRoom>(kCarol)[0].properties,
              (Table{{"map", Value("Dunes")}, {"mode", Value("derby")}}));

    // Player properties merge the same way, and a joiner sees them.
    rules.Handle(kBob,
                 msg::SetPlayerProperties{2, {{"car", Value("Skylink")}, {"team", Value(1)}}});
    // Removes "team" from the first write and doesn't mention "car", which must therefore remain.
    rules.Handle(kBob, msg::SetPlayerProperties{2, {{"team", Value()}}});
    // Carol was already in the room when Bob wrote, so she leaves and joins again to receive a
    // fresh PlayerEntered for each player, with their properties as they now stand.
    rules.Handle(kCarol, msg::LeaveRoom{});
    Clear();
    Join(kCarol, "Arena");
    const auto players = To<msg::PlayerEntered>(kCarol);
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[1].number, 2);
    EXPECT_EQ(players[1].properties, (Table{{"car", Value("Skylink")}}));
}

TEST_F(RoomRulesTest, TheLobbyHearsOfChangedRoomsWithOnlyTheirPublishedProperties) {
    // Carol waits in the lobby before the room exists, so the list she gets below comes from the
    // change and not from her entering.
    rules.Handle(kCarol, msg::JoinLobby{});
    msg::CreateRoom create;
    create.name = "Arena";
    create.properties = {{"map", Value("Dunes")}, {"secret", Value(int32_t{7})}};
    // Only keys named here appear in the lobby. "secret" is set on the room but not named, so it
    // must be missing from the list.
    create.lobbyKeys = {"map"};
    rules.Handle(kAlice, create);
    Clear();
    // The caller passes the time, so the test can step over the interval without waiting.
    rules.FlushLobbies(100.0);
    auto lists = To<msg::RoomList>(kCarol);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].rooms.size(), 1u);
    EXPECT_EQ(lists[0].rooms[0].name, "Arena");
    EXPECT_EQ(lists[0].rooms[0].playerCount, 1);
    EXPECT_FALSE(lists[0].rooms[0].removedFromList);
    EXPECT_EQ(lists[0].rooms[0].properties, (Table{{"map", Value("Dunes")}}));
    // Not again until the next update is due, and then as the room is then.
    rules.Handle(kAlice, msg::LeaveRoom{});
    Clear();
    // Only 0.1 has passed since the last list. Alice's leaving must be held back, not lost.
    rules.FlushLobbies(100.1);
    EXPECT_TRUE(To<msg::RoomList>(kCarol).empty());
    // Now 0.3 has passed, more than the interval of 0.25, so the held change goes out as one entry
    // marked as removed.
    rules.FlushLobbies(100.3);
    lists = To<msg::RoomList>(kCarol);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].rooms[0].removedFromList);
}

TEST_F(RoomRulesTest, NumbersStayInRangeForAnyNumberOfJoinsAndNeverShareAnIdentity) {
    ClientBounds fewNumbers;
    // Alice and Bob take 1 and 2 for the whole test, so the twelve newcomers have only 3 and 4 to
    // share and numbers must come round again.
    fewNumbers.maxPlayerNumber = 4;
    RoomRules numbered{fewNumbers, 0.25, nullptr, sink};
    numbered.Welcome(kAlice, "v1", "Alice");
    numbered.Welcome(kBob, "v1", "Bob");
    msg::CreateRoom create;
    create.name = "R";
    create.cleanupOnLeave = false;  // a leaver's objects stay, identified by its number
    numbered.Handle(kAlice, create);
    numbered.Handle(kBob, msg::JoinRoom{"R"});
    std::set<int32_t> leftBehind;
    for (uint32_t round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Connections 10 to 21, one per round, stay clear of Alice's 1 and Bob's 2.
        const uint32_t churn = 10 + round;
        numbered.Welcome(churn, "v1", "Churn" + std::to_string(round));
        Clear();
        numbered.Handle(churn, msg::JoinRoom{"R"});
        ASSERT_EQ(To<msg::JoinedRoom>(churn).size(), 1u);
        const int32_t number = To<msg::JoinedRoom>(churn)[0].localPlayer;
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 4);
        std::set<int32_t> live;
        // The joiner is told of every player, itself included, so this collects all numbers in
        // use. The insert reports false if a number occurs twice.
        for (const auto& player : To<msg::PlayerEntered>(churn)) {
            EXPECT_TRUE(live.insert(player.number).second)
                << "two players share number " << player.number;
        }
        EXPECT_EQ(live, (std::set<int32_t>{1, 2, number}));
        EXPECT_EQ(leftBehind.count(number), 0u) << "a block still in use by an object left behind";
        // The first leaver leaves an object behind: its number may not come back while it stays.
        if (round == 0) {
            // The object's id lies in the block of the newcomer's number. Whichever of 3 and 4
            // that is, it stays taken once its player leaves, and the other one must serve the
            // remaining eleven rounds.
            numbered.Handle(
                churn,
                msg::CreateObject{
                    number * kObjectIdsPerPlayer + 1, "crate", {}, engine::IdentityRotation(), 0});
            EXPECT_FALSE(LastRefusal(churn).has_value());
            leftBehind.insert(number);
        }
        // The newcomer leaves before the next one arrives, so at most three players are present
        // and a number is free each round.
        numbered.Handle(churn, msg::LeaveRoom{});
        EXPECT_EQ(To<msg::LeftRoom>(churn).size(), 1u);
    }
    EXPECT_TRUE(To<msg::LeftRoom>(kBob).empty());
}

}  // namespace
}  // namespace engine::net::testing

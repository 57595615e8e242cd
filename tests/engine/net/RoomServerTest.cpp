/*
 * Runs room clients against a room server and checks what each side sees of connections, lobbies,
 * rooms, players, remote calls, objects and state streams. A test asks something of one client,
 * pumps until the expected state or event shows up, and then checks what that client or the others
 * recorded. A request that returns true has only been accepted for sending: the server's refusal
 * comes later as an event, so both must be checked. Counts of events are taken before a request
 * where older events could be mistaken for the answer. The two streaming tests share an observer
 * that sends a counter, so lost, repeated or reordered updates can be told apart.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/net/NetTestSupport.h"

namespace engine::net::testing {
namespace {

using RoomTest = NetTest;

// Returns null when the update doesn't mention the room, which is a normal result because updates
// name only changed rooms. The pointer leads into the given vector, so don't keep it past a change
// to that vector.
const RoomEntry* Find(const std::vector<RoomEntry>& update, const std::string& name) {
    auto it = std::find_if(update.begin(), update.end(),
                           [&](const RoomEntry& e) { return e.name == name; });
    return it == update.end() ? nullptr : &*it;
}

// Follows one client through a full cycle and back again, so state left over from the first
// connection would show in the second.
TEST_F(RoomTest, ConnectsWelcomesAndDisconnectsWithTheCause) {
    TestClient& a = AddClient("Alice");
    ASSERT_TRUE(a.client.ConnectWithSettings(Settings()));
    // Refused on the spot by the return value, without a message to the server. The first attempt
    // must carry on undisturbed, as the single connected event below shows.
    EXPECT_FALSE(a.client.ConnectWithSettings(Settings())) << "a second connect while connecting";
    ASSERT_TRUE(PumpUntil([&] { return a.events.connected == 1; }));
    EXPECT_TRUE(a.client.IsConnected());
    // Being connected comes before being in a room, and a client without a room is nobody's
    // master.
    EXPECT_FALSE(a.client.IsInRoom());
    EXPECT_FALSE(a.client.IsMasterClient());

    a.client.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return !a.events.disconnects.empty(); }));
    EXPECT_EQ(a.events.disconnects[0].first, DisconnectCause::ClientDisconnect);
    EXPECT_FALSE(a.client.IsConnected());
    // And it can come back.
    ASSERT_TRUE(a.client.ConnectWithSettings(Settings()));
    EXPECT_TRUE(PumpUntil([&] { return a.events.connected == 2; }));
}

TEST_F(RoomTest, ConnectingWhereNobodyListensEndsInConnectFailed) {
    uint16_t freePort = 0;
    {
        // A server started on port 0 is given a free port by the system. The probe ends with this
        // block, which leaves a port number where nobody is listening.
        ServerSettings settings;
        settings.port = 0;
        RoomServer probe(settings);
        std::string error;
        ASSERT_TRUE(probe.Start(error));
        freePort = probe.Port();
    }
    TestClient& a = AddClient("Alice");
    ConnectSettings settings;
    settings.port = freePort;
    // Keeps the wait short. The attempt itself starts normally and returns true, and the failure
    // is reported only later, as a disconnect.
    settings.connectTimeoutSeconds = 0.3;
    ASSERT_TRUE(a.client.ConnectWithSettings(settings));
    ASSERT_TRUE(PumpUntil([&] { return !a.events.disconnects.empty(); }));
    EXPECT_EQ(a.events.disconnects[0].first, DisconnectCause::ConnectFailed);
    // A failed attempt must not pass through the connected state on its way to the disconnect.
    EXPECT_EQ(a.events.connected, 0);
}

TEST_F(RoomTest, EachGameVersionHasItsOwnLobbyAndRooms) {
    TestClient& a = Creator("Alice", "Arena");
    // Same server, different game version. Oscar reaches the lobby, so the server here doesn't
    // turn the version away but keeps it apart.
    TestClient& other = Lobby("Oscar", "Rustwing.0.2");
    EXPECT_TRUE(other.events.Cache().empty()) << "a room of another version is listed";

    ASSERT_TRUE(other.client.JoinRoom("Arena"));
    ASSERT_TRUE(PumpUntil([&] { return !other.events.refusals.empty(); }));
    // For Oscar the room doesn't exist at all. The answer is the same as for an unknown name and
    // gives no hint that another version has such a room.
    EXPECT_EQ(other.events.refusals[0].code, RefusalCode::RoomMissing);

    // The same name is free in the other version's lobby.
    ASSERT_TRUE(other.client.CreateRoom("Arena", Options()));
    ASSERT_TRUE(PumpUntil([&] { return other.client.IsInRoom(); }));
    // Oscar is now in an "Arena" of his own. Had the two rooms been mixed up, Alice would count
    // two players.
    EXPECT_EQ(a.client.PlayerList().size(), 1u);
}

// Limits the server to a single version. The default settings let other versions in, as the test
// above shows with Rustwing.0.2.
class OneVersionTest : public NetTest {
  protected:
    void Configure(ServerSettings& settings) override { settings.gameVersions = {kVersion}; }
};

TEST_F(OneVersionTest, AnotherVersionIsRefusedWithTheReason) {
    TestClient& old = AddClient("Oscar", "Rustwing.0.0");
    ASSERT_TRUE(old.client.ConnectWithSettings(Settings()));
    ASSERT_TRUE(PumpUntil([&] { return !old.events.disconnects.empty(); }));
    // The refusal arrives as a disconnect with its own cause, and the client must not report
    // itself connected first.
    EXPECT_EQ(old.events.connected, 0);
    EXPECT_EQ(old.events.disconnects[0].first, DisconnectCause::VersionMismatch);
    // The text has to name both the version the server wants and the one the client brought, so a
    // player can see which side is out of date.
    const std::string& reason = old.events.disconnects[0].second;
    EXPECT_NE(reason.find("Rustwing.0.1"), std::string::npos) << reason;
    EXPECT_NE(reason.find("Rustwing.0.0"), std::string::npos) << reason;

    TestClient& same = AddClient("Alice");
    // The server must still serve the right version after turning a client away.
    ASSERT_TRUE(same.client.ConnectWithSettings(Settings()));
    EXPECT_TRUE(PumpUntil([&] { return same.events.connected == 1; }));
}

TEST_F(RoomTest, LobbyListNamesOnlyTheRoomsThatChangedWithTheirPublishedProperties) {
    TestClient& a = Creator("Alice", "A");
    Creator("Bob", "B");
    TestClient& watcher = Lobby("Wendy");
    // Joining the lobby brings every listed room at once.
    ASSERT_EQ(watcher.events.Cache().size(), 2u);
    // The cache holds the current list built up from the updates, while roomLists keeps every
    // update as it came.
    EXPECT_EQ(watcher.events.Cache().at("A").properties.at("l"), Value("N/A"));
    EXPECT_EQ(watcher.events.Cache().at("A").maxPlayers, 5);

    // Taken before the two writes below, so the checks can tell new updates from the list sent on
    // joining.
    const size_t before = watcher.events.roomLists.size();
    // "li" is not published: it alone changes nothing in the lobby; "l" does.
    ASSERT_TRUE(a.client.SetRoomProperties({{"li", Value(int32_t{2})}}));
    // The awaited update can only come from this write, because "l" is published and "li" is not.
    ASSERT_TRUE(a.client.SetRoomProperties({{"l", Value("Canyon")}}));
    ASSERT_TRUE(PumpUntil([&] { return watcher.events.roomLists.size() > before; }));
    const auto& update = watcher.events.roomLists.back();
    // Two rooms are listed but only "A" changed, so "B" must not be sent again.
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].name, "A");
    // The entry carries all published properties, not just the changed one: "s" is there with its
    // old value, and "li" is absent although it was set on the room.
    EXPECT_EQ(update[0].properties, (Table{{"l", Value("Canyon")}, {"s", Value(false)}}));
    // Two writes led to one update. A second would mean that the unpublished "li" had caused a
    // list of its own.
    EXPECT_EQ(watcher.events.roomLists.size(), before + 1);

    // A player joining changes the count of that room only.
    Joiner("Carol", "A");
    ASSERT_TRUE(PumpUntil([&] {
        // The newest list may still be the earlier one, or may not name "A" at all, so the pointer
        // is tested and the count compared on every pass.
        const RoomEntry* e = Find(watcher.events.roomLists.back(), "A");
        return e && e->playerCount == 2;
    }));
    EXPECT_EQ(Find(watcher.events.roomLists.back(), "B"), nullptr);
}

TEST_F(RoomTest, RoomsLeaveTheListWhenClosedHiddenOrEmpty) {
    TestClient& a = Creator("Alice", "Closed");
    TestClient& b = Creator("Bob", "Hidden");
    TestClient& c = Creator("Carol", "Empty");
    TestClient& watcher = Lobby("Wendy");
    ASSERT_EQ(watcher.events.Cache().size(), 3u);

    // Looks only at the newest update. That works because each change below is made after the one
    // before it has been seen; if all were made at once, a later list could hide an earlier
    // removal.
    const auto removed = [&](const std::string& name) {
        return PumpUntil([&] {
            const RoomEntry* e = Find(watcher.events.roomLists.back(), name);
            return e && e->removedFromList;
        });
    };
    ASSERT_TRUE(a.client.SetRoomOpen(false));
    EXPECT_TRUE(removed("Closed"));
    ASSERT_TRUE(b.client.SetRoomVisible(false));
    EXPECT_TRUE(removed("Hidden"));
    // Carol is the only player in "Empty", so her leaving ends the room itself. The other two
    // rooms live on and are merely no longer listed.
    ASSERT_TRUE(c.client.LeaveRoom());
    EXPECT_TRUE(removed("Empty"));
    EXPECT_TRUE(watcher.events.Cache().empty());

    // A closed room is refused to joiners; the hidden one can still be joined by name.
    TestClient& d = Lobby("Dave");
    ASSERT_TRUE(d.client.JoinRoom("Closed"));
    ASSERT_TRUE(PumpUntil([&] { return !d.events.refusals.empty(); }));
    // The room still exists with Alice in it, so the answer must be RoomClosed and not
    // RoomMissing.
    EXPECT_EQ(d.events.refusals[0].code, RefusalCode::RoomClosed);
    ASSERT_TRUE(d.client.JoinRoom("Hidden"));
    EXPECT_TRUE(PumpUntil([&] { return d.client.IsInRoom(); }));
}

TEST_F(RoomTest, CreateAndJoinAreRefusedClearly) {
    // Room for two: Alice takes one place and Bob the other, so Carol finds it full.
    TestClient& owner = Creator("Alice", "R", Options(2));
    Joiner("Bob", "R");  // now full
    TestClient& c = Lobby("Carol");

    struct Case {
        const char* what;
        bool create;
        const char* room;
        RefusalCode code;
    };
    const Case cases[] = {
        {"a taken name", true, "R", RefusalCode::NameTaken},
        {"a full room", false, "R", RefusalCode::RoomFull},
        {"a missing room", false, "Nowhere", RefusalCode::RoomMissing},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Refusals pile up over the cases. Without this count the wait would end at once in the
        // second case, on the refusal from the first.
        const size_t before = c.events.refusals.size();
        // The call returns true even though the server will refuse: the client doesn't know the
        // outcome yet.
        ASSERT_TRUE(test.create ? c.client.CreateRoom(test.room, Options())
                                : c.client.JoinRoom(test.room));
        ASSERT_TRUE(PumpUntil([&] { return c.events.refusals.size() > before; }));
        EXPECT_EQ(c.events.refusals.back().code, test.code);
        EXPECT_FALSE(c.events.refusals.back().reason.empty());
        EXPECT_FALSE(c.client.IsInRoom());
        // Still in the lobby, as the server keeps it.
        EXPECT_EQ(c.client.State(), ClientState::InLobby);
    }
    EXPECT_EQ(owner.client.PlayerList().size(), 2u);
    // The lobby's list keeps coming: a new room shows.
    const size_t lists = c.events.roomLists.size();
    Creator("Dave", "Dave's");
    ASSERT_TRUE(PumpUntil([&] { return c.events.Cache().count("Dave's") == 1; }));
    EXPECT_GT(c.events.roomLists.size(), lists);
    // After every refusal the client can still make a room of its own.
    ASSERT_TRUE(c.client.CreateRoom("Mine", Options()));
    EXPECT_TRUE(PumpUntil([&] { return c.client.IsInRoom(); }));
    EXPECT_EQ(c.client.CurrentRoom()->name, "Mine");
    EXPECT_TRUE(c.client.IsMasterClient());
}

TEST_F(RoomTest, AnEmptyRoomNameGetsAFreeNameFromTheServer) {
    TestClient& a = Creator("Alice", "");
    // Checked first because the next line dereferences the pointer, which is null outside a room.
    ASSERT_NE(a.client.CurrentRoom(), nullptr);
    EXPECT_FALSE(a.client.CurrentRoom()->name.empty());
    TestClient& b = Creator("Bob", "");
    // The server must choose the name, as it alone knows which ones are taken. A fixed fallback
    // name would make Bob's creation collide with Alice's.
    EXPECT_NE(b.client.CurrentRoom()->name, a.client.CurrentRoom()->name);
}

TEST_F(RoomTest, RoomPropertiesMergeAndReachEveryPlayer) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    EXPECT_EQ(b.client.CurrentRoom()->properties,
              (Table{{"l", Value("N/A")}, {"s", Value(false)}}));

    ASSERT_TRUE(b.client.SetRoomProperties({{"l", Value("Canyon")}}));
    ASSERT_TRUE(b.client.SetRoomProperties({{"li", Value(int32_t{3})}}));
    // The three writes come from two clients and touch three different keys, so the merged result
    // is the same in whatever order the server receives them.
    ASSERT_TRUE(a.client.SetRoomProperties({{"s", Value(true)}}));
    const Table expected = {{"l", Value("Canyon")}, {"li", Value(int32_t{3})}, {"s", Value(true)}};
    // Both copies are compared, because a writer's own copy and the other player's could drift
    // apart.
    ASSERT_TRUE(PumpUntil([&] {
        return a.client.CurrentRoom()->properties == expected &&
               b.client.CurrentRoom()->properties == expected;
    }));
    // Every write is passed to every player, the writer too, one change each.
    EXPECT_EQ(a.events.roomChanges.size(), 3u);
    EXPECT_EQ(b.events.roomChanges.size(), 3u);

    // A nil value removes its key.
    ASSERT_TRUE(a.client.SetRoomProperties({{"li", Value()}}));
    // Waits on Bob's copy although Alice wrote, so the removal has to travel through the server
    // and not just take effect where it was made.
    ASSERT_TRUE(PumpUntil([&] { return !b.client.CurrentRoom()->properties.count("li"); }));

    // A late joiner gets the merged properties.
    TestClient& c = Joiner("Carol", "R");
    // "li" was added and removed before Carol came, so she must not see it, not even as a nil.
    EXPECT_EQ(c.client.CurrentRoom()->properties,
              (Table{{"l", Value("Canyon")}, {"s", Value(true)}}));
}

TEST_F(RoomTest, PlayerPropertiesReachEveryPlayerAndTheListIsOrderedByNumber) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    TestClient& c = Joiner("Carol", "R");
    ASSERT_TRUE(b.client.SetLocalPlayerProperties({{"PLAYER_READY", Value(int32_t{1})}}));
    ASSERT_TRUE(PumpUntil([&] {
        // Bob's own client is in the loop too, so the change must also show for the player who
        // made it.
        for (auto* t : {&a, &b, &c}) {
            // Looks Bob up by his number on each client. A missing player or an older table only
            // means waiting longer.
            const NetPlayer* p = t->client.Player(b.client.LocalPlayer()->number);
            if (!p || p->properties != Table{{"PLAYER_READY", Value(int32_t{1})}}) return false;
        }
        return true;
    }));
    const auto list = c.client.PlayerList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].nickname, "Alice");
    EXPECT_EQ(list[1].nickname, "Bob");
    EXPECT_EQ(list[2].nickname, "Carol");
    // The numbers must rise strictly, so the order of joining is also the order of the list.
    EXPECT_TRUE(list[0].number < list[1].number && list[1].number < list[2].number);
    EXPECT_TRUE(list[0].isMaster);
    // This is Carol's view. The same list read from another client would mark a different entry as
    // local.
    EXPECT_TRUE(list[2].isLocal);
    // Alice hears of Bob and Carol entering. Her own arrival isn't counted as an entry.
    EXPECT_EQ(a.events.entered.size(), 2u);
}

TEST_F(RoomTest, WhenTheMasterLeavesTheNextPlayerByNumberTakesOver) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    TestClient& c = Joiner("Carol", "R");
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_FALSE(b.client.IsMasterClient());

    ASSERT_TRUE(a.client.LeaveRoom());
    // Waits for Bob's state and Carol's event together, because each client learns of the handover
    // from its own connection and either may be first.
    ASSERT_TRUE(PumpUntil([&] { return b.client.IsMasterClient() && !c.events.masters.empty(); }));
    EXPECT_EQ(c.events.masters.back().nickname, "Bob");
    EXPECT_FALSE(c.client.IsMasterClient());
    EXPECT_EQ(a.events.leftRoom, 1);
    EXPECT_EQ(a.events.leaveCauses[0], LeaveCause::Requested);
    ASSERT_EQ(c.client.PlayerList().size(), 2u);
    // The first entry is now Bob, the lowest number left. The mark must have moved in the list as
    // well as in the event.
    EXPECT_TRUE(c.client.PlayerList()[0].isMaster);

    // The new master may do what only masters may.
    ASSERT_TRUE(b.client.CloseConnection(c.client.LocalPlayer()->number));
    EXPECT_TRUE(PumpUntil([&] { return c.events.leftRoom == 1; }));
}

TEST_F(RoomTest, RemoteCallsRunAtOnceForTheSenderAndOnceForEveryOtherPlayer) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    // Keyed by the client's address, so all handlers can write to one map and each player's calls
    // stay apart.
    std::map<TestClient*, std::vector<std::string>> got;
    for (auto* t : {&a, &b}) {
        // The client pointer is captured by value because it changes with the loop, while the map
        // is captured by reference and outlives the handlers' use in this test.
        t->client.AddRemoteCallHandler("ChatMessage",
                                       [&got, t](const List& args, const RemoteCallInfo&) {
                                           got[t].push_back(args.at(0).As<std::string>());
                                       });
    }
    ASSERT_TRUE(a.client.RemoteCall("ChatMessage", CallTarget::All, {Value("Alice: hi")}));
    // Checked without pumping in between: the sender's handler must have run inside the call
    // itself.
    EXPECT_EQ(got[&a], std::vector<std::string>{"Alice: hi"}) << "the sender's own handler waits";
    ASSERT_TRUE(PumpUntil([&] { return got[&b].size() == 1; }));
    EXPECT_EQ(got[&b][0], "Alice: hi");

    // A later joiner sees nothing said before; what follows reaches it.
    TestClient& c = Joiner("Carol", "R");
    // Registered only once Carol is in the room. Her handler also checks that the sender is given
    // as Bob's player number.
    c.client.AddRemoteCallHandler("ChatMessage", [&](const List& args, const RemoteCallInfo& i) {
        got[&c].push_back(args.at(0).As<std::string>());
        EXPECT_EQ(i.sender, b.client.LocalPlayer()->number);
    });
    ASSERT_TRUE(b.client.RemoteCall("ChatMessage", CallTarget::All, {Value("Bob: yo")}));
    ASSERT_TRUE(PumpUntil([&] { return got[&c].size() == 1 && got[&a].size() == 2; }));
    EXPECT_EQ(got[&c], std::vector<std::string>{"Bob: yo"});
    // Alice has her own "hi" and Bob's "yo". A third entry would mean that the server had echoed
    // her call back to her.
    EXPECT_EQ(got[&a].size(), 2u) << "the sender heard its own call twice";
    EXPECT_EQ(got[&b].size(), 2u);
}

TEST_F(RoomTest, NetworkedObjectsAppearForEveryoneAndGoWithTheirOwner) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    // Returns the new object's id at once, without waiting for the server, and 0 would mean
    // failure. The same id must turn up on the other clients.
    const int32_t car = a.client.NetworkedCreate("car3prefabSkylink", {1.0f, 2.0f, 3.0f},
                                                 engine::IdentityRotation(), 0);
    ASSERT_NE(car, 0);
    ASSERT_EQ(a.events.created.size(), 1u) << "the creator's own object appears at once";
    EXPECT_TRUE(a.events.created[0].isMine);
    ASSERT_TRUE(PumpUntil([&] { return b.events.created.size() == 1; }));
    EXPECT_EQ(b.events.created[0].id, car);
    EXPECT_EQ(b.events.created[0].resource, "car3prefabSkylink");
    EXPECT_EQ(b.events.created[0].position, engine::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b.events.created[0].owner, a.client.LocalPlayer()->number);
    EXPECT_FALSE(b.events.created[0].isMine);
    // Refused locally by the return value, because Bob's client knows that the object isn't his.
    EXPECT_FALSE(b.client.NetworkedDestroy(car)) << "a copy destroyed its owner's object";

    // A late joiner gets the object after joining.
    TestClient& c = Joiner("Carol", "R");
    // Checked without pumping, so by the time a joiner counts as being in the room, the existing
    // objects must already have been delivered.
    ASSERT_EQ(c.events.created.size(), 1u);
    EXPECT_EQ(c.events.created[0].id, car);

    // The owner's destroy reaches everyone.
    const int32_t second = a.client.NetworkedCreate("crate", {}, engine::IdentityRotation(), 0);
    ASSERT_TRUE(PumpUntil([&] { return c.events.created.size() == 2; }));
    ASSERT_TRUE(a.client.NetworkedDestroy(second));
    ASSERT_TRUE(PumpUntil(
        [&] { return b.events.destroyed.size() == 1 && c.events.destroyed.size() == 1; }));
    // The event must name the crate, so the car created earlier by the same owner is left alone.
    EXPECT_EQ(b.events.destroyed[0].id, second);

    // The owner leaves: its car goes for everyone left.
    ASSERT_TRUE(a.client.LeaveRoom());
    // Nobody destroys the car here. It has to go because its owner left, on each remaining client.
    ASSERT_TRUE(PumpUntil(
        [&] { return b.client.Object(car) == nullptr && c.client.Object(car) == nullptr; }));
    EXPECT_EQ(b.events.destroyed.back().id, car);
    // The one who left must drop its objects as well, or they would linger into its next room.
    EXPECT_TRUE(a.client.Objects().empty());
}

TEST_F(RoomTest, OnlyTheMasterMayCloseAPlayersConnection) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    TestClient& c = Joiner("Carol", "R");

    // Carol's client sends the request although she isn't master. The decision is the server's, so
    // the answer comes as a refusal.
    ASSERT_TRUE(c.client.CloseConnection(a.client.LocalPlayer()->number));
    ASSERT_TRUE(PumpUntil([&] { return !c.events.refusals.empty(); }));
    EXPECT_EQ(c.events.refusals[0].code, RefusalCode::NotMaster);
    // The refused request must not have touched its target: Alice still sees all three players and
    // hasn't left.
    EXPECT_EQ(a.client.PlayerList().size(), 3u);
    EXPECT_EQ(a.events.leftRoom, 0);

    ASSERT_TRUE(a.client.CloseConnection(b.client.LocalPlayer()->number));
    ASSERT_TRUE(
        PumpUntil([&] { return b.events.leftRoom == 1 && c.client.PlayerList().size() == 2; }));
    EXPECT_EQ(b.events.leaveCauses[0], LeaveCause::ClosedByMaster);
    EXPECT_FALSE(b.client.IsInRoom());
    EXPECT_TRUE(b.client.IsConnected()) << "closing the room connection keeps the server's";
    EXPECT_EQ(c.events.left.back().nickname, "Bob");
}

// Writes a counter on the owner; copies record what they read.
struct CounterStream : StreamObserver {
    int32_t next = 1;
    std::vector<int32_t> read;
    void WriteState(List& values) override {
        // Sends 1, 2, 3 and so on, then steps the counter, so next is one more than the last value
        // written. Tests read it to see how far the owner has got.
        values.push_back(Value(next++));
        values.push_back(Value(engine::Vector3(1.0f, 2.0f, 3.0f)));
    }
    // Keeps only the counter. The vector that follows it is sent along but not recorded.
    void ReadState(const List& values) override { read.push_back(values.at(0).As<int32_t>()); }
};

TEST_F(RoomTest, StateStreamsReachCopiesInOrderAtTheSendRate) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    const int32_t car =
        a.client.NetworkedCreate("car1prefabSkylink", {}, engine::IdentityRotation(), 0);
    CounterStream owner, copy;
    a.client.Observe(car, &owner);
    // The copy must exist on Bob's side before an observer can be attached to it. Updates sent
    // before then are not in the record.
    ASSERT_TRUE(PumpUntil([&] { return b.client.Object(car) != nullptr; }));
    b.client.Observe(car, &copy);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return copy.read.size() >= 5; }));
    // At 20 a second updates are 0.05 seconds apart, so five of them span four gaps, about 0.2
    // seconds. The bound of 0.15 below leaves some slack for timing but still catches a burst.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(std::is_sorted(copy.read.begin(), copy.read.end()));
    // Together with the sorted check this demands strictly rising values. A gap is allowed, so 1,
    // 2, 4 passes, while 1, 2, 2 fails.
    EXPECT_TRUE(std::adjacent_find(copy.read.begin(), copy.read.end()) == copy.read.end());
    // 20 a second: five updates take about a quarter of a second, never a burst.
    EXPECT_GE(seconds, 0.15);
    EXPECT_TRUE(owner.read.empty()) << "the owner read its own stream";
}

TEST_F(RoomTest, MessagesWaitWhileALevelLoadsAndStreamsCollapseToTheNewest) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    std::string loading;
    // The loader only notes the scene and finishes nothing, so the level counts as loading until
    // the test calls ResumeIncoming.
    b.client.SetLevelLoader([&](const std::string& scene) { loading = scene; });
    std::vector<std::string> calls;
    b.client.AddRemoteCallHandler("StartRace", [&](const List& args, const RemoteCallInfo&) {
        calls.push_back(args.at(0).As<std::string>());
        // Starts the load from inside a handler, so delivery must stop right after this call, even
        // if the next message has already arrived.
        b.client.LoadLevel(args.at(0).As<std::string>());
    });
    b.client.AddRemoteCallHandler("CountdownMultiplayer", [&](const List&, const RemoteCallInfo&) {
        calls.push_back("count");
    });
    const int32_t car =
        a.client.NetworkedCreate("car1prefabSkylink", {}, engine::IdentityRotation(), 0);
    CounterStream owner, copy;
    a.client.Observe(car, &owner);
    ASSERT_TRUE(PumpUntil([&] { return b.client.Object(car) != nullptr; }));
    b.client.Observe(car, &copy);

    // The two calls are sent back to back. The first makes Bob start loading, and the second must
    // then wait, or the countdown would run in a scene that isn't there.
    ASSERT_TRUE(a.client.RemoteCall("StartRace", CallTarget::Others, {Value("track3")}));
    ASSERT_TRUE(a.client.RemoteCall("CountdownMultiplayer", CallTarget::Others, {}));
    ASSERT_TRUE(PumpUntil([&] { return loading == "track3"; }));
    // Remembers how many updates Bob read before the pause, since some may have come through
    // before the load began.
    const size_t readBefore = copy.read.size();
    // While the scene loads nothing is delivered, streams included.
    ASSERT_TRUE(PumpUntil([&] { return owner.next > 10; }));
    // The owner has written at least ten updates by now, which gives the countdown call ample time
    // to arrive. It must be held and not delivered.
    EXPECT_EQ(calls, std::vector<std::string>{"track3"});
    EXPECT_EQ(copy.read.size(), readBefore);

    // Stands for the moment the scene is ready. What was held is delivered from here on.
    b.client.ResumeIncoming();
    ASSERT_TRUE(PumpUntil([&] { return calls.size() == 2 && copy.read.size() > readBefore; }));
    // The call was kept through the pause and not collapsed. Only streams may skip, because a
    // newer state replaces an older one and a call has no such replacement.
    EXPECT_EQ(calls[1], "count");
    // However many updates the owner wrote meanwhile, Bob reads one for them, the newest.
    // Replaying each would show the car moving through positions long past.
    EXPECT_EQ(copy.read.size(), readBefore + 1) << "held updates were not collapsed";
}

}  // namespace
}  // namespace engine::net::testing

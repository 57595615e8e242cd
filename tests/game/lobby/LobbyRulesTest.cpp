// The lobby's rules on their own: the room list cache, map and car stepping, the player rows'
// looks and the all-ready flag, the chat's and the creation form's bounds, the status line and
// the reconnection back-off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/lobby/LobbyRules.h"
#include "game/lobby/RoomListCache.h"
#include "game/lobby/RoomScreenRules.h"
#include "game/lobby/RoomVocabulary.h"

using engine::net::ClientState;
using engine::net::DisconnectCause;
using engine::net::NetPlayer;
using engine::net::RoomEntry;
using engine::net::Table;
using engine::net::Value;
using RoomScreenRules::RowLook;

namespace {

// Builds one list entry as the server would report it. The defaults describe a room that is open,
// visible and still listed, so a test spells out just the flag it turns. The maximum is fixed at
// 5, which the "2/5" text and the full-room check further down rely on.
RoomEntry Room(std::string name, int players = 1, bool open = true, bool visible = true,
               bool removed = false) {
    RoomEntry room;
    room.name = std::move(name);
    room.playerCount = players;
    room.maxPlayers = 5;
    room.isOpen = open;
    room.isVisible = visible;
    room.removedFromList = removed;
    return room;
}

// Collects the map keys in the cache's own iteration order. The tests compare the result with an
// ordered vector, so they check the order of the rooms as well as which ones are present.
std::vector<std::string> Names(const RoomListCache& cache) {
    std::vector<std::string> names;
    for (const auto& [name, room] : cache.rooms()) names.push_back(name);
    return names;
}

}  // namespace

TEST(RoomListCacheTest, KeepsRoomsAnUpdateDoesNotNameAndDropsClosedHiddenOrRemovedOnes) {
    RoomListCache cache;
    cache.Update({Room("a"), Room("b"), Room("c"), Room("d")});
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Only changed rooms are named: the others keep their entry.
    cache.Update({Room("b", 1, false), Room("c", 1, true, false), Room("d", 1, true, true, true)});
    // Each of the three named rooms fails on a different flag: "b" is closed, "c" is hidden and
    // "d" is marked removed. Any one of these is enough to drop the entry, while "a" stays because
    // the update did not mention it.
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"a"}));

    // A second update naming a room replaces its entry; it is listed once.
    cache.Update({Room("a", 2)});
    cache.Update({Room("a", 3)});
    ASSERT_EQ(cache.rooms().size(), 1u);
    EXPECT_EQ(cache.rooms().at("a").playerCount, 3);

    // Removing the last room leaves the cache empty; a removal of an unknown room changes nothing.
    cache.Update({Room("a", 0, true, true, true), Room("zz", 0, false)});
    // "zz" was never listed and arrives closed, so it must be neither added nor treated as an
    // error.
    EXPECT_TRUE(cache.rooms().empty());
}

TEST(RoomListCacheTest, TheFullListAfterJoiningTheLobbyStartsTheCacheAfresh) {
    RoomListCache cache;
    cache.Update({Room("gone"), Room("kept")});
    // Away from the lobby "gone" vanished; nobody said so. The list after the join is whole.
    cache.ExpectFullList();
    // The announced full list replaces the contents instead of merging into them, which is how
    // "gone" leaves without a removal entry of its own.
    cache.Update({Room("kept"), Room("new")});
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"kept", "new"}));
    // Later updates are partial again.
    cache.Update({Room("other")});
    // The expectation of a full list is used up by one update. If it stayed set, this update would
    // leave "other" alone in the cache.
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"kept", "new", "other"}));

    // An empty lobby's full list empties the cache.
    cache.ExpectFullList();
    // An update with no entries still counts as the awaited full list. Without the call before it,
    // the same empty update would name no room and leave all three in place.
    cache.Update({});
    EXPECT_TRUE(cache.rooms().empty());
}

TEST(RoomListCacheTest, RowsShowPlayersAsCountOverMaximumAndAFullRoomCannotBeJoined) {
    EXPECT_EQ(RoomRow::PlayersCount(Room("r", 2)), "2/5");
    EXPECT_TRUE(RoomRow::CanJoin(Room("r", 4)));
    // Joining needs a free place: 4 of 5 leaves one, 5 of 5 leaves none.
    EXPECT_FALSE(RoomRow::CanJoin(Room("r", 5)));
    EXPECT_EQ(RoomRow::StatusText(true), "IN RACE");
    EXPECT_EQ(RoomRow::StatusText(false), "WAITING");
}

TEST(RoomScreenRulesTest, MapStepsWrapAroundBothEnds) {
    const struct {
        int index, step, count, expected;
    } cases[] = {{0, -1, 4, 3}, {3, 1, 4, 0}, {1, 1, 4, 2}, {2, -1, 4, 1}, {0, 1, 1, 0}};
    // The result has to stay within 0 to count - 1. Stepping back from 0 in a list of 4 gives 3,
    // where a bare C++ remainder of -1 by 4 would give -1. With a single entry, a step leads back
    // to the same index.
    for (const auto& c : cases) {
        EXPECT_EQ(RoomScreenRules::WrapStep(c.index, c.step, c.count), c.expected)
            << c.index << " " << c.step;
    }
}

TEST(RoomScreenRulesTest, CarStepsSkipCarsNotOwnedAndStopWhenNoneIs) {
    // Only indices 0 and 3 are owned. Going forward from 0 passes over 1 and 2 and stops at 3;
    // going forward from 3 passes over 4 and 5 and wraps to 0.
    const std::vector<bool> owned{true, false, false, true, false, false};
    const struct {
        int index, step;
        int expected;
    } cases[] = {
        {0, 1, 3},
        {3, 1, 0},
        {0, -1, 3},
        {3, -1, 0},
        // From a car not owned (or a stored index beyond the list) the next owned one is found.
        {1, 1, 3},
        {5, -1, 3},
        {9, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoomScreenRules::StepToOwned(c.index, c.step, owned), c.expected)
            << c.index << " " << c.step;
    }
    // A single owned car stays where it is.
    EXPECT_EQ(RoomScreenRules::StepToOwned(2, 1, {false, false, true}), 2);
    // With nothing owned the search has to end after one trip round the list and return an empty
    // optional. The trip must include the starting index, or the single owned car above would not
    // be found again.
    EXPECT_FALSE(RoomScreenRules::StepToOwned(0, 1, {false, false, false}).has_value());
    // An empty list has no length to wrap by, so it must give the empty result before any division
    // by the count.
    EXPECT_FALSE(RoomScreenRules::StepToOwned(0, -1, {}).has_value());
}

TEST(RoomScreenRulesTest, RowLooksFollowPlayerReadyWithTheMasterAlwaysReadyUnlessRacing) {
    const struct {
        const char* what;
        // An empty optional stands for a player whose property has not arrived, which is different
        // from a stored 0.
        std::optional<int32_t> ready;
        bool rowIsMaster, localIsMaster;
        RowLook look;
        bool hideKick, keepsAllReady;
    } cases[] = {
        {"ready", 1, false, true, RowLook::Ready, false, true},
        {"waiting", 0, false, true, RowLook::Waiting, false, false},
        {"racing", 2, false, true, RowLook::Racing, false, false},
        {"master waiting", 0, true, true, RowLook::Ready, true, true},
        {"master ready", 1, true, true, RowLook::Ready, true, true},
        {"master racing", 2, true, true, RowLook::Racing, true, false},
        {"not arrived", std::nullopt, false, true, RowLook::Template, false, true},
        {"master not arrived", std::nullopt, true, true, RowLook::Template, false, true},
        {"unknown value", 7, false, true, RowLook::Template, false, true},
        {"seen by a non-master", 1, false, false, RowLook::Ready, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag goes in as true and a row that is waiting or racing clears it. It is set afresh
        // for each case so that one blocking row cannot affect the next.
        bool allReady = true;
        const RoomScreenRules::RowState state =
            RoomScreenRules::RowStateOf(c.ready, c.rowIsMaster, c.localIsMaster, allReady);
        EXPECT_EQ(state.look, c.look);
        // Kick is hidden on the master's own row and for a viewer who is not the master. A row
        // still showing the template look reports false even when it belongs to the master.
        EXPECT_EQ(state.hideKick, c.hideKick);
        EXPECT_EQ(allReady, c.keepsAllReady);
    }
    EXPECT_EQ(RoomScreenRules::LookText(RowLook::Ready), "READY");
    EXPECT_EQ(RoomScreenRules::LookText(RowLook::Waiting), "WAIT");
    EXPECT_EQ(RoomScreenRules::LookText(RowLook::Racing), "RACE");
    EXPECT_EQ(RoomScreenRules::LookColor(RowLook::Racing),
              (engine::Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}));
    EXPECT_EQ(RoomScreenRules::LookColor(RowLook::Waiting), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(RoomScreenRules::ReadyButtonColor(true), (engine::Color{0, 1, 0, 1}));
}

TEST(RoomScreenRulesTest, ThePropertyIsReadOnlyAsAnInt) {
    EXPECT_EQ(RoomScreenRules::ReadyValueOf(Table{{"PLAYER_READY", Value(int32_t{1})}}), 1);
    // A bool or a string that looks like 1 must not pass for the number; it reads the same as a
    // missing property.
    EXPECT_FALSE(RoomScreenRules::ReadyValueOf(Table{{"PLAYER_READY", Value(true)}}));
    EXPECT_FALSE(RoomScreenRules::ReadyValueOf(Table{{"PLAYER_READY", Value("1")}}));
    EXPECT_FALSE(RoomScreenRules::ReadyValueOf(Table{}));
}

TEST(RoomScreenRulesTest, TheMasterMayStartOnlyWhenNobodyWaitsOrRaces) {
    const auto player = [](bool master, std::optional<int32_t> ready) {
        NetPlayer p;
        p.isMaster = master;
        // With no value the key is left out altogether, so the last case tests a missing property
        // and not a stored zero.
        if (ready) p.properties["PLAYER_READY"] = Value(*ready);
        return p;
    };
    const struct {
        const char* what;
        std::vector<NetPlayer> players;
        bool allReady;
    } cases[] = {
        {"a room of one", {player(true, 0)}, true},
        {"the other ready", {player(true, 0), player(false, 1)}, true},
        {"the other waiting", {player(true, 0), player(false, 0)}, false},
        {"someone racing", {player(true, 0), player(false, 1), player(false, 2)}, false},
        {"the master racing", {player(true, 2), player(false, 1)}, false},
        {"the other's value not arrived", {player(true, 0), player(false, std::nullopt)}, true},
    };
    // The master's 0 does not block the start, since the master counts as ready, but the master's
    // 2 does. A player whose value is still missing does not hold the others up.
    for (const auto& c : cases) {
        EXPECT_EQ(RoomScreenRules::AllReady(c.players), c.allReady) << c.what;
    }
}

TEST(LobbyRulesTest, ChatLinesCarryTheNicknameAndLongMessagesAreRefused) {
    // The message may contain the separator itself; it is passed on unchanged after the nickname.
    EXPECT_EQ(LobbyRules::ChatLine("Player12", "hello: there"), "Player12: hello: there");
    EXPECT_FALSE(LobbyRules::ChatMessageRefusal(std::string(200, 'x')));
    EXPECT_FALSE(LobbyRules::ChatMessageRefusal("   "));
    // Characters, not bytes: 200 two-byte letters still go.
    std::string accents;
    // Each pass appends one letter of two UTF-8 bytes, giving 400 bytes but 200 characters. A
    // limit measured with size() would refuse this message.
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
    EXPECT_FALSE(LobbyRules::ChatMessageRefusal(accents));
    const auto refusal = LobbyRules::ChatMessageRefusal(std::string(201, 'x'));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "A message may have at most 200 characters");

    EXPECT_EQ(LobbyRules::ChatRowsToDrop(100), 0u);
    // The result is how many rows exceed the 100 kept, so 101 rows give 1.
    EXPECT_EQ(LobbyRules::ChatRowsToDrop(101), 1u);
}

TEST(LobbyRulesTest, RoomNamesUpTo32CharactersGoAndTheEmptyNameGoesToo) {
    EXPECT_FALSE(LobbyRules::RoomNameRefusal(""));
    EXPECT_FALSE(LobbyRules::RoomNameRefusal(std::string(32, 'n')));
    const auto refusal = LobbyRules::RoomNameRefusal(std::string(33, 'n'));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "A room name may have at most 32 characters");
}

TEST(LobbyRulesTest, FailedConnectionsWaitHalfASecondDoublingToEight) {
    LobbyRules::ReconnectBackoff backoff;
    std::vector<double> delays;
    // The first five calls double the wait from 0.5 to 8 and the last two show it held there.
    // These values are exact in binary, so comparing doubles for equality works.
    for (int i = 0; i < 7; ++i) delays.push_back(backoff.NextDelay());
    EXPECT_EQ(delays, (std::vector<double>{0.5, 1, 2, 4, 8, 8, 8}));
    // Without the reset the next delay would be another 8 seconds.
    backoff.Reset();
    EXPECT_EQ(backoff.NextDelay(), 0.5);
}

TEST(LobbyRulesTest, TheStatusLineSaysWhatTheConnectionDoes) {
    using View = LobbyRules::ConnectionView;
    const auto view = [](ClientState state) {
        View v;
        v.state = state;
        return v;
    };
    View retrying = view(ClientState::Disconnected);
    retrying.retryPending = true;
    retrying.retryInSeconds = 3.2;
    // Copied after the retry fields are set, so it keeps the pending retry and changes just the
    // cause and the remaining time.
    View full = retrying;
    full.lastFailure = DisconnectCause::ServerFull;
    full.retryInSeconds = 0.5;
    View none;
    // The state keeps its default here, yet the text speaks of availability, so a missing service
    // takes precedence over the connection state.
    none.serviceAvailable = false;
    const struct {
        View view;
        const char* text;
    } cases[] = {
        {view(ClientState::Disconnected), "Connecting\u2026"},
        {view(ClientState::Connecting), "Connecting\u2026"},
        {view(ClientState::ConnectedToMaster), "Connected"},
        {view(ClientState::InLobby), "Connected"},
        {view(ClientState::InRoom), "Connected"},
        {view(ClientState::Disconnecting), "Disconnecting\u2026"},
        {retrying, "Server not reachable, retrying in 4 s"},
        {full, "Server full, retrying in 1 s"},
        {none, "Online play is not available"},
    };
    // Remaining seconds are rounded up: 3.2 reads as 4 and 0.5 as 1, so the line does not show 0
    // while a wait is left. A disconnected client reads as connecting unless a retry is pending.
    for (const auto& c : cases) EXPECT_EQ(LobbyRules::StatusText(c.view), c.text);
}

TEST(LobbyRulesTest, RefusedCreatesAndJoinsReadInThePlayersWords) {
    using engine::net::RefusalCode;
    const struct {
        RefusalCode code;
        const char* reason;
        const char* text;
    } cases[] = {
        {RefusalCode::NameTaken, "a room named 'x' already exists",
         "A room with that name already exists"},
        {RefusalCode::RoomFull, "room 'x' is full (5 players)", "That room is full"},
        {RefusalCode::RoomClosed, "room 'x' is closed", "That room is closed"},
        {RefusalCode::RoomMissing, "there is no room named 'x'", "That room is gone"},
        {RefusalCode::AlreadyInRoom, "already in room 'x'", "Already in room 'x'"},
    };
    // The first four codes select a fixed sentence and the server's reason, with its room name, is
    // not shown. For AlreadyInRoom the reason itself is the text, with its first letter
    // capitalised.
    for (const auto& c : cases) {
        engine::net::Refusal refusal;
        refusal.code = c.code;
        refusal.reason = c.reason;
        EXPECT_EQ(LobbyRules::RefusalText(refusal), c.text);
    }
}

TEST(RoomVocabularyTest, NewRoomsCarryTheAgreedOptionsAndProperties) {
    const engine::net::RoomOptions options = RoomVocabulary::NewRoomOptions();
    EXPECT_EQ(options.maxPlayers, 5);
    EXPECT_TRUE(options.isVisible);
    EXPECT_TRUE(options.isOpen);
    EXPECT_TRUE(options.cleanupOnLeave);
    EXPECT_EQ(options.initialProperties, (Table{{"l", Value("N/A")}, {"s", Value(false)}}));
    // Both initial properties are also named here, as a property reaches the lobby's list only
    // when it is named.
    EXPECT_EQ(options.lobbyProperties, (std::vector<std::string>{"l", "s"}));
    // The version is a C string, so this compares the characters; EXPECT_EQ would compare the
    // pointers.
    EXPECT_STREQ(RoomVocabulary::kGameVersion, "Rustwing.0.1");
    EXPECT_EQ(RoomVocabulary::NetworkedCarTemplate(3), "car3prefabSkylink");
}

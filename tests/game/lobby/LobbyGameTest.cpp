// Two (or more) whole games in this process meeting through a room server on loopback, each
// played through its own lobby screen: clicks on the buttons a player sees, text typed into
// the fields, and the screens read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/Client.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/FadeGroup.h"
#include "game/foundation/GameConstants.h"
#include "game/lobby/LobbyFunction.h"
#include "game/lobby/PlayerListDisplay.h"
#include "game/lobby/RoomVocabulary.h"
#include "tests/game/lobby/LobbyTestSupport.h"

using engine::GameObject;
using engine::net::ClientState;
using lobbytest::LobbyGame;
using lobbytest::RunFor;
using lobbytest::RunUntil;

namespace {

struct PlayerRow {
    std::string name, state;
    bool kickShown = false;
    bool operator==(const PlayerRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlayerRow& row) {
    return out << "{" << row.name << ", " << row.state << (row.kickShown ? ", kick" : "") << "}";
}

class LobbyGameTest : public ::testing::Test {
  protected:
    LobbyGameTest() {
        alice = std::make_unique<LobbyGame>("Alice", server.port(), 1);
        bob = std::make_unique<LobbyGame>("Bob", server.port(), 2);
        alice->Own({0});
        bob->Own({0, 2});
    }

    // Both games in the lobby, connected, on the room list.
    void EnterLobby(const lobbytest::Games& games) {
        for (LobbyGame* game : games) game->Load("multiplayer");
        ASSERT_TRUE(RunUntil(
            [&] {
                for (LobbyGame* game : games) {
                    if (!game->client().IsInLobby() || game->TextAt("statusLine") != "Connected" ||
                        !game->TakesPress("OnClick_CreateRoom")) {
                        return false;
                    }
                }
                return true;
            },
            games));
    }
    void CreateRoom(LobbyGame& game, const std::string& name) {
        ASSERT_TRUE(game.Type("roomNameInput", name));
        ASSERT_TRUE(game.Click("OnClick_CreateRoom"));
        ASSERT_TRUE(RunUntil([&] { return OnRoomFace(game); }, {alice.get(), bob.get()}));
    }
    bool OnRoomFace(LobbyGame& game) {
        return game.client().IsInRoom() && game.Active("createdRoom") && !game.Active("rooms") &&
               game.TakesPress("OnBackButtonClick");
    }
    bool OnListFace(LobbyGame& game) {
        return game.client().IsInLobby() && game.Active("rooms") && !game.Active("createdRoom") &&
               game.TakesPress("OnClick_CreateRoom");
    }
    // The list face is up, whatever the connection does.
    bool OnListFaceShown(LobbyGame& game) {
        return game.Active("rooms") && game.Active("createButton") && !game.Active("createdRoom");
    }
    // The row of the named room in the game's list, or null.
    GameObject* RoomRowOf(LobbyGame& game, const std::string& room) {
        GameObject* content = game.Find("RoomContent");
        if (!content) return nullptr;
        for (engine::Transform* child : content->transform().children()) {
            GameObject& row = child->gameObject();
            if (row.destroyRequested()) continue;
            engine::Transform* name = row.transform().FindInChildren("RoomName");
            if (name && name->gameObject().GetComponent<engine::Text>()->text == room) return &row;
        }
        return nullptr;
    }
    GameObject* ConnectButtonOf(LobbyGame& game, const std::string& room) {
        GameObject* row = RoomRowOf(game, room);
        engine::Transform* button =
            row ? row->transform().FindInChildren("ButtonConnect") : nullptr;
        return button ? &button->gameObject() : nullptr;
    }
    std::string RowText(GameObject* row, const char* child) {
        engine::Transform* found = row ? row->transform().FindInChildren(child) : nullptr;
        return found ? found->gameObject().GetComponent<engine::Text>()->text : "<none>";
    }
    std::vector<PlayerRow> PlayerRows(LobbyGame& game) {
        std::vector<PlayerRow> rows;
        GameObject* list = game.Find("PlayerListDisplay");
        if (!list) return rows;
        for (engine::Transform* child : list->transform().children()) {
            GameObject& row = child->gameObject();
            if (row.destroyRequested()) continue;
            PlayerRow seen;
            seen.name = row.GetComponentInChildren<engine::Text>()->text;
            seen.state = RowText(&row, "isReadyText");
            seen.kickShown =
                row.transform().FindInChildren("KickButton")->gameObject().activeSelf();
            rows.push_back(seen);
        }
        return rows;
    }
    // Alice creates "Alpha" and Bob joins it from his list.
    void MeetInAlpha() {
        EnterLobby({alice.get(), bob.get()});
        CreateRoom(*alice, "Alpha");
        ASSERT_TRUE(RunUntil([&] { return RoomRowOf(*bob, "Alpha") != nullptr; }, Both()));
        ASSERT_TRUE(bob->Click(ConnectButtonOf(*bob, "Alpha"), "Alpha's connect button"));
        ASSERT_TRUE(RunUntil([&] { return OnRoomFace(*bob); }, Both()));
        ASSERT_TRUE(
            RunUntil([&] { return PlayerRows(*alice).size() == 2 && PlayerRows(*bob).size() == 2; },
                     Both()));
    }
    lobbytest::Games Both() { return {alice.get(), bob.get()}; }
    bool RaceUsable(LobbyGame& game) {
        GameObject* race = game.Find("raceButton");
        return race && race->GetComponent<engine::Button>()->interactable;
    }

    lobbytest::TestServer server;
    std::unique_ptr<LobbyGame> alice, bob;
};

}  // namespace

TEST_F(LobbyGameTest, TwoGamesMeetInARoomOneCreatesAndTheOtherJoinsFromItsList) {
    EnterLobby({alice.get(), bob.get()});
    EXPECT_EQ(alice->log.Count("Joined Lobby"), 1);
    EXPECT_EQ(alice->log.Count("Joined Lobby success"), 1);
    EXPECT_EQ(alice->log.Count("Alice"), 1);  // the nickname the service reports
    // Nothing on offer yet: the list says so.
    EXPECT_TRUE(bob->Find("EmptyListHint")->GetComponent<engine::Text>()->enabled());

    CreateRoom(*alice, "Alpha");
    EXPECT_EQ(alice->log.Count("Create room successfully"), 1);
    EXPECT_EQ(alice->log.Count("Room Joined Successfully"), 1);
    EXPECT_EQ(alice->TextAt("createdRoomName"), "Alpha");
    // A room of one: the master's own row reads READY, no kick on it, the race can start.
    const std::vector<PlayerRow> alone{{"Alice", "READY", false}};
    RunUntil([&] { return PlayerRows(*alice) == alone; }, Both());
    EXPECT_EQ(PlayerRows(*alice), alone);
    EXPECT_TRUE(RaceUsable(*alice));
    EXPECT_FALSE(alice->Active("readyButton"));

    // Bob's list shows the room with its map as Alice's screen wrote it.
    ASSERT_TRUE(RunUntil(
        [&] { return RowText(RoomRowOf(*bob, "Alpha"), "MapName") == "Harbor Ring"; }, Both()));
    GameObject* row = RoomRowOf(*bob, "Alpha");
    EXPECT_EQ(RowText(row, "PlayersCount"), "1/5");
    EXPECT_EQ(RowText(row, "Status"), "WAITING");
    EXPECT_FALSE(bob->Find("EmptyListHint")->GetComponent<engine::Text>()->enabled());

    ASSERT_TRUE(bob->Click("RoomContent/Alpha/ButtonConnect"));
    EXPECT_EQ(bob->log.Count("Player Joined in the Room"), 1);
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(*bob); }, Both()));
    EXPECT_EQ(bob->TextAt("createdRoomName"), "Alpha");
    // Both see both rows, in the order the players came; only the master sees a kick button,
    // and not on its own row.
    const std::vector<PlayerRow> seenByAlice{{"Alice", "READY", false}, {"Bob", "WAIT", true}};
    const std::vector<PlayerRow> seenByBob{{"Alice", "READY", false}, {"Bob", "WAIT", false}};
    RunUntil([&] { return PlayerRows(*alice) == seenByAlice && PlayerRows(*bob) == seenByBob; },
             Both());
    EXPECT_EQ(PlayerRows(*alice), seenByAlice);
    EXPECT_EQ(PlayerRows(*bob), seenByBob);
    EXPECT_EQ(alice->TextAt("playerCountText"), "PLAYERS 2/5");
    // Rows are named after what they show, for scripts to find.
    EXPECT_EQ(alice->TextAt("PlayerListDisplay/Bob/isReadyText"), "WAIT");
    EXPECT_TRUE(bob->Active("readyButton"));
    EXPECT_FALSE(bob->Active("raceButton"));
    EXPECT_FALSE(bob->Active("trackNextButton"));
    EXPECT_TRUE(alice->Active("trackNextButton"));
}

TEST_F(LobbyGameTest, ReadinessTogglesAndTheMastersRaceButtonFollowsWithinASecond) {
    MeetInAlpha();
    EXPECT_FALSE(RaceUsable(*alice));  // Bob is waiting
    GameObject* ready = bob->Find("readyButton");
    EXPECT_EQ(ready->GetComponent<engine::Image>()->color, (engine::Color{1, 0, 0, 1}));

    ASSERT_TRUE(bob->Click("readyButton"));
    EXPECT_EQ(ready->GetComponent<engine::Image>()->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_TRUE(lobbytest::WithinGameSeconds(
        1.1, [&] { return RaceUsable(*alice) && PlayerRows(*alice)[1].state == "READY"; }, Both()));
    EXPECT_EQ(PlayerRows(*bob)[1].state, "READY");

    ASSERT_TRUE(bob->Click("readyButton"));
    EXPECT_EQ(ready->GetComponent<engine::Image>()->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(lobbytest::WithinGameSeconds(
        1.1, [&] { return !RaceUsable(*alice) && PlayerRows(*alice)[1].state == "WAIT"; }, Both()));
    // The master's row stays READY, though its own value is 0.
    EXPECT_EQ(PlayerRows(*alice)[0].state, "READY");
}

TEST_F(LobbyGameTest, TheMastersMapChoiceIsStoredAndTheOtherScreenFollowsIt) {
    MeetInAlpha();
    const GameConstants& tracks = alice->catalogue();
    const auto shows = [&](LobbyGame& game, int index) {
        const track& t = tracks.tracks[static_cast<size_t>(index)];
        return game.Find("trackImage")->GetComponent<engine::Image>()->sprite == t.image &&
               game.TextAt("TrackTypeText") == TrackModeText(t) &&
               game.TextAt("trackNameText") == t.name;
    };
    ASSERT_TRUE(alice->Click("trackNextButton"));
    EXPECT_EQ(alice->store().GetInt("trackIndex"), 1);
    EXPECT_TRUE(shows(*alice, 1));
    EXPECT_TRUE(lobbytest::WithinGameSeconds(
        1.5, [&] { return shows(*bob, 1); }, Both()));

    // Left from the first map is the last one.
    ASSERT_TRUE(alice->Click("trackPrevButton"));
    ASSERT_TRUE(alice->Click("trackPrevButton"));
    EXPECT_EQ(alice->store().GetInt("trackIndex"), 3);
    EXPECT_TRUE(shows(*alice, 3));
    EXPECT_TRUE(lobbytest::WithinGameSeconds(
        1.5, [&] { return shows(*bob, 3); }, Both()));
    const engine::net::Table& room = alice->client().CurrentRoom()->properties;
    EXPECT_EQ(room.at("l"), engine::net::Value("The Pit"));
    EXPECT_EQ(room.at("li"), engine::net::Value(int32_t{3}));
    // Right from the last is the first again.
    ASSERT_TRUE(alice->Click("trackNextButton"));
    EXPECT_EQ(alice->store().GetInt("trackIndex"), 0);
    // Bob's own stored map is untouched.
    EXPECT_EQ(bob->store().GetInt("trackIndex"), 0);
}

namespace {

std::vector<std::string> ChatLines(LobbyGame& game) {
    std::vector<std::string> lines;
    GameObject* chat = game.Find("PlayerChat");
    if (!chat) return lines;
    for (engine::Transform* child : chat->transform().children()) {
        if (child->gameObject().destroyRequested()) continue;
        lines.push_back(child->FindInChildren("PlayerMessageText")
                            ->gameObject()
                            .GetComponent<engine::Text>()
                            ->text);
    }
    return lines;
}

std::string FieldText(LobbyGame& game, const char* path) {
    return game.Find(path)->GetComponent<engine::InputField>()->text();
}

}  // namespace

TEST_F(LobbyGameTest, AChatMessageReachesBothWithTheSendersNameAndBoundsHold) {
    MeetInAlpha();
    ASSERT_TRUE(alice->Type("ChatMessage", "hello: anyone?"));
    ASSERT_TRUE(alice->Click("OnSendClick"));
    // The sender's own line shows at once; the input is empty again.
    EXPECT_EQ(ChatLines(*alice), std::vector<std::string>{"Alice: hello: anyone?"});
    EXPECT_EQ(FieldText(*alice, "ChatMessage"), "");
    ASSERT_TRUE(RunUntil([&] { return ChatLines(*bob).size() == 1; }, Both()));
    EXPECT_EQ(ChatLines(*bob), std::vector<std::string>{"Alice: hello: anyone?"});
    EXPECT_EQ(bob->TextAt("PlayerChat/Message1/PlayerMessageText"), "Alice: hello: anyone?");

    // An empty input sends nothing; spaces are a message.
    ASSERT_TRUE(bob->Click("OnSendClick"));
    ASSERT_TRUE(bob->Type("ChatMessage", "   "));
    bob->Key("return");
    ASSERT_TRUE(RunUntil([&] { return ChatLines(*alice).size() == 2; }, Both()));
    EXPECT_EQ(ChatLines(*alice).back(), "Bob:    ");
    EXPECT_EQ(ChatLines(*bob).size(), 2u);

    // Too long: nothing goes, the reason shows, and the text stays to be shortened.
    const std::string essay(201, 'x');
    ASSERT_TRUE(bob->Type("ChatMessage", essay));
    ASSERT_TRUE(bob->Click("OnSendClick"));
    EXPECT_EQ(FieldText(*bob, "ChatMessage"), essay);
    EXPECT_EQ(bob->TextAt("chatNotice"), "A message may have at most 200 characters");
    RunFor(0.5, Both());
    EXPECT_EQ(ChatLines(*alice).size(), 2u);
    EXPECT_EQ(ChatLines(*bob).size(), 2u);
    // The notice goes after a few seconds.
    RunFor(4.5, Both());
    EXPECT_EQ(bob->TextAt("chatNotice"), "");

    // The screen keeps the newest hundred lines.
    for (int i = 1; i <= 101; ++i) {
        alice->Find("ChatMessage")->GetComponent<engine::InputField>()->SetText(std::to_string(i));
        alice->Find("OnSendClick")->GetComponent<engine::Button>()->Press();
    }
    alice->Frame();
    const std::vector<std::string> lines = ChatLines(*alice);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "Alice: 2");
    EXPECT_EQ(lines.back(), "Alice: 101");
}

TEST_F(LobbyGameTest, AKickedPlayerGoesBackToTheListThroughAReconnectionWithAnEmptyChat) {
    MeetInAlpha();
    ASSERT_TRUE(bob->Type("ChatMessage", "hi"));
    ASSERT_TRUE(bob->Click("OnSendClick"));
    ASSERT_TRUE(RunUntil([&] { return ChatLines(*alice).size() == 1; }, Both()));

    // Bob's row is the second; its kick button asks first.
    GameObject* list = alice->Find("PlayerListDisplay");
    GameObject* bobsRow = &list->transform().GetChild(1)->gameObject();
    ASSERT_TRUE(alice->Click(&bobsRow->transform().FindInChildren("KickButton")->gameObject(),
                             "Bob's kick button"));
    ASSERT_TRUE(RunUntil([&] { return alice->TakesPress("ButtonOK"); }, Both()));
    EXPECT_EQ(alice->TextAt("kickText"), "Remove Bob from the room?");
    // NO closes the question and keeps Bob.
    ASSERT_TRUE(alice->Click("OnKickCancelClick"));
    RunFor(0.5, Both());
    EXPECT_FALSE(alice->Active("kickMenu"));
    EXPECT_TRUE(bob->client().IsInRoom());

    bobsRow = &list->transform().GetChild(1)->gameObject();
    ASSERT_TRUE(alice->Click(&bobsRow->transform().FindInChildren("KickButton")->gameObject(),
                             "Bob's kick button"));
    ASSERT_TRUE(RunUntil([&] { return alice->TakesPress("ButtonOK"); }, Both()));
    ASSERT_TRUE(alice->Click("ButtonOK"));
    ASSERT_TRUE(RunUntil([&] { return OnListFace(*bob); }, Both()));
    EXPECT_EQ(bob->log.Count("Disconnected from room"), 1);
    EXPECT_EQ(bob->log.Count("Disconnected from server"), 1);
    EXPECT_EQ(bob->log.Count("Joined Lobby"), 2);
    EXPECT_TRUE(ChatLines(*bob).empty());
    // Alice's question is gone and Bob's row with it.
    EXPECT_FALSE(alice->Active("kickMenu"));
    EXPECT_TRUE(lobbytest::WithinGameSeconds(
        1.5,
        [&] {
            return PlayerRows(*alice) == std::vector<PlayerRow>{{"Alice", "READY", false}};
        },
        Both()));
    // Back in the lobby, Bob sees the room again with its one player.
    ASSERT_TRUE(RunUntil([&] { return RowText(RoomRowOf(*bob, "Alpha"), "PlayersCount") == "1/5"; },
                         Both()));
}

TEST_F(LobbyGameTest, OnlyTheMasterCanKick) {
    MeetInAlpha();
    auto* bobsScreen = bob->Find("PlayerListDisplay")->GetComponent<PlayerListDisplay>();
    // Bob sees no kick button; should he reach the kick anyway, nothing happens.
    EXPECT_FALSE(PlayerRows(*bob)[0].kickShown);
    const engine::net::NetPlayer master = bob->client().PlayerList().front();
    bobsScreen->TryKickPlayer(master);
    RunFor(0.3, Both());
    bobsScreen->KickPLayer(master);
    RunFor(0.5, Both());
    EXPECT_TRUE(bob->Active("kickMenu"));
    EXPECT_TRUE(alice->client().IsInRoom());
    EXPECT_TRUE(alice->client().IsMasterClient());
}

TEST_F(LobbyGameTest, AFullRoomsConnectButtonCannotBePressed) {
    EnterLobby({alice.get(), bob.get()});
    CreateRoom(*alice, "Alpha");
    // Three more players fill it to four: Bob can still join.
    std::vector<std::unique_ptr<engine::net::Client>> others;
    const auto pollOthers = [&] {
        for (auto& other : others) other->Poll();
    };
    const auto addPlayer = [&](const std::string& name) {
        auto client = std::make_unique<engine::net::Client>();
        client->SetGameVersion(RoomVocabulary::kGameVersion);
        client->SetNickname(name);
        engine::net::ConnectSettings settings;
        settings.port = server.port();
        ASSERT_TRUE(client->ConnectWithSettings(settings));
        engine::net::Client* joining = client.get();
        others.push_back(std::move(client));
        ASSERT_TRUE(RunUntil(
            [&] {
                pollOthers();
                return joining->IsConnected();
            },
            Both()));
        ASSERT_TRUE(joining->JoinRoom("Alpha"));
        ASSERT_TRUE(RunUntil(
            [&] {
                pollOthers();
                return joining->IsInRoom();
            },
            Both()));
    };
    addPlayer("Carol");
    addPlayer("Dave");
    addPlayer("Erin");
    ASSERT_TRUE(RunUntil(
        [&] {
            pollOthers();
            return RowText(RoomRowOf(*bob, "Alpha"), "PlayersCount") == "4/5";
        },
        Both()));
    EXPECT_TRUE(bob->TakesPress(ConnectButtonOf(*bob, "Alpha")));

    addPlayer("Finn");
    ASSERT_TRUE(RunUntil(
        [&] {
            pollOthers();
            return RowText(RoomRowOf(*bob, "Alpha"), "PlayersCount") == "5/5";
        },
        Both()));
    GameObject* connect = ConnectButtonOf(*bob, "Alpha");
    EXPECT_FALSE(connect->GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(bob->TakesPress(connect));
    // Greyed, so the player sees why.
    EXPECT_LT(connect->GetComponent<engine::FadeGroup>()->alpha, 0.5f);
}

TEST_F(LobbyGameTest, ARefusedCreateOrJoinSaysWhyAndTheFaceStays) {
    EnterLobby({alice.get(), bob.get()});
    CreateRoom(*alice, "Alpha");

    // The name is taken: the request went, the server said no, Bob reads why.
    ASSERT_TRUE(bob->Type("roomNameInput", "Alpha"));
    ASSERT_TRUE(bob->Click("OnClick_CreateRoom"));
    EXPECT_EQ(bob->log.Count("Create room successfully"), 1);
    ASSERT_TRUE(RunUntil([&] { return bob->TextAt("refusalNotice") != ""; }, Both()));
    EXPECT_EQ(bob->TextAt("refusalNotice"), "A room with that name already exists");
    EXPECT_TRUE(OnListFace(*bob));

    // Too long a name is not sent at all; it stays in the field.
    const std::string longName(33, 'n');
    ASSERT_TRUE(bob->Type("roomNameInput", longName));
    ASSERT_TRUE(bob->Click("OnClick_CreateRoom"));
    EXPECT_EQ(bob->log.Count("Create room failed"), 1);
    EXPECT_EQ(bob->TextAt("refusalNotice"), "A room name may have at most 32 characters");
    EXPECT_EQ(FieldText(*bob, "roomNameInput"), longName);

    // A room that is gone by the time the join arrives.
    bob->Do([&] {
        bob->Find("LobbyGameNetwork")->GetComponent<LobbyFunction>()->OnClickRoom("Nowhere");
    });
    EXPECT_EQ(bob->log.Count("Player Joined in the Room"), 1);
    ASSERT_TRUE(
        RunUntil([&] { return bob->TextAt("refusalNotice") == "That room is gone"; }, Both()));
    EXPECT_TRUE(OnListFace(*bob));
    // The notice clears itself.
    RunFor(4.5, Both());
    EXPECT_EQ(bob->TextAt("refusalNotice"), "");
}

TEST_F(LobbyGameTest, AnEmptyNameIsPassedOnAndTheRoomScreenShowsTheNameTheServiceGave) {
    EnterLobby({alice.get()});
    ASSERT_TRUE(alice->Click("OnClick_CreateRoom"));
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(*alice); }, {alice.get()}));
    EXPECT_EQ(alice->TextAt("createdRoomName"), alice->client().CurrentRoom()->name);
    EXPECT_FALSE(alice->TextAt("createdRoomName").empty());
}

TEST_F(LobbyGameTest, TheBackButtonsOpenTheGaragesMainMenuOneKeepingTheConnection) {
    EnterLobby({bob.get()});
    // Entering the lobby stored 0; leaving stores 1.
    EXPECT_EQ(bob->store().GetInt("menuIndex"), 0);
    ASSERT_TRUE(bob->Click("RoomsHeader/OnBackClick"));
    EXPECT_EQ(bob->store().GetInt("menuIndex"), 1);
    EXPECT_EQ(bob->Scene(), "garage");
    RunFor(1.0, {bob.get()});
    EXPECT_TRUE(bob->client().IsConnected());
    // Meanwhile Alice opens a room.
    EnterLobby({alice.get()});
    CreateRoom(*alice, "While away");

    // Back in the lobby: no new connection, straight to the list, which shows the new room.
    bob->Load("multiplayer");
    ASSERT_TRUE(RunUntil([&] { return OnListFace(*bob); }, Both()));
    EXPECT_EQ(bob->log.Count("We are connected already."), 1);
    EXPECT_EQ(bob->log.Count("Disconnected from server"), 0);
    ASSERT_TRUE(RunUntil([&] { return RoomRowOf(*bob, "While away") != nullptr; }, Both()));

    // The list's own back button leaves online play first.
    ASSERT_TRUE(bob->Click("RoomsFooter/OnBackClick"));
    EXPECT_EQ(bob->store().GetInt("menuIndex"), 1);
    EXPECT_EQ(bob->Scene(), "garage");
    ASSERT_TRUE(
        RunUntil([&] { return bob->client().State() == ClientState::Disconnected; }, {bob.get()}));
    // Nothing connects again outside the lobby.
    RunFor(2.0, {bob.get()});
    EXPECT_EQ(bob->client().State(), ClientState::Disconnected);
}

TEST_F(LobbyGameTest, LeavingTheRoomPassesThroughAReconnectionAndTheOtherBecomesMaster) {
    MeetInAlpha();
    ASSERT_TRUE(alice->Click("OnBackButtonClick"));
    ASSERT_TRUE(RunUntil([&] { return OnListFace(*alice); }, Both()));
    EXPECT_EQ(alice->log.Count("Disconnected from room"), 1);
    EXPECT_EQ(alice->log.Count("Disconnected from server"), 1);
    // The lobby is joined once on the way out (the back button asks) and once more after the
    // fresh connection.
    EXPECT_EQ(alice->log.Count("Joined Lobby"), 3);
    // Bob is master now: the race button at once, the arrows and his READY row within a second.
    ASSERT_TRUE(RunUntil([&] { return bob->client().IsMasterClient(); }, Both()));
    bob->Frame();
    EXPECT_TRUE(bob->Active("raceButton"));
    EXPECT_FALSE(bob->Active("readyButton"));
    EXPECT_TRUE(lobbytest::WithinGameSeconds(
        1.5,
        [&] {
            return bob->Active("trackNextButton") &&
                   PlayerRows(*bob) == std::vector<PlayerRow>{{"Bob", "READY", false}};
        },
        Both()));
    EXPECT_TRUE(RaceUsable(*bob));
}

TEST_F(LobbyGameTest, TheMastersRaceButtonTakesEveryoneToTheMastersTrack) {
    auto carol = std::make_unique<LobbyGame>("Carol", server.port(), 3);
    MeetInAlpha();
    // Alice picks the derby bowl; Bob's own stored map is another.
    ASSERT_TRUE(alice->Click("trackNextButton"));
    ASSERT_TRUE(alice->Click("trackNextButton"));
    bob->store().SetInt("trackIndex", 1);
    ASSERT_TRUE(bob->Click("readyButton"));
    ASSERT_TRUE(RunUntil([&] { return RaceUsable(*alice); }, Both()));

    ASSERT_TRUE(alice->Click("raceButton"));
    EXPECT_EQ(alice->store().GetInt("isMultiplayer"), 1);
    ASSERT_TRUE(RunUntil([&] { return alice->Scene() == "track3" && bob->Scene() == "track3"; },
                         Both(), 30.0));
    // Both marked themselves racing; the room has raced.
    const auto racing = [&](LobbyGame& game) {
        for (const engine::net::NetPlayer& player : alice->client().PlayerList()) {
            if (player.nickname == game.client().Nickname()) {
                return player.properties.count("PLAYER_READY") &&
                       player.properties.at("PLAYER_READY") == engine::net::Value(int32_t{2});
            }
        }
        return false;
    };
    ASSERT_TRUE(RunUntil([&] { return racing(*alice) && racing(*bob); }, Both()));
    EXPECT_EQ(alice->client().CurrentRoom()->properties.at("s"), engine::net::Value(true));

    // A newcomer's list shows the room racing, and it can still be joined.
    EnterLobby({carol.get()});
    lobbytest::Games all{alice.get(), bob.get(), carol.get()};
    ASSERT_TRUE(
        RunUntil([&] { return RowText(RoomRowOf(*carol, "Alpha"), "Status") == "IN RACE"; }, all));
    EXPECT_EQ(RowText(RoomRowOf(*carol, "Alpha"), "PlayersCount"), "2/5");
    ASSERT_TRUE(carol->Click(ConnectButtonOf(*carol, "Alpha"), "Alpha's connect button"));
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(*carol); }, all));
    // The racers' rows read RACE; the master cannot start another race meanwhile.
    ASSERT_TRUE(RunUntil(
        [&] {
            const std::vector<PlayerRow> rows = PlayerRows(*carol);
            return rows.size() == 3 && rows[0].state == "RACE" && rows[1].state == "RACE";
        },
        all));
}

TEST_F(LobbyGameTest, AStoppedServerIsRetriedWithAWaitTheStatusLineTellsOf) {
    EnterLobby({alice.get()});
    server.Stop();
    // Told the server stopped, the lobby tries again at once; that attempt finds nobody and
    // the next waits half a second.
    ASSERT_TRUE(RunUntil(
        [&] { return alice->TextAt("statusLine") == "Server not reachable, retrying in 1 s"; },
        {alice.get()}, 20.0));
    EXPECT_GE(alice->log.Count("Disconnected from server"), 2);
    EXPECT_TRUE(OnListFaceShown(*alice));

    server.Restart();
    ASSERT_TRUE(RunUntil(
        [&] { return alice->client().IsInLobby() && alice->TextAt("statusLine") == "Connected"; },
        {alice.get()}, 30.0));
}

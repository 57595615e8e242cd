// One game's room screen, played through its buttons and keys: the car it races in, by
// picture and on the stage, what it shows without a car, coming back to the lobby while still
// in the room, and the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "game/foundation/GameConstants.h"
#include "game/lobby/PlayerListDisplay.h"
#include "game/vehicle/CarControl.h"
#include "tests/game/lobby/LobbyTestSupport.h"

using engine::GameObject;
using lobbytest::LobbyGame;
using lobbytest::RunFor;
using lobbytest::RunUntil;

namespace {

class RoomScreenTest : public ::testing::Test {
  protected:
    RoomScreenTest() : game("Alice", server.port()) {}

    void EnterLobby() {
        game.Load("multiplayer");
        ASSERT_TRUE(RunUntil(
            [&] { return game.client().IsInLobby() && game.TakesPress("OnClick_CreateRoom"); },
            {&game}));
    }
    void CreateRoom(const std::string& name) {
        EnterLobby();
        ASSERT_TRUE(game.Type("roomNameInput", name));
        ASSERT_TRUE(game.Click("OnClick_CreateRoom"));
        ASSERT_TRUE(RunUntil([&] { return OnRoomFace(); }, {&game}));
    }
    bool OnRoomFace() {
        return game.client().IsInRoom() && game.TakesPress("OnBackButtonClick") &&
               !game.Active("rooms");
    }
    std::string CarPicture() {
        return game.Find("carImage")->GetComponent<engine::Image>()->sprite;
    }
    std::string PictureOf(int car) {
        return game.catalogue().vehicles[static_cast<size_t>(car)].image;
    }
    PlayerListDisplay& Screen() {
        return *game.Find("PlayerListDisplay")->GetComponent<PlayerListDisplay>();
    }

    lobbytest::TestServer server;
    LobbyGame game;
};

}  // namespace

TEST_F(RoomScreenTest, TheCarArrowsStepThroughOwnedCarsOnlyAndStoreTheChoice) {
    game.Own({0, 2, 3});
    game.store().SetInt("carIndex", 2);
    CreateRoom("Cars");
    EXPECT_EQ(CarPicture(), PictureOf(2));
    EXPECT_EQ(game.TextAt("carNameText"), "Vandal");
    const struct {
        const char* arrow;
        int car;
    } steps[] = {{"OnRoomChangeCarClick(1)", 3},
                 {"OnRoomChangeCarClick(1)", 0},
                 {"OnRoomChangeCarClick(-1)", 3},
                 {"OnRoomChangeCarClick(-1)", 2},
                 {"OnRoomChangeCarClick(-1)", 0}};
    for (const auto& step : steps) {
        ASSERT_TRUE(game.Click(step.arrow));
        EXPECT_EQ(game.store().GetInt("carIndex"), step.car) << step.arrow;
        EXPECT_EQ(CarPicture(), PictureOf(step.car));
    }
}

TEST_F(RoomScreenTest, TheStageShowsTheRealCarAndItsArrowsSkipCarsNotOwned) {
    game.Own({0, 2});
    game.store().SetInt("carIndex", 2);
    CreateRoom("Stage");
    PlayerListDisplay& screen = Screen();
    ASSERT_TRUE(game.Click("OnSelectCarClick"));
    ASSERT_TRUE(RunUntil(
        [&] { return game.TakesPress("OnSelectCarOKClick") && !game.Active("createdRoom"); },
        {&game}));
    EXPECT_TRUE(game.Active("garage"));
    EXPECT_FALSE(game.Active("createdRoom"));  // hidden once faded, the client still in the room
    EXPECT_TRUE(game.client().IsInRoom());

    // The chosen car stands on the stage, built from its stored parts.
    ASSERT_TRUE(screen.currentVehicle);
    EXPECT_EQ(screen.currentVehicle->GetComponent<CarControl>()->carName, "car3");
    const engine::Vector3 spawn = game.Find("spawnPoint")->transform().position();
    EXPECT_LT(glm::distance(screen.currentVehicle->transform().position(), spawn), 1.0f);

    // Car 2 is not owned: the arrow goes from 3 to 1 and round again.
    ASSERT_TRUE(game.Click("OnChangeCarClick(-1)"));
    ASSERT_TRUE(screen.currentVehicle);
    EXPECT_EQ(screen.currentVehicle->GetComponent<CarControl>()->carName, "car1");
    ASSERT_TRUE(game.Click("OnChangeCarClick(-1)"));
    EXPECT_EQ(screen.currentVehicle->GetComponent<CarControl>()->carName, "car3");
    ASSERT_TRUE(game.Click("OnChangeCarClick(1)"));
    GameObject* shown = screen.currentVehicle.get();
    EXPECT_EQ(shown->GetComponent<CarControl>()->carName, "car1");

    // OK keeps the choice and brings the room back, with the car off the stage.
    ASSERT_TRUE(game.Click("OnSelectCarOKClick"));
    EXPECT_EQ(game.store().GetInt("carIndex"), 0);
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(); }, {&game}));
    EXPECT_FALSE(game.Active("garage"));
    EXPECT_FALSE(screen.currentVehicle);
    EXPECT_EQ(CarPicture(), PictureOf(0));
    // Coming back set the screen up again.
    EXPECT_GE(game.log.Count("GetPlayersStarted"), 2);
}

TEST_F(RoomScreenTest, WithoutACarTheScreenSaysSoAndNeitherArrowNorRaceButtonWorks) {
    game.Own({});
    CreateRoom("Empty garage");
    EXPECT_TRUE(game.Active("noCarNote"));
    EXPECT_EQ(game.TextAt("noCarNote"), "BUY A CAR IN THE GARAGE FIRST");
    RunFor(1.2, {&game});
    // The master alone would be ready; without a car it cannot start.
    EXPECT_FALSE(game.Find("raceButton")->GetComponent<engine::Button>()->interactable);
    // The arrows stop at once instead of searching for ever.
    Screen().OnRoomChangeCarClick(1);
    Screen().OnChangeCarClick(-1);
    EXPECT_FALSE(Screen().currentVehicle);
    EXPECT_EQ(game.store().GetInt("carIndex"), 0);
}

TEST_F(RoomScreenTest, ANonMasterWithoutACarCannotMarkItselfReady) {
    LobbyGame host("Host", server.port(), 7);
    host.Own({0});
    host.Load("multiplayer");
    ASSERT_TRUE(RunUntil([&] { return host.client().IsInLobby(); }, {&host}));
    ASSERT_TRUE(host.Type("roomNameInput", "Host's"));
    ASSERT_TRUE(host.Click("OnClick_CreateRoom"));
    ASSERT_TRUE(RunUntil([&] { return host.client().IsInRoom(); }, {&host}));

    game.Own({});
    EnterLobby();
    game.Do([&] { game.client().JoinRoom("Host's"); });
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(); }, {&game, &host}));
    EXPECT_TRUE(game.Active("readyButton"));
    EXPECT_FALSE(game.TakesPress("readyButton"));
}

TEST_F(RoomScreenTest, ComingBackWhileStillInTheRoomShowsTheRoomAtOnceWithoutANewConnection) {
    game.Own({0});
    CreateRoom("Return");
    ASSERT_TRUE(game.Type("ChatMessage", "before"));
    ASSERT_TRUE(game.Click("OnSendClick"));
    // As if back from a race: the scene is loaded afresh while the room goes on.
    game.store().SetInt("menuIndex", 2);
    game.Load("multiplayer");
    EXPECT_EQ(game.store().GetInt("menuIndex"), 0);
    game.Frame();
    EXPECT_EQ(game.log.Count("We are connected already."), 1);
    EXPECT_TRUE(game.Active("createdRoom"));
    EXPECT_FALSE(game.Active("rooms"));
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(); }, {&game}));
    EXPECT_EQ(game.log.Count("Joined Lobby"), 1);
    EXPECT_EQ(game.Find("PlayerChat")->transform().childCount(), 0);
    // The new screen wrote the player waiting again.
    ASSERT_TRUE(RunUntil(
        [&] {
            const engine::net::NetPlayer* me = game.client().LocalPlayer();
            return me && me->properties.count("PLAYER_READY") &&
                   me->properties.at("PLAYER_READY") == engine::net::Value(int32_t{0});
        },
        {&game}));
}

TEST_F(RoomScreenTest, EnterCreatesAndSendsAndEscapeGoesBackOnTheFaceOnTop) {
    game.Own({0});
    EnterLobby();
    ASSERT_TRUE(game.Type("roomNameInput", "Keys"));
    game.Key("return");
    ASSERT_TRUE(RunUntil([&] { return OnRoomFace(); }, {&game}));
    EXPECT_EQ(game.TextAt("createdRoomName"), "Keys");

    // Typed and sent with Enter.
    game.Find("ChatMessage")->GetComponent<engine::InputField>()->Focus();
    game.engine().Get<engine::Input>()->QueueText("gg");
    game.Frame();
    game.Key("return");
    GameObject* chat = game.Find("PlayerChat");
    ASSERT_EQ(chat->transform().childCount(), 1);
    EXPECT_EQ(game.TextAt("PlayerChat/PlayerMessageText"), "Alice: gg");

    // Escape on the kick question closes only the question.
    const engine::net::NetPlayer me = *game.client().LocalPlayer();
    Screen().TryKickPlayer(me);
    ASSERT_TRUE(RunUntil([&] { return game.TakesPress("ButtonOK"); }, {&game}));
    game.Key("escape");
    RunFor(0.3, {&game});
    EXPECT_FALSE(game.Active("kickMenu"));
    EXPECT_TRUE(game.client().IsInRoom());

    // Escape on the room leaves it; on the list it goes back to the garage.
    game.Key("escape");
    ASSERT_TRUE(
        RunUntil([&] { return game.client().IsInLobby() && game.TakesPress("OnClick_CreateRoom"); },
                 {&game}));
    game.Key("escape");
    EXPECT_EQ(game.Scene(), "garage");
    EXPECT_EQ(game.store().GetInt("menuIndex"), 1);
}

TEST_F(RoomScreenTest, CreatingBeforeTheConnectionIsUpSaysSo) {
    game.Own({0});
    server.Stop();
    game.Load("multiplayer");
    ASSERT_TRUE(RunUntil([&] { return game.TakesPress("OnClick_CreateRoom"); }, {&game}));
    ASSERT_FALSE(game.client().IsConnected());
    ASSERT_TRUE(game.Click("OnClick_CreateRoom"));
    EXPECT_EQ(game.log.Count("Create room failed"), 1);
    EXPECT_EQ(game.TextAt("refusalNotice"), "Not connected to the server yet");
}

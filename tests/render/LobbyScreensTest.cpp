// The online lobby drawn through the offscreen driver: the room list with a room on offer, the
// room screen with two players, and the car stage. Another player is a bare client of the
// same server. Set RUSTWING_SCREENSHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/Client.h"
#include "engine/net/EmbeddedServer.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "game/lobby/LobbyFunction.h"
#include "game/lobby/PlayerListDisplay.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/OnlineSession.h"
#include "tests/render/GameScreenFixture.h"

namespace {

using namespace engine;
using engine::net::Value;
using gamescreens::Alpha;
using gamescreens::IsAccent;
using gamescreens::IsBright;

bool Near(Color c, Color target, float tolerance = 0.12f) {
    return std::abs(c.r - target.r) < tolerance && std::abs(c.g - target.g) < tolerance &&
           std::abs(c.b - target.b) < tolerance;
}
bool IsStatusGreen(Color c) {
    return Near(c, Color::FromHex(0x5FD17A));
}
bool IsMarkGreen(Color c) {
    return c.g > 0.85f && c.r < 0.2f && c.b < 0.2f;
}
bool IsMarkRed(Color c) {
    return c.r > 0.85f && c.g < 0.2f && c.b < 0.2f;
}
bool IsBackground(Color c) {
    return Near(c, Color::FromHex(0x0B0E12), 0.03f);
}

class LobbyScreensTest : public gamescreens::GameScreenTest {
  protected:
    LobbyScreensTest() {
        // Small, and still every word readable.
        windowWidth = 960;
        windowHeight = 540;
    }
    void SetUp() override {
        GameScreenTest::SetUp();
        // The boot scene hands over to the garage a few frames in, through a load of its own
        // that outlives it: a lobby loaded before that would be replaced by the garage.
        ASSERT_TRUE(Until([&] {
            return engine->scenes().activeScene().name() == "garage" && !engine->scenes().loading();
        }));
        net::ServerSettings settings;
        settings.port = 0;
        std::string error;
        server = net::EmbeddedServer::Start(settings, error);
        ASSERT_TRUE(server) << error;
        net::ServerChoice choice;
        choice.port = server->Port();
        choice.embeddedDefault = false;
        session = &engine->AddSystem<OnlineSession>(*engine, choice);
        store->SetString("playerName", "Alice");
        services.catalogue.vehicles[0].isOpen = true;

        // Bob is already there, in a room of his own on the derby bowl.
        bob.SetGameVersion(RoomVocabulary::kGameVersion);
        bob.SetNickname("Bob");
        net::ConnectSettings connect;
        connect.port = server->Port();
        ASSERT_TRUE(bob.ConnectWithSettings(connect));
        ASSERT_TRUE(Until([&] { return bob.IsConnected(); }));
        ASSERT_TRUE(bob.CreateRoom("Bob's derby night", RoomVocabulary::NewRoomOptions()));
        ASSERT_TRUE(Until([&] { return bob.IsInRoom(); }));
        bob.SetRoomProperties({{"l", Value("Scrapyard Bowl")}});
        bob.SetLocalPlayerProperties({{"PLAYER_READY", Value(int32_t{0})}});
        bob.AddRemoteCallHandler("ChatMessage",
                                 [](const net::List&, const net::RemoteCallInfo&) {});
        bob.AddRemoteCallHandler("StartRace", [](const net::List&, const net::RemoteCallInfo&) {});

        engine->scenes().LoadScene("multiplayer");
    }
    void TearDown() override {
        bob.Disconnect();
        GameScreenTest::TearDown();
        server.reset();
    }
    // Frames of the game, with Bob's client answering between them, until done holds; false
    // after limitSeconds of real time.
    bool Until(const std::function<bool()>& done, double limitSeconds = 30.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            bob.Poll();
            Step();
        }
        return true;
    }
    GameObject* RowOf(const char* content, int index) {
        GameObject* list = engine->Find(content);
        if (!list || list->transform().childCount() <= index) return nullptr;
        return &list->transform().GetChild(index)->gameObject();
    }
    Rect RectBelow(GameObject* root, const char* name) {
        Transform* found = root ? root->transform().FindInChildren(name) : nullptr;
        EXPECT_TRUE(found) << name;
        return found ? found->gameObject().GetComponent<RectTransform>()->CanvasRect() : Rect{};
    }
    // How many framebuffer pixels a canvas rect covers.
    int PixelArea(Rect rect) const {
        const Vector2 drawable = window->drawableSize();
        const float scale =
            FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y)).scale;
        return static_cast<int>(rect.width * rect.height * scale * scale);
    }

    std::unique_ptr<net::EmbeddedServer> server;
    OnlineSession* session = nullptr;
    net::Client bob;
};

TEST_F(LobbyScreensTest, TheRoomListShowsTheRoomOnOfferAndSaysTheConnectionIsUp) {
    ASSERT_TRUE(Until([&] {
        return RowOf("RoomContent", 0) && Alpha(engine->Find("rooms")) == 1.0f &&
               engine->Find("statusLine")->GetComponent<Text>()->text == "Connected";
    }));
    Frames(2);
    const FrameCapture frame = Capture();
    KeepScreenshot("lobby-rooms");

    EXPECT_GT(Count(frame, RectOf("statusLine"), IsStatusGreen), 150);
    GameObject* row = RowOf("RoomContent", 0);
    EXPECT_GT(Count(frame, RectBelow(row, "RoomName"), IsBright), 300);
    EXPECT_GT(Count(frame, RectBelow(row, "PlayersCount"), IsBright), 60);
    const Rect join = RectBelow(row, "ButtonConnect");
    EXPECT_GT(Count(frame, join, IsAccent), PixelArea(join) / 2);
    EXPECT_GT(Count(frame, RectOf("OnClick_CreateRoom"), IsAccent),
              PixelArea(RectOf("OnClick_CreateRoom")) / 2);
    // With a room listed, the empty-list words are not drawn over it.
    EXPECT_FALSE(engine->Find("EmptyListHint")->GetComponent<Text>()->enabled());
}

TEST_F(LobbyScreensTest, TheRoomScreenShowsBothPlayersTheirMarksTheMapTheCarAndTheChat) {
    ASSERT_TRUE(Until([&] { return RowOf("RoomContent", 0) != nullptr; }));
    engine->Find("LobbyGameNetwork")
        ->GetComponent<LobbyFunction>()
        ->OnClickRoom("Bob's derby night");
    ASSERT_TRUE(Until([&] {
        return session->client().IsInRoom() && Alpha(engine->Find("createdRoom")) == 1.0f;
    }));
    bob.SetLocalPlayerProperties({{"PLAYER_READY", Value(int32_t{1})}});
    // The master steps the map to the derby bowl: Alice's screen follows.
    bob.SetRoomProperties({{"l", Value("Scrapyard Bowl")}});
    bob.SetRoomProperties({{"li", Value(int32_t{2})}});
    bob.RemoteCall("ChatMessage", net::CallTarget::All,
                   {Value("Bob: good luck, you will need it")});
    ASSERT_TRUE(Until([&] {
        GameObject* second = RowOf("PlayerListDisplay", 1);
        GameObject* chat = RowOf("PlayerChat", 0);
        return second && chat &&
               second->transform()
                       .FindInChildren("isReadyText")
                       ->gameObject()
                       .GetComponent<Text>()
                       ->text == "WAIT" &&
               engine->Find("TrackTypeText")->GetComponent<Text>()->text == "DERBY";
    }));
    Frames(4);
    const FrameCapture frame = Capture();
    KeepScreenshot("lobby-room");

    // Bob is the master: his row reads READY in green; Alice waits, in red, with a red button.
    GameObject* master = RowOf("PlayerListDisplay", 0);
    GameObject* waiting = RowOf("PlayerListDisplay", 1);
    EXPECT_GT(Count(frame, RectBelow(master, "PlayerName"), IsBright), 150);
    EXPECT_GT(Count(frame, RectBelow(master, "isReadyText"), IsMarkGreen), 100);
    EXPECT_GT(Count(frame, RectBelow(master, "isReady"), IsMarkGreen), 60);
    EXPECT_GT(Count(frame, RectBelow(waiting, "isReadyText"), IsMarkRed), 60);
    EXPECT_GT(Count(frame, RectOf("readyButton"), IsMarkRed), PixelArea(RectOf("readyButton")) / 2);
    // Only the master kicks.
    EXPECT_FALSE(master->transform().FindInChildren("KickButton")->gameObject().activeSelf());

    // The master's map with its name and mode, the car picture, the chat line.
    const Rect map = RectOf("trackImage");
    EXPECT_GT(Count(frame, map, [](Color c) { return c.r > c.b + 0.1f; }), PixelArea(map) / 4);
    EXPECT_GT(Count(frame, RectOf("TrackTypeText"), IsAccent), 60);
    EXPECT_EQ(engine->Find("TrackTypeText")->GetComponent<Text>()->text, "DERBY");
    const Rect car = RectOf("carImage");
    EXPECT_GT(Count(frame, car, [](Color c) { return !IsBackground(c); }), PixelArea(car) / 10);
    EXPECT_GT(Count(frame, RectBelow(RowOf("PlayerChat", 0), "PlayerMessageText"), IsBright), 300);
}

// Alice's own room, Bob in it: the master's screen has the map arrows, a kick button on Bob's
// row, and the question that comes before a kick, drawn over everything.
TEST_F(LobbyScreensTest, TheMasterSeesTheArrowsAKickButtonAndTheKickQuestion) {
    ASSERT_TRUE(
        Until([&] { return RowOf("RoomContent", 0) != nullptr && session->client().IsInLobby(); }));
    bob.LeaveRoom();
    engine->Find("roomNameInput")->GetComponent<InputField>()->SetText("Alice's ring");
    engine->Find("OnClick_CreateRoom")->GetComponent<Button>()->Press();
    ASSERT_TRUE(Until([&] {
        return session->client().IsInRoom() && Alpha(engine->Find("createdRoom")) == 1.0f;
    }));
    ASSERT_TRUE(Until([&] { return bob.State() == net::ClientState::ConnectedToMaster; }));
    ASSERT_TRUE(bob.JoinRoom("Alice's ring"));
    ASSERT_TRUE(Until([&] { return RowOf("PlayerListDisplay", 1) != nullptr; }));
    GameObject* bobsRow = RowOf("PlayerListDisplay", 1);
    GameObject* kick = &bobsRow->transform().FindInChildren("KickButton")->gameObject();
    ASSERT_TRUE(kick->activeSelf());
    Frames(2);
    const FrameCapture room = Capture();
    KeepScreenshot("lobby-master");
    EXPECT_GT(Count(room, RectBelow(bobsRow, "KickButton"), IsBright), 100);
    EXPECT_GT(Count(room, RectOf("trackNextButton"), IsBright), 30);
    kick->GetComponent<Button>()->Press();
    ASSERT_TRUE(Until([&] { return Alpha(engine->Find("kickMenu")) == 1.0f; }));
    const FrameCapture frame = Capture();
    KeepScreenshot("lobby-kick");
    EXPECT_GT(Count(frame, RectOf("ButtonOK"), IsAccent), PixelArea(RectOf("ButtonOK")) / 2);
    EXPECT_GT(Count(frame, RectOf("kickText"), IsBright), 300);
    EXPECT_EQ(engine->Find("kickText")->GetComponent<Text>()->text, "Remove Bob from the room?");
    // Behind the question the room screen is dimmed far enough that its words do not compete.
    EXPECT_EQ(Count(frame, RectOf("createdRoomName"), IsBright), 0);
}

TEST_F(LobbyScreensTest, TheStageShowsTheChosenCarModel) {
    ASSERT_TRUE(Until([&] { return RowOf("RoomContent", 0) != nullptr; }));
    engine->Find("LobbyGameNetwork")
        ->GetComponent<LobbyFunction>()
        ->OnClickRoom("Bob's derby night");
    ASSERT_TRUE(Until([&] {
        return session->client().IsInRoom() && Alpha(engine->Find("createdRoom")) == 1.0f;
    }));
    engine->Find("OnSelectCarClick")->GetComponent<Button>()->Press();
    ASSERT_TRUE(Until([&] {
        return engine->Find("createdRoom") == nullptr &&
               Alpha(engine->Find("selectCarMenu")) == 1.0f;
    }));
    Frames(30);  // the car settles on the turntable
    const FrameCapture frame = Capture();
    KeepScreenshot("lobby-stage");
    // The middle of the screen is the car in its workshop, not the empty background.
    const Rect middle{660, 240, 600, 500};
    EXPECT_LT(Count(frame, middle, IsBackground), PixelArea(middle) / 20);
    EXPECT_GT(Count(frame, RectOf("OnSelectCarOKClick"), IsAccent),
              PixelArea(RectOf("OnSelectCarOKClick")) / 2);
}

}  // namespace

/*
 * Drives the garage through its camera glide, panel fades, track picture and scene start, one
 * frame at a time. The first frame runs in the fixture, so the start of the garage is over before
 * a test adds the objects it needs. Fades and picture changes are routines on the garage
 * component, which is why StopAll halts them where they stand and why the tests can count them.
 * Actions that should happen inside a frame, as a click would, go through a small helper
 * component.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/controls/OrbitCamera.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Runs an action in the update phase of the next frame, as a click handler would be run.
struct InFrame : Component {
    std::function<void()> action;
    void Update() override {
        // The action is taken out before it is called, so it runs once and may itself set the next
        // one.
        if (action) std::exchange(action, nullptr)();
    }
};

// A garage with only the pieces one test needs; its start has run on an empty store.
struct GarageHubTest : ::testing::Test {
    testsupport::TempDir dir{"rustwing-hub"};
    PreferenceStore store{dir.path() / "prefs.sqlite3"};
    Engine engine;
    GameConstants constants;
    garageScript* garage = nullptr;
    InFrame* inFrame = nullptr;

    void SetUp() override {
        engine.Provide<PreferenceStore>(&store);
        garage = engine.CreateObject("MainObject")->AddComponent<garageScript>();
        // Must be set before the first frame below, in which the garage starts.
        garage->constants = &constants;
        inFrame = engine.CreateObject("InFrame")->AddComponent<InFrame>();
        engine.Frame(kFrame);
    }
    GameObject* Panel(const char* name, float alpha) {
        GameObject* panel = CreatePanel(engine, nullptr, name, {}, Color{});
        // Sets the opacity alone; the flags of the group keep their defaults until a fade changes
        // them.
        panel->GetComponent<FadeGroup>()->alpha = alpha;
        return panel;
    }
    float Alpha(GameObject* panel) { return panel->GetComponent<FadeGroup>()->alpha; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
};

}  // namespace

TEST_F(GarageHubTest, TheCameraGlidesAShareOfTheWayEachFrameWhenNotOrbiting) {
    garage->mainCamera = engine.CreateObject("MainCamera");
    auto* orbit = garage->mainCamera->AddComponent<OrbitCamera>();
    garage->currentTarget = engine.CreateObject("Pivot");
    garage->currentTarget->transform().SetPosition({10.0f, 0.0f, 0.0f});
    garage->isOrbit = false;
    engine.Frame(kFrame);
    EXPECT_FALSE(orbit->enabled());
    // 3 per second at 60 frames: 5 % of the way.
    EXPECT_NEAR(garage->mainCamera->transform().position().x, 0.5f, 1e-4f);
    engine.Frame(kFrame);
    // The second frame covers 5 % of the 9.5 that remain, which is 0.475, and brings the camera to
    // 0.975.
    EXPECT_NEAR(garage->mainCamera->transform().position().x, 0.5f + 9.5f * 0.05f, 1e-4f);

    garage->isOrbit = true;
    const Vector3 before = garage->mainCamera->transform().position();
    garage->currentTarget->transform().SetPosition({-20.0f, 0.0f, 0.0f});
    engine.Frame(kFrame);
    EXPECT_TRUE(orbit->enabled());
    // The orbit has the camera now; the pivot no longer pulls it.
    EXPECT_GT(garage->mainCamera->transform().position().x, before.x - 1.0f);
}

TEST_F(GarageHubTest, TheGlideTurnsTowardThePivotsRotation) {
    garage->mainCamera = engine.CreateObject("MainCamera");
    garage->currentTarget = engine.CreateObject("Pivot");
    const Quaternion turned = glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0));
    garage->currentTarget->transform().SetRotation(turned);
    garage->isOrbit = false;
    // 240 frames are 4 s. With 5 % of the rest covered in each frame, 0.95 to the power of 240
    // leaves almost nothing.
    Frames(240);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    const float closeness = std::abs(glm::dot(garage->mainCamera->transform().rotation(), turned));
    EXPECT_NEAR(closeness, 1.0f, 1e-3f);
}

TEST_F(GarageHubTest, CloseAllMenusHidesTheTuningPanelsTheSceneHas) {
    garage->engineTuning = Panel("engineTuning", 1.0f);
    garage->bodyTuning = Panel("bodyTuning", 0.4f);
    garage->garageMenu = Panel("garageMenu", 1.0f);
    garage->CloseAllMenus();  // brakes, control and parts panels are not in this scene
    // Enough for a full fade, which takes ten steps of 0.1 and a last check.
    Frames(12);
    EXPECT_EQ(Alpha(garage->engineTuning), 0.0f);
    EXPECT_EQ(Alpha(garage->bodyTuning), 0.0f);
    EXPECT_EQ(Alpha(garage->garageMenu), 0.0f);
}

TEST_F(GarageHubTest, TheLatestFadeOfAPanelWins) {
    GameObject* menu = Panel("mainMenu", 1.0f);
    garage->MoveMenu(menu, false);
    Frames(4);
    // The fade out is still under way. MoveMenu has to stop it, or the two would cancel each other
    // out and the panel would hang in between.
    garage->MoveMenu(menu, true);
    Frames(12);
    EXPECT_EQ(Alpha(menu), 1.0f);
    EXPECT_TRUE(menu->GetComponent<FadeGroup>()->interactable);
}

TEST_F(GarageHubTest, StopAllKeepsPanelsWhereTheyStand) {
    GameObject* menu = Panel("mainMenu", 0.0f);
    garage->MoveMenu(menu, true);
    Frames(3);
    garage->StopAll();
    const float stopped = Alpha(menu);
    Frames(5);
    EXPECT_EQ(Alpha(menu), stopped);
    EXPECT_GT(stopped, 0.0f);
    EXPECT_LT(stopped, 1.0f);
    // The fade sets the flags at its start, and stopping it does not take them back: a panel that
    // is half visible already accepts input.
    EXPECT_TRUE(menu->GetComponent<FadeGroup>()->interactable);
}

namespace {

struct TrackPictureTest : GarageHubTest {
    GameObject* picture = nullptr;
    Text* name = nullptr;
    Text* mode = nullptr;

    void SetUp() override {
        // The base set-up goes first because it builds the garage and runs its first frame. The
        // tracks are added afterwards, so that start sees an empty list.
        GarageHubTest::SetUp();
        const struct {
            const char* name;
            bool derby, battleRoyal;
        } tracks[] = {{"Ring", false, false},
                      {"Bowl", true, false},
                      {"Pit", true, true},
                      {"Odd", false, true}};
        for (const auto& t : tracks) {
            track record;
            record.name = t.name;
            record.image = std::string("pic") + t.name;
            record.isDerby = t.derby;
            record.isBattleRoyal = t.battleRoyal;
            constants.tracks.push_back(record);
        }
        picture = CreateImage(engine, nullptr, "TrackImage", {}, "", Color{});
        name = CreateText(engine, &picture->transform(), "TrackNameText", {}, "", 40)
                   ->GetComponent<Text>();
        mode = CreateText(engine, &picture->transform(), "TrackTypeText", {}, "", 40)
                   ->GetComponent<Text>();
    }
    float Height() { return picture->GetComponent<RectTransform>()->sizeDelta.y; }
};

}  // namespace

TEST_F(TrackPictureTest, ClosesSwapsAndOpensOverTwentyOneFrames) {
    std::vector<float> heights;
    // Started from an Update, so the start falls inside the first frame. That frame still shows
    // the full height of 600, and the shrinking begins with the next one.
    inFrame->action = [this] { garage->StartRoutine(garage->ChangeTrackImage(1)); };
    engine.Frame(kFrame);
    heights.push_back(Height());
    for (int i = 0; i < 22; ++i) {
        engine.Frame(kFrame);
        heights.push_back(Height());
        // At i = 8 the height is 60, one step before it is closed. The picture and texts change at
        // 0, where the swap cannot be seen.
        if (i == 8) {
            EXPECT_EQ(name->text, "");  // still closing: nothing swapped yet
        }
    }
    // Steps of 60: ten frames down to 0 and ten back up to 600. The last two entries show that the
    // height then stays.
    const std::vector<float> expected = {600, 540, 480, 420, 360, 300, 240, 180, 120, 60,  0,  60,
                                         120, 180, 240, 300, 360, 420, 480, 540, 600, 600, 600};
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(picture->GetComponent<RectTransform>()->sizeDelta.x, 1000.0f);
    EXPECT_EQ(picture->GetComponent<Image>()->sprite, "picBowl");
    EXPECT_EQ(name->text, "Bowl");
    EXPECT_EQ(mode->text, "DERBY");
    EXPECT_EQ(garage->runningRoutineCount(), 0);
}

TEST_F(TrackPictureTest, TheModeFollowsBothFlags) {
    // Battle royal wins over derby when both are set, and also counts without it.
    const char* expected[] = {"RACE", "DERBY", "BATTLE ROYAL", "BATTLE ROYAL"};
    for (int i = 0; i < 4; ++i) {
        garage->StartRoutine(garage->ChangeTrackImage(i));
        // Lets each change finish before the next starts, so two of them never work on the same
        // picture.
        Frames(22);
        EXPECT_EQ(mode->text, expected[i]) << i;
    }
}

TEST_F(TrackPictureTest, APictureCutShortIsOpenedAgainWhenTheTrackPanelOpens) {
    garage->trackIndex = 2;
    garage->StartRoutine(garage->ChangeTrackImage(2));
    Frames(4);
    garage->StopAll();  // a quick tap on single player while the garage starts
    // Makes sure the stop really caught the picture partly closed, or the reopening below would
    // prove nothing.
    ASSERT_LT(Height(), 600.0f);
    garage->raceType = 0;
    garage->OnRaceClick();
    Frames(25);
    EXPECT_EQ(Height(), 600.0f);
    EXPECT_EQ(name->text, "Pit");
}

TEST_F(TrackPictureTest, ArrowsWithNoOtherOpenTrackChangeNothing) {
    // With no open track to move to, the arrows must neither change the index nor loop on in
    // search of one, and no picture routine may start.
    for (track& t : constants.tracks) t.isOpen = false;
    garage->trackIndex = 1;
    garage->OnSelectTrackChangeClick(1);
    garage->OnSelectTrackChangeClick(-1);
    EXPECT_EQ(garage->trackIndex, 1);
    EXPECT_EQ(garage->runningRoutineCount(), 0);
}

TEST_F(GarageHubTest, ASecondStartWhileATrackLoadsLoadsNothingMore) {
    int builds = 0;
    engine.scenes().Register("track1", [&builds](SceneBuild& build) {
        ++builds;
        // Thirty steps stretch the build over several frames, so that a load is under way when the
        // second tap comes.
        for (int i = 0; i < 30; ++i) build.Then([] {});
    });
    garage->trackIndex = 0;
    inFrame->action = [this] { garage->OnSelectTrackNextClick(); };
    Frames(10);
    // The second tap comes ten frames after the first. Builds staying at 1 shows that it did not
    // start the scene over.
    inFrame->action = [this] { garage->OnSelectTrackNextClick(); };
    Frames(60);
    // Track index 0 leads to the scene "track1": scene names count from one.
    EXPECT_EQ(engine.scenes().activeScene().name(), "track1");
    EXPECT_EQ(builds, 1);
}

// The track choice is a part of the garage; its picture routine runs on the garage itself, so a
// stop-all of the garage stops it where it stands like every fade.
TEST_F(TrackPictureTest, APictureTheArrowsStartedStopsWithTheGarage) {
    for (track& t : constants.tracks) t.isOpen = true;
    garage->OnSelectTrackChangeClick(1);
    EXPECT_EQ(garage->trackIndex, 1);
    // The count is taken on the garage itself; a routine started on another object would not
    // appear here and StopAll would miss it.
    EXPECT_EQ(garage->runningRoutineCount(), 1);
    Frames(3);
    garage->StopAll();
    const float stopped = Height();
    // Long enough for the whole change had it kept running, so an unchanged height means that it
    // was stopped.
    Frames(25);
    EXPECT_EQ(Height(), stopped);
    EXPECT_LT(stopped, 600.0f);
    // Three frames do not close the picture, so the swap has not been reached and the name is
    // still empty.
    EXPECT_EQ(name->text, "");
}

/*
 * Plays ads through a scripted presenter and reads the player's money back to see what each
 * outcome paid. The fixture owns the preference store, the engine with its ad systems and a log
 * sink; loading a scene builds the controller, which is then looked up in the persistent scene.
 * Money starts at 100 and a paid video adds 1000, so 1100 means exactly one payment. Game time
 * moves only when the fixture runs frames. Two further tests need no engine: one covers where
 * settings are read from, the other how scene names map to numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/ads/Ads.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/UiEventSystem.h"
#include "game/ads/adsScript.h"
#include "game/ads/moneyShopScript.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SceneFlow.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The advertising controller and a money shop in a garage scene, on the real service stand-in.
struct AdsScriptTest : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the store needs the directory's
    // path, and the engine, which is handed a pointer to the store, goes before the store does.
    testsupport::TempDir dir{"rustwing-ads"};
    PreferenceStore store{dir.path() / "prefs.sqlite3"};
    Engine engine;
    Input& input = engine.AddSystem<Input>();
    UiEventSystem& events = engine.AddSystem<UiEventSystem>(engine);
    AdSystems ads = InstallAds(engine);
    MemoryLogSink log;  // listens from its construction
    adsScript* controller = nullptr;

    AdsScriptTest() {
        Log::SetStderrEnabled(false);
        engine.Provide<PreferenceStore>(&store);
        for (const char* scene : {SceneNames::garage, "track1"}) {
            // The builder runs on every load of its scene, so loading the garage twice creates a
            // second controller object.
            engine.scenes().Register(scene, [](SceneBuild& build) {
                Engine& e = build.engine();
                e.CreateObject(adsScript::kObjectName)->AddComponent<adsScript>();
                if (e.scenes().Has("garage")) {
                    GameObject* shop = e.CreateObject("MoneyShop");
                    shop->AddComponent<moneyShopScript>()->moneyShopMenu = shop;
                }
            });
        }
        store.SetInt(PrefKeys::playerMoney, 100);
    }
    // The stderr switch is global to the log, so it is turned back on for the tests that follow.
    ~AdsScriptTest() override { Log::SetStderrEnabled(true); }
    void Load(const char* scene) {
        engine.scenes().LoadScene(scene);
        Seconds(0.05);
    }
    void Seconds(double seconds) {
        // Rounds to whole frames: 0.05 seconds is 3 frames, 0.1 is 6 and 1.2 is 72.
        for (int i = 0; i < std::lround(seconds / kFrame); ++i) engine.Frame(kFrame);
    }
    adsScript* Controller() {
        // Looks in the persistent scene, because the controller has to outlive the scene that
        // created it.
        GameObject* kept = engine.scenes().persistentScene().Find(adsScript::kObjectName);
        return kept ? kept->GetComponent<adsScript>() : nullptr;
    }
    int Money() { return store.GetInt(PrefKeys::playerMoney); }
};

}  // namespace

TEST_F(AdsScriptTest, OnlyTheRewardedVideoWatchedToTheEndPays) {
    Load(SceneNames::garage);
    Seconds(1.2);  // placements ready
    adsScript* ads = Controller();
    ASSERT_NE(ads, nullptr);

    ads->ShowInterstitialAds();
    Seconds(0.1);
    EXPECT_EQ(Money(), 100) << "an interstitial paid";

    ads->ShowRewardedVideo(0);
    Seconds(0.1);
    EXPECT_EQ(Money(), 1100);

    // Another kind of reward is not the money shop's.
    ads->ShowRewardedVideo(1);
    Seconds(0.1);
    EXPECT_EQ(Money(), 1100);
}

TEST_F(AdsScriptTest, OneControllerListensForTheWholeRun) {
    Load(SceneNames::garage);
    adsScript* first = Controller();
    Load(SceneNames::garage);
    Seconds(1.2);
    EXPECT_EQ(Controller(), first);
    // A second listener would pay every video twice.
    first->ShowRewardedVideo(0);
    Seconds(0.1);
    EXPECT_EQ(Money(), 1100);
}

TEST_F(AdsScriptTest, AVideoEndingOutsideTheGarageStillPays) {
    Load(SceneNames::garage);
    Seconds(1.2);
    // The video ends after the garage is gone: the load runs 0.05 seconds and the wait below
    // carries time past the 1.0 given here.
    ads.presenter.SetNextOutcome(ShowResult::Finished, 1.0f);
    Controller()->ShowRewardedVideo(0);
    Load("track1");
    Seconds(1.2);
    EXPECT_EQ(Money(), 1100);
}

TEST_F(AdsScriptTest, AFailedVideoLogsOneWarningAndPaysNothing) {
    Load(SceneNames::garage);
    Seconds(1.2);
    ads.presenter.SetNextOutcome(ShowResult::Failed);
    Controller()->ShowRewardedVideo(0);
    Seconds(0.1);
    EXPECT_EQ(Money(), 100);
    int warnings = 0;
    for (const LogLine& line : log.lines) {
        // Compares the whole text, so a reworded message counts as zero warnings.
        if (line.text == "The ad did not finish due to an error.") ++warnings;
    }
    EXPECT_EQ(warnings, 1);
}

TEST(AdsSettingsTest, TheEnvironmentComesBeforeTheSettingsFile) {
    testsupport::TempDir dir("rustwing-ads-settings");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Configure reads it.
    std::ofstream(dir.path() / "settings.json")
        << R"({"adsGameId": "from-file", "adsTestMode": false, "adsBannerScenes": [1, 3]})";
    adsScript fromFile;
    fromFile.Configure(dir.path().string());
    EXPECT_EQ(fromFile.gameId, "from-file");
    EXPECT_FALSE(fromFile.testMode);
    EXPECT_EQ(fromFile.ScenesShowBanner, (std::vector<int>{1, 3}));

    setenv("RUSTWING_ADS_GAME_ID", "from-env", 1);
    setenv("RUSTWING_ADS_BANNER_SCENES", "2, 2", 1);
    adsScript fromEnv;
    fromEnv.Configure(dir.path().string());
    // Environment variables belong to the whole process; left set, they would override the
    // settings of later tests.
    unsetenv("RUSTWING_ADS_GAME_ID");
    unsetenv("RUSTWING_ADS_BANNER_SCENES");
    EXPECT_EQ(fromEnv.gameId, "from-env");
    // A repeated scene is kept, and the space after the comma is skipped.
    EXPECT_EQ(fromEnv.ScenesShowBanner, (std::vector<int>{2, 2}));
}

TEST(SceneListTest, ScenesAreNumberedInTheGamesList) {
    EXPECT_EQ(SceneNames::ListIndex("boot"), 0);
    EXPECT_EQ(SceneNames::ListIndex("garage"), 1);
    EXPECT_EQ(SceneNames::ListIndex("multiplayer"), 2);
    EXPECT_EQ(SceneNames::ListIndex("track1"), 3);
    // Track n sits at n + 2, so track1 is 3 and track4 is 6.
    EXPECT_EQ(SceneNames::ListIndex("track4"), 6);
    // By the same sum track0 would land on multiplayer's 2 and track-1 on garage's 1, so both must
    // be refused. Names are case-sensitive.
    for (const char* other : {"", "track", "track0", "trackx", "track-1", "Garage"}) {
        EXPECT_EQ(SceneNames::ListIndex(other), -1) << other;
    }
}

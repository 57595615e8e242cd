// The harness's `ad` command: how the next advertisement ends, for scripts that watch videos.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/ads/Ads.h"
#include "engine/ui/Button.h"

namespace automation_test {
namespace {

using automation::CommandKind;
using engine::ShowResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Three lines cover the three results, with the seconds left out, fractional, and given as zero
// before a trailing comment.
TEST(ParseAdTest, ReadsTheResultAndTheSecondsWhichDefaultToZero) {
    std::istringstream in("ad finished\nad skipped 2.5\nad failed 0 # at once\n");
    automation::ParsedScript parsed = automation::ParseScript(in);
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    const auto& c = parsed.commands;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].kind, CommandKind::Ad);
    EXPECT_EQ(c[0].adResult, ShowResult::Finished);
    // Seconds left out still give one number, so code reading the command can count on an entry
    // being there.
    EXPECT_THAT(c[0].numbers, ElementsAre(0));
    EXPECT_EQ(c[1].adResult, ShowResult::Skipped);
    EXPECT_THAT(c[1].numbers, ElementsAre(2.5));
    EXPECT_EQ(c[2].adResult, ShowResult::Failed);
    // The source text kept for messages ends before the comment and the space in front of it.
    EXPECT_EQ(c[2].source, "ad failed 0");
}

// A game with the advertising stand-ins and a "Watch" button that asks for a rewarded video.
class AdScriptTest : public ScriptTest {
  protected:
    void SetUp() override {
        GameObject* canvas = engine::CreateCanvas(engine, "Canvas");
        GameObject* watch = engine::CreateButton(engine, &canvas->transform(), "Watch",
                                                 At({0, 0}, {300, 100}), "WATCH");
        // Each finished request adds one entry, true when the video counts as watched, so the
        // tests can check the number of videos as well as their outcomes.
        watch->GetComponent<engine::Button>()->onClick.AddListener([this] {
            ads.mediation.ShowRewardedVideo([this](bool watched) { videos.push_back(watched); });
        });
    }

    using GameObject = engine::GameObject;
    engine::AdSystems ads = engine::InstallAds(engine);
    std::vector<bool> videos;
};

TEST_F(AdScriptTest, AdvertisementsFinishAtOnceUntilTheScriptSaysOtherwise) {
    RunResult result = Run("click Watch\nframes 1\n");
    EXPECT_EQ(result.code, 0) << result.output;
    EXPECT_THAT(videos, ElementsAre(true));
}

// The first click shows the scripted video, which is still on screen a frame later and gone within
// two seconds, giving false. The second click finds no scripted outcome left, so its video
// finishes at once and gives true.
TEST_F(AdScriptTest, TheNextAdvertisementEndsAsScriptedAfterItsSecondsAndOnlyThatOne) {
    RunResult result =
        Run("ad skipped 1\n"
            "click Watch\n"
            "frames 1\n"
            "expect text TestAdvertisement/Panel/Title \"TEST ADVERTISEMENT\"\n"
            "until 2 active TestAdvertisement no\n"
            "click Watch\n"
            "frames 1\n");
    EXPECT_EQ(result.code, 0) << result.output;
    EXPECT_THAT(videos, ElementsAre(false, true));
}

// The outcome is stored for a later video, so it is still waiting when the script ends.
TEST_F(AdScriptTest, TheCommandRunsNoFrame) {
    RunResult result = Run("ad failed 3\n");
    EXPECT_EQ(result.code, 0) << result.output;
    EXPECT_EQ(frames(), 0);
    EXPECT_TRUE(ads.presenter.hasNextOutcome());
}

// Uses the plain fixture, which has not had InstallAds called by AdScriptTest, so the command has
// nothing to set and must fail instead of passing unnoticed.
TEST_F(ScriptTest, AdFailsInAGameWithoutAdvertising) {
    RunResult result = Run("ad finished\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.output, HasSubstr("FAIL 1: ad finished: no advertising"));
}

}  // namespace
}  // namespace automation_test

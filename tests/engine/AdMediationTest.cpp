/*
 * Drives the mediation layer by hand-stepped frames and checks how each way an advertisement can
 * end becomes a watched or not-watched answer. A test usually scripts or sizes the advertisement
 * on ads.presenter, asks ads.mediation to show it, then runs frames, because the answer comes in a
 * later frame. Answers gather in completions, which is compared as a whole list, so a repeated
 * answer fails a test just as a missing one does.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/AdTestSupport.h"

namespace engine::adtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the completion callbacks said, in order.
class AdMediationTest : public AdFixture {
  protected:
    // The callback holds the fixture's address, so it must not be called after the test object is
    // gone.
    std::function<void(bool)> Record() {
        return [this](bool watched) { completions.push_back(watched); };
    }
    std::vector<bool> completions;
};

TEST_F(AdMediationTest, HeadlessARewardedVideoIsWatchedAtTheNextFrameNotInsideTheCall) {
    EXPECT_TRUE(ads.mediation.ShowRewardedVideo(Record()));
    EXPECT_THAT(completions, IsEmpty());
    RunFrames(1);
    EXPECT_THAT(completions, ElementsAre(true));
    // Five more seconds give a repeated answer time to appear; it would make the list {true,
    // true}.
    RunSeconds(5);
    EXPECT_THAT(completions, ElementsAre(true));
}

TEST_F(AdMediationTest, OnlyAVideoThatFinishedCountsAsWatched) {
    const struct {
        ShowResult result;
        bool watched;
    } cases[] = {
        {ShowResult::Finished, true}, {ShowResult::Skipped, false}, {ShowResult::Failed, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ShowResultName(c.result));
        // The cases share one fixture, so an earlier answer would spoil the whole-list check.
        completions.clear();
        ads.presenter.SetNextOutcome(c.result, 0.5f);
        ASSERT_TRUE(ads.mediation.ShowRewardedVideo(Record()));
        // The first frame only starts the advertisement, so one lasting 0.5 s is still up after
        // 0.5 s of frames and ends in the next.
        RunSeconds(0.5);
        EXPECT_THAT(completions, IsEmpty());
        RunFrames(1);
        EXPECT_THAT(completions, ElementsAre(c.watched));
    }
}

TEST_F(AdMediationTest, TheScriptedOutcomeIsUsedByTheFirstAdvertisementOfAnyKind) {
    ads.presenter.SetNextOutcome(ShowResult::Skipped);
    ASSERT_TRUE(ads.mediation.ShowInterstitial());
    RunFrames(1);
    EXPECT_FALSE(ads.presenter.hasNextOutcome());
    ASSERT_TRUE(ads.mediation.ShowRewardedVideo(Record()));
    RunFrames(1);
    // Had the interstitial left the scripted skip in place, this would be false.
    EXPECT_THAT(completions, ElementsAre(true));
}

TEST_F(AdMediationTest, WhileAnotherAdvertisementIsUpNothingMoreShowsAndTheVideoIsNotWatched) {
    // Needed because this test shows through ads.service directly, which refuses placements that
    // are not ready.
    MakeReady();
    ads.presenter.SetNextOutcome(ShowResult::Finished, 1);
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    EXPECT_FALSE(ads.mediation.ShowInterstitial());
    EXPECT_FALSE(ads.mediation.ShowRewardedVideo(Record()));
    EXPECT_THAT(completions, IsEmpty());
    RunFrames(1);
    // The refused video still answers, with false, so a caller waiting on the callback is not left
    // hanging.
    EXPECT_THAT(completions, ElementsAre(false));
    // Outlasts the one-second advertisement, whose own finish must not reach the mediation
    // callback as a true.
    RunSeconds(2);
    EXPECT_THAT(completions, ElementsAre(false));
    // The two mediation refusals leave no error here, unlike a refused ads.service.Show.
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video finished"));
}

TEST_F(AdMediationTest, OnScreenTheInterstitialCanBeSkippedButTheRewardedVideoPlaysOut) {
    ads.presenter.SetWindowed(true);
    ads.presenter.SetAdSeconds(2);
    ASSERT_TRUE(ads.mediation.ShowInterstitial());
    RunFrames(1);
    Click("TestAdvertisement/Panel/SkipButton");
    RunFrames(1);
    EXPECT_FALSE(engine.Find(TestAdScreen::kRootName));

    ASSERT_TRUE(ads.mediation.ShowRewardedVideo(Record()));
    RunFrames(1);
    EXPECT_FALSE(Find("TestAdvertisement/Panel/SkipButton"));
    // Matches the two seconds set above; the close button is there once the countdown has run out.
    RunSeconds(2);
    Click("TestAdvertisement/Panel/CloseButton");
    EXPECT_THAT(completions, ElementsAre(true));
}

TEST_F(AdMediationTest, TheVideosCallbackComesAfterTheSceneThatAskedForItIsGone) {
    // The race's exit asks for the video and loads the next scene in the same call.
    ads.presenter.SetNextOutcome(ShowResult::Finished, 1);
    ASSERT_TRUE(ads.mediation.ShowRewardedVideo(Record()));
    engine.scenes().LoadScene("next");
    RunFrames(1);
    ASSERT_EQ(engine.scenes().activeScene().name(), "next");
    // The advertisement's screen is up although the scene has changed in this same frame.
    EXPECT_TRUE(engine.Find(TestAdScreen::kRootName));
    RunSeconds(1);
    EXPECT_THAT(completions, ElementsAre(true));
}

}  // namespace
}  // namespace engine::adtest

/*
 * Runs the advertising service against its test presenter, from initialisation through full-screen
 * shows to the banner. Initialize starts a delay after which placements become ready; Show then
 * either refuses or hands the advertisement to the presenter, and later frames start and end it.
 * Results travel two ways, to the callbacks given with one show and to the listeners of the whole
 * service, and tests compare both as ordered lists of strings. Time moves only when a test runs
 * frames, so the frame counts are part of what is checked. MakeReady brings the service to the
 * ready state and leaves the listener's list empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"
#include "tests/engine/AdTestSupport.h"

namespace engine::adtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

using AdServiceTest = AdFixture;

TEST_F(AdServiceTest, PlacementsGetReadyAfterTheDelayInFrameTimeAndNotBefore) {
    // Paused game time does not hold the service back.
    engine.time().timeScale = 0;
    ads.service.Initialize("1234567", true);
    EXPECT_FALSE(ads.service.IsReady("video"));
    // Three frames of 0.25 s make 0.75 s, still short of the delay; the fourth reaches 1 s and
    // readies every configured placement together.
    RunFrames(3, 0.25f);
    EXPECT_FALSE(ads.service.IsReady("video"));
    EXPECT_FALSE(ads.service.IsReady("banner"));
    EXPECT_THAT(listener.events, IsEmpty());

    RunFrames(1, 0.25f);
    EXPECT_TRUE(ads.service.IsReady("video"));
    EXPECT_TRUE(ads.service.IsReady("rewardedVideo"));
    EXPECT_TRUE(ads.service.IsReady("banner"));
    EXPECT_FALSE(ads.service.IsReady("elsewhere"));
    // Runs well past the delay to show that each placement is announced once, in a fixed order.
    RunFrames(10, 0.25f);
    EXPECT_THAT(listener.events, ElementsAre("ready video", "ready rewardedVideo", "ready banner"));
}

// Builds its own engine instead of using the fixture, because the settings are handed over when
// the advertising systems are installed.
TEST(AdServiceSettingsTest, TheDelayAndThePlacementsAreTheSettings) {
    Engine engine;
    AdServiceSettings settings;
    settings.readySeconds = 3;
    settings.defaultPlacementId = "between";
    settings.placements = {{"between", PlacementType::Video, false}};
    AdSystems ads = InstallAds(engine, settings);
    ads.service.Initialize("1234567", true);
    // Five frames of 0.5 s give 2.5 s of the 3 s delay, and the sixth lands exactly on 3. Halves
    // add up without rounding error, so the boundary is exact.
    for (int i = 0; i < 5; ++i) engine.Frame(0.5f);
    EXPECT_FALSE(ads.service.IsReady("between"));
    engine.Frame(0.5f);
    EXPECT_TRUE(ads.service.IsReady("between"));
    EXPECT_FALSE(ads.service.IsReady("video"));
    // Succeeds without naming a placement because defaultPlacementId is "between", which is now
    // ready.
    EXPECT_TRUE(ads.service.Show());
}

TEST_F(AdServiceTest, WithoutAGameIdentifierNothingStarts) {
    ads.service.Initialize("", true);
    // Longer than the delay the fixture's placements need, so a countdown started by the refused
    // call would show up as ready events.
    RunSeconds(2);
    EXPECT_FALSE(ads.service.isInitialized());
    EXPECT_FALSE(ads.service.IsReady("video"));
    ASSERT_THAT(listener.events, SizeIs(1));
    EXPECT_THAT(listener.events[0], HasSubstr("no game identifier"));

    // A later, proper call still starts it.
    ads.service.Initialize("1234567", false);
    RunSeconds(1);
    EXPECT_TRUE(ads.service.IsReady("video"));
    EXPECT_EQ(ads.service.gameId(), "1234567");
    // The second argument of Initialize comes back as testMode().
    EXPECT_FALSE(ads.service.testMode());
}

// One way for Show to be refused: the two flags choose how far the service has come, and why is a
// piece of text the error must contain.
struct RefusedShow {
    const char* name;
    bool initialise;
    bool wait;  // until the placements are ready
    const char* placement;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedShow; without it, failures would print the parameter as raw bytes.
void PrintTo(const RefusedShow& c, std::ostream* out) {
    *out << c.name;
}

class AdServiceRefusalTest : public AdFixture, public ::testing::WithParamInterface<RefusedShow> {};

TEST_P(AdServiceRefusalTest, ReportsAnErrorAndFailsTheShowOnceAtTheNextFrame) {
    const RefusedShow& c = GetParam();
    if (c.initialise) ads.service.Initialize("1234567", true);
    if (c.wait) RunSeconds(1);
    // With wait set, the ready events are already in the list and would break the count of one
    // below.
    listener.events.clear();

    ShowRecord show;
    EXPECT_FALSE(ads.service.Show(c.placement, show.Callbacks()));
    EXPECT_THAT(show.events, IsEmpty());  // never inside the call
    EXPECT_FALSE(ads.presenter.showing());

    // One frame would be enough for the failure; the others would reveal a second one. In the
    // BeforeReady case the five frames must also stay shorter than the ready delay, or ready
    // events would join the single error expected.
    RunFrames(5);
    // There is no "started" entry: a refused show goes straight to its failed finish.
    EXPECT_THAT(show.events, ElementsAre("finished failed"));
    ASSERT_THAT(listener.events, SizeIs(1));
    EXPECT_THAT(listener.events[0], StartsWith("error "));
    EXPECT_THAT(listener.events[0], HasSubstr(c.placement));
    EXPECT_THAT(listener.events[0], HasSubstr(c.why));
    EXPECT_FALSE(engine.Find(TestAdScreen::kRootName));
}

// The closing lambda names each test after its row, so names must be unique and use only
// characters GoogleTest accepts in test names, which rules out spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdServiceRefusalTest,
    ::testing::Values(RefusedShow{"NotInitialised", false, false, "video", "not initialised"},
                      RefusedShow{"BeforeReady", true, false, "video", "not ready"},
                      RefusedShow{"UnknownPlacement", true, true, "elsewhere", "no such placement"},
                      RefusedShow{"BannerPlacement", true, true, "banner",
                                  "is a banner placement"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdServiceTest, HeadlessAdvertisementsFinishAtTheNextFrame) {
    MakeReady();
    ShowRecord show;
    EXPECT_TRUE(ads.service.Show("rewardedVideo", show.Callbacks()));
    EXPECT_THAT(show.events, IsEmpty());
    // The presenter counts as busy from the moment Show accepts, a frame before "started" is
    // reported.
    EXPECT_TRUE(ads.presenter.showing());

    RunFrames(1);
    // With no length scripted, start and finish both fall in this one frame, in that order.
    EXPECT_THAT(show.events, ElementsAre("started", "finished finished"));
    EXPECT_THAT(listener.events,
                ElementsAre("started rewardedVideo", "finished rewardedVideo finished"));
    EXPECT_FALSE(ads.presenter.showing());
    EXPECT_FALSE(engine.Find(TestAdScreen::kRootName));

    // Time for any late or repeated event to arrive; both counts must stay at two.
    RunSeconds(10);
    EXPECT_THAT(show.events, SizeIs(2));
    EXPECT_THAT(listener.events, SizeIs(2));
}

TEST_F(AdServiceTest, ShowWithoutAPlacementShowsTheDefaultOne) {
    MakeReady();
    EXPECT_TRUE(ads.service.Show());
    RunFrames(1);
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video finished"));
}

// How a scripted advertisement ends and how long it lasts; with zero seconds it ends in the frame
// that starts it.
struct ScriptedCase {
    ShowResult result;
    float seconds;
};

void PrintTo(const ScriptedCase& c, std::ostream* out) {
    *out << ShowResultName(c.result) << " after " << c.seconds << " s";
}

// Takes its fixture from AdFixture and its parameter from WithParamInterface, the pairing TEST_P
// needs when the fixture is not itself parameterised.
class AdScriptedOutcomeTest : public AdFixture,
                              public ::testing::WithParamInterface<ScriptedCase> {};

TEST_P(AdScriptedOutcomeTest, EndsTheNextAdvertisementThatWayOnceThenTheyFinishAgain) {
    const ScriptedCase& c = GetParam();
    MakeReady();
    const std::string name(ShowResultName(c.result));
    ads.presenter.SetNextOutcome(c.result, c.seconds);
    ShowRecord show;
    ASSERT_TRUE(ads.service.Show("video", show.Callbacks()));

    RunFrames(1);  // it starts
    if (c.seconds > 0) {
        // Stops one frame short of the end. For 2 s, the starting frame does not count, 2 s less
        // one frame leaves the advertisement up, and the next frame completes the time and ends
        // it.
        RunSeconds(c.seconds - kFrame);
        EXPECT_THAT(listener.events, ElementsAre("started video"));
        EXPECT_TRUE(engine.Find(TestAdScreen::kRootName)) << "on screen while it lasts";
        RunFrames(1);
    }
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video " + name));
    EXPECT_THAT(show.events, ElementsAre("started", "finished " + name));
    // Leaves the screen time to be removed after the finish has been reported.
    RunFrames(2);
    EXPECT_FALSE(engine.Find(TestAdScreen::kRootName));

    // The next one is not scripted.
    listener.events.clear();
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video finished"));
}

// The zero rows skip the on-screen branch of the test and the rows with 2 and 0.5 s go through it.
INSTANTIATE_TEST_SUITE_P(Outcomes, AdScriptedOutcomeTest,
                         ::testing::Values(ScriptedCase{ShowResult::Finished, 0},
                                           ScriptedCase{ShowResult::Skipped, 0},
                                           ScriptedCase{ShowResult::Failed, 0},
                                           ScriptedCase{ShowResult::Skipped, 2},
                                           ScriptedCase{ShowResult::Failed, 0.5f}));

TEST_F(AdServiceTest, ARefusedShowDoesNotUseUpTheScriptedOutcome) {
    ads.presenter.SetNextOutcome(ShowResult::Skipped);
    ads.service.Initialize("1234567", true);
    EXPECT_FALSE(ads.service.Show("video"));  // not ready yet
    RunSeconds(1);
    // Drops the refusal's error and the ready events, leaving only the second show to be compared.
    listener.events.clear();
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    // "skipped" proves the script survived the refusal; had it been used up, this show would have
    // ended as finished.
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video skipped"));
}

TEST_F(AdServiceTest, ASecondShowWhileOneIsOnScreenIsRefusedAndTheFirstGoesOn) {
    MakeReady();
    // One second keeps the first advertisement up through the ten frames before the second is
    // asked for.
    ads.presenter.SetNextOutcome(ShowResult::Finished, 1);
    ShowRecord first;
    ShowRecord second;
    ASSERT_TRUE(ads.service.Show("video", first.Callbacks()));
    RunFrames(10);
    EXPECT_FALSE(ads.service.Show("rewardedVideo", second.Callbacks()));
    RunFrames(1);
    EXPECT_THAT(second.events, ElementsAre("finished failed"));
    ASSERT_THAT(listener.events, SizeIs(2));
    EXPECT_EQ(listener.events[0], "started video");
    EXPECT_THAT(listener.events[1], HasSubstr("another advertisement is on screen"));

    // Some of the first one's second has already passed, so this is more than enough for it to
    // end.
    RunSeconds(1);
    EXPECT_THAT(first.events, ElementsAre("started", "finished finished"));
    EXPECT_EQ(listener.events.back(), "finished video finished");
    // The end of the first show must not touch the callbacks of the refused one.
    EXPECT_THAT(second.events, SizeIs(1));
}

TEST_F(AdServiceTest, AShowInTheSameFrameAsAnotherIsRefusedToo) {
    MakeReady();
    EXPECT_TRUE(ads.service.Show("video"));
    EXPECT_FALSE(ads.service.Show("video"));
    RunFrames(1);
    // The refusal's error is heard before the first show starts, though that show was asked for
    // earlier.
    EXPECT_THAT(listener.events,
                ElementsAre(HasSubstr("on screen"), "started video", "finished video finished"));
}

TEST_F(AdServiceTest, AFinishedCallbackMayAskForTheNextAdvertisement) {
    MakeReady();
    ShowRecord next;
    ShowCallbacks callbacks;
    // The presenter must be free again by the time this runs, or the inner Show would be refused
    // as a second advertisement.
    callbacks.finished = [&](ShowResult) {
        EXPECT_TRUE(ads.service.Show("rewardedVideo", next.Callbacks()));
    };
    ASSERT_TRUE(ads.service.Show("video", callbacks));
    // The first frame ends "video" and runs the callback; the second starts and ends the
    // advertisement it asked for.
    RunFrames(2);
    EXPECT_THAT(next.events, ElementsAre("started", "finished finished"));
}

TEST_F(AdServiceTest, AListenerThatRemovesItselfInACallbackHearsNoMore) {
    // Records the start and then unregisters while the service is still notifying, so the service
    // has to cope with its listener list changing during a round of calls.
    struct Leaving : RecordingListener {
        AdService* service = nullptr;
        void OnShowStarted(const std::string& placementId) override {
            RecordingListener::OnShowStarted(placementId);
            service->RemoveListener(this);
        }
    } leaving;
    leaving.service = &ads.service;
    MakeReady();
    ads.service.AddListener(&leaving);
    ads.service.AddListener(&leaving);  // counts once
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    EXPECT_THAT(leaving.events, ElementsAre("started video"));
    // The fixture's own listener still hears both events, so the removal costs other listeners
    // nothing.
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video finished"));
}

// ---------------------------------------------------------------------------------------------
// On screen

class AdScreenTest : public AdFixture {
  protected:
    // The base fixture is complete before this body runs, so ads can be set up here. Windowed
    // advertisements count down and then wait for a button instead of finishing by themselves at
    // the next frame.
    AdScreenTest() {
        ads.presenter.SetWindowed(true);
        ads.presenter.SetAdSeconds(3);
    }
};

TEST_F(AdScreenTest, TheCountdownRunsOnFrameTimeWhileTheGameIsPausedThenCloseFinishes) {
    MakeReady();
    // Stops scaled game time, so the countdown below can only move on frame time.
    engine.time().timeScale = 0;
    ShowRecord show;
    ASSERT_TRUE(ads.service.Show("rewardedVideo", show.Callbacks()));
    RunFrames(1);
    EXPECT_THAT(show.events, ElementsAre("started"));
    EXPECT_EQ(TextAt("TestAdvertisement/Panel/Title"), "TEST ADVERTISEMENT");
    // The starting frame shows the full length. Each second after it lowers the number by one, 3,
    // 2, 1, and then the text is empty and the close button appears.
    EXPECT_EQ(TextAt("TestAdvertisement/Panel/Countdown"), "3");
    EXPECT_FALSE(Find("TestAdvertisement/Panel/CloseButton"));
    EXPECT_FALSE(Find("TestAdvertisement/Panel/SkipButton")) << "a rewarded video plays out";

    RunSeconds(1);
    EXPECT_EQ(TextAt("TestAdvertisement/Panel/Countdown"), "2");
    RunSeconds(1);
    EXPECT_EQ(TextAt("TestAdvertisement/Panel/Countdown"), "1");
    RunSeconds(1);
    EXPECT_EQ(TextAt("TestAdvertisement/Panel/Countdown"), "");
    ASSERT_TRUE(Find("TestAdvertisement/Panel/CloseButton"));

    // It waits for the player.
    RunSeconds(5);
    EXPECT_THAT(show.events, ElementsAre("started"));
    Click("TestAdvertisement/Panel/CloseButton");
    EXPECT_THAT(show.events, ElementsAre("started", "finished finished"));
    RunFrames(1);
    EXPECT_FALSE(engine.Find(TestAdScreen::kRootName));
    EXPECT_THAT(listener.events,
                ElementsAre("started rewardedVideo", "finished rewardedVideo finished"));
}

TEST_F(AdScreenTest, SkipEndsASkippableOneAtOnceAsSkipped) {
    MakeReady();
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    Click("TestAdvertisement/Panel/SkipButton");
    // The result is "skipped" rather than "finished", which is what keeps a skipped advertisement
    // from counting as watched.
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video skipped"));
    // The screen goes with the frame; a second press finds nothing to end.
    RunFrames(1);
    EXPECT_FALSE(engine.Find(TestAdScreen::kRootName));
    EXPECT_THAT(listener.events, SizeIs(2));
}

class AdScreenKeysTest : public AdScreenTest {
  protected:
    // Holds the key for one frame and releases it for another, so that the next press counts as
    // new. Each call therefore also uses up two frames of the advertisement's time.
    void Press(const char* key) {
        input.SetKey(key, true);
        RunFrames(1);
        input.SetKey(key, false);
        RunFrames(1);
    }
};

TEST_F(AdScreenKeysTest, EscapeSkipsASkippableOne) {
    MakeReady();
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    Press("escape");
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video skipped"));
}

TEST_F(AdScreenKeysTest, EnterClosesOnlyOnceTheCountdownIsOverAndEscapeNeverSkipsARewardedOne) {
    MakeReady();
    ASSERT_TRUE(ads.service.Show("rewardedVideo"));
    RunFrames(1);
    // Both keys are tried while the countdown still runs, and neither may end a rewarded video.
    Press("return");
    Press("escape");
    EXPECT_THAT(listener.events, ElementsAre("started rewardedVideo"));
    // A full three seconds on top of the frames used by the presses, so the countdown is certainly
    // over.
    RunSeconds(3);
    Press("return");
    EXPECT_THAT(listener.events,
                ElementsAre("started rewardedVideo", "finished rewardedVideo finished"));
}

TEST_F(AdScreenTest, TheGameBelowTakesNoPressWhileTheAdvertisementIsUp) {
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    UiRect rect;
    // Large enough that the click at 960, 540, the middle of a 1920 by 1080 area, would land on
    // the button if the advertisement did not take it.
    rect.size = {1920, 1080};
    GameObject* play = CreateButton(engine, &canvas->transform(), "Play", rect, "PLAY");
    int presses = 0;
    play->GetComponent<Button>()->onClick.AddListener([&] { ++presses; });
    MakeReady();
    ASSERT_TRUE(ads.service.Show("rewardedVideo"));
    RunFrames(1);
    input.QueueClick({960, 540});
    // The queued click is handled during this frame, so the count means nothing before it.
    RunFrames(1);
    EXPECT_EQ(presses, 0);
}

TEST_F(AdScreenTest, TheAdvertisementStaysThroughASceneLoad) {
    MakeReady();
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    engine.scenes().LoadScene("next");
    RunFrames(1);
    ASSERT_EQ(engine.scenes().activeScene().name(), "next");
    RunSeconds(3);
    Click("TestAdvertisement/Panel/CloseButton");
    // The finish still reaches the listener, so both the screen and the link back to the service
    // outlive the scene that was active at the start.
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video finished"));
}

TEST_F(AdScreenTest, AScriptedOutcomeEndsAWindowedOneOnItsOwn) {
    MakeReady();
    ads.presenter.SetNextOutcome(ShowResult::Failed, 1);
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    // The scripted second replaces the three set by the fixture, so the countdown begins at 1.
    EXPECT_EQ(TextAt("TestAdvertisement/Panel/Countdown"), "1");
    RunSeconds(1);
    // No button was pressed: a scripted end does not wait for the player as an ordinary windowed
    // one does.
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video failed"));
}

TEST_F(AdScreenTest, AnAdvertisementWhoseScreenIsDestroyedFailsInsteadOfWaitingForever) {
    MakeReady();
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    // Removes the screen from outside, taking away the buttons that would otherwise end the show.
    engine.Destroy(engine.Find(TestAdScreen::kRootName));
    RunFrames(2);
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video failed"));
    // The presenter must be released as well, since while it is busy later shows are refused.
    EXPECT_FALSE(ads.presenter.showing());
}

// ---------------------------------------------------------------------------------------------
// Banner

TEST_F(AdServiceTest, TheBannerNeedsItsPlacementReady) {
    ads.service.Initialize("1234567", true);
    // A banner refused too early reports its error to the listeners, ahead of the ready events in
    // the list below.
    EXPECT_FALSE(ads.service.banner().Show("banner"));
    RunSeconds(1);
    // "video" is ready by now, so this refusal is about the kind of placement and carries a
    // different message.
    EXPECT_FALSE(ads.service.banner().Show("video"));
    RunFrames(1);
    EXPECT_FALSE(ads.service.banner().isShown());
    EXPECT_FALSE(engine.Find(TestBanner::kRootName));
    EXPECT_THAT(listener.events,
                ElementsAre(HasSubstr("not ready"), "ready video", "ready rewardedVideo",
                            "ready banner", HasSubstr("not a banner placement")));
}

TEST_F(AdServiceTest, TheBannerSitsAtItsPositionAndStaysThroughSceneLoads) {
    MakeReady();
    ads.service.banner().SetPosition(BannerPosition::TopCenter);
    EXPECT_TRUE(ads.service.banner().Show("banner"));
    EXPECT_TRUE(ads.service.banner().Show("banner"));  // asked twice: still one strip
    RunFrames(1);
    ASSERT_TRUE(Find("TestBanner/Strip"));
    const Rect top = Find("TestBanner/Strip")->GetComponent<RectTransform>()->CanvasRect();
    // Canvas coordinates grow upwards: the strip's top edge meets the reference height here, and
    // the bottom left corner further down is at 0, 0.
    EXPECT_FLOAT_EQ(top.y + top.height, Canvas::kReferenceHeight);
    EXPECT_FLOAT_EQ(top.center().x, Canvas::kReferenceWidth / 2);
    EXPECT_EQ(TextAt("TestBanner/Strip/Text"), "TEST BANNER");

    engine.scenes().LoadScene("next");
    RunFrames(2);
    ASSERT_EQ(engine.scenes().activeScene().name(), "next");
    EXPECT_TRUE(ads.service.banner().isShown());
    int banners = 0;
    // Counts the roots by name because Find would not reveal a duplicate. The banner lives in the
    // persistent scene, which is how it outlasts the load; each match adds 1.
    for (GameObject* root : engine.scenes().persistentScene().roots()) {
        banners += root->name() == TestBanner::kRootName;
    }
    EXPECT_EQ(banners, 1);

    // Moving a banner that is already shown takes effect at once, with no frame run before the
    // rectangle is read.
    ads.service.banner().SetPosition(BannerPosition::BottomLeft);
    const Rect corner = Find("TestBanner/Strip")->GetComponent<RectTransform>()->CanvasRect();
    EXPECT_FLOAT_EQ(corner.x, 0);
    EXPECT_FLOAT_EQ(corner.y, 0);

    ads.service.banner().Hide();
    RunFrames(1);
    EXPECT_FALSE(ads.service.banner().isShown());
    EXPECT_FALSE(engine.Find(TestBanner::kRootName));
    // Showing, moving and hiding a banner successfully raises no listener events.
    EXPECT_THAT(listener.events, IsEmpty());
}

TEST_F(AdServiceTest, AFullScreenAdvertisementCanShowOverTheBanner) {
    MakeReady();
    ASSERT_TRUE(ads.service.banner().Show("banner"));
    // A banner does not occupy the presenter, so this is not refused as a second advertisement on
    // screen.
    ASSERT_TRUE(ads.service.Show("video"));
    RunFrames(1);
    EXPECT_THAT(listener.events, ElementsAre("started video", "finished video finished"));
    EXPECT_TRUE(ads.service.banner().isShown());
}

}  // namespace
}  // namespace engine::adtest

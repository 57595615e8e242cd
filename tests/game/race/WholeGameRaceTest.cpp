// The race scenes through the whole game headless: the computer cars each track fields, and what
// the doubled exit pays: the result panel's button, the rewarded video of the ad-mediation
// stand-in ending after the garage has opened, and the garage's own copy of the money and its
// label.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/ads/AdPresenter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/moneyShopScript.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "game/garage/garageScript.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "tests/support/HeadlessGame.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
constexpr int kStartMoney = 1000;
// The video lasts this long: the garage is open well before it ends.
constexpr float kVideoSeconds = 0.5f;

enum class When { AfterTheResult, MidRace };

struct RewardCase {
    When when;
    ShowResult video;
    int money;  // stored in the end, from 1000 before the race
};

const char* Name(ShowResult result) {
    switch (result) {
        case ShowResult::Finished:
            return "watched";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Failed:
            return "failed";
    }
    return "";
}

struct WholeGameRaceTest : ::testing::Test, testsupport::HeadlessGame {
    WholeGameRaceTest() : HeadlessGame("rustwing-whole-race", 7) {}

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }
    int Stored() { return store.GetInt(PrefKeys::playerMoney); }

    // A single race on the track, past its start.
    raceControllerScript* StartRace(int trackIndex) {
        store.SetInt(PrefKeys::CarTemplate(1), 1);
        store.SetInt(PrefKeys::carIndex, 0);
        store.SetInt(PrefKeys::trackIndex, trackIndex);
        store.SetInt(PrefKeys::isCarrier, 0);
        store.SetInt(PrefKeys::playerMoney, kStartMoney);
        engine.scenes().LoadScene("track" + std::to_string(trackIndex + 1));
        Frames(2);
        return Named<raceControllerScript>("RaceController");
    }

    // Leaves the race through the doubled exit with the video ending as told, earns 1000 in
    // the garage's money shop while the video still plays, and returns the money stored once
    // the video is over; checks that the garage's copy and label follow the store at once.
    int LeaveDoubled(ShowResult video, Button* button, mainSceneScript* scene) {
        engine.Get<AdPresenter>()->SetNextOutcome(video, kVideoSeconds);
        if (button) {
            button->Press();
        } else {
            scene->OnPauseExitClick(true);
        }
        Frames(3);
        EXPECT_EQ(engine.scenes().activeScene().name(), "garage");
        auto* garage = Named<garageScript>("MainObject");
        auto* shop = Named<moneyShopScript>("MoneyShop");
        EXPECT_TRUE(garage && shop);
        if (!garage || !shop) return -1;
        EXPECT_EQ(garage->playerMoney, Stored());
        shop->SetVideoReward();  // money earned while the race's video plays
        const int before = Stored();
        for (int i = 0; i < 60 && engine.Get<AdPresenter>()->showing(); ++i) {
            engine.Frame(kStep);
            // In the very step the reward lands, the copy a purchase would spend follows.
            EXPECT_EQ(garage->playerMoney, Stored());
            EXPECT_EQ(garage->playerMoneyText->text, std::to_string(Stored()));
        }
        EXPECT_FALSE(engine.Get<AdPresenter>()->showing());
        Frames(2);
        EXPECT_EQ(garage->playerMoney, Stored());
        EXPECT_EQ(garage->playerMoneyText->text, std::to_string(Stored()));
        EXPECT_GE(Stored(), before);
        return Stored();
    }
};

}  // namespace

TEST_F(WholeGameRaceTest, AWatchedVideoPaysTheRaceRewardOnTopOfWhatSkippingPays) {
    // After the result: a derby in third place, two computer cars wrecked before the player.
    // The result pays half the third bonus (1250); leaving pays the bonus for the player's place
    // (2500); the money shop pays 1000 meanwhile; a watched video adds the reward once more.
    // Mid-race (the handler alone; no button offers it there): the bonus for last place (800)
    // and a reward of 0.
    const RewardCase cases[] = {
        {When::AfterTheResult, ShowResult::Finished, 1000 + 1250 + 2500 + 1000 + 1250},
        {When::AfterTheResult, ShowResult::Skipped, 1000 + 1250 + 2500 + 1000},
        {When::AfterTheResult, ShowResult::Failed, 1000 + 1250 + 2500 + 1000},
        {When::MidRace, ShowResult::Finished, 1000 + 800 + 1000},
        {When::MidRace, ShowResult::Skipped, 1000 + 800 + 1000},
        {When::MidRace, ShowResult::Failed, 1000 + 800 + 1000},
    };
    std::map<When, std::map<ShowResult, int>> paid;
    for (const RewardCase& c : cases) {
        const bool afterResult = c.when == When::AfterTheResult;
        SCOPED_TRACE(std::string(afterResult ? "after the result, " : "mid-race, ") +
                     Name(c.video));
        raceControllerScript* race = StartRace(afterResult ? 2 : 0);
        ASSERT_TRUE(race);
        auto* scene = Named<mainSceneScript>("mainSceneScript");
        ASSERT_TRUE(scene);
        Button* button = nullptr;
        if (afterResult) {
            ASSERT_EQ(race->sceneCars.size(), 5u);
            GameObject* player = race->sceneCars[0].get();
            race->OnCarDeath(*race->sceneCars[1].get());
            race->OnCarDeath(*race->sceneCars[1].get());
            race->OnCarDeath(*player);
            ASSERT_FALSE(race->isRace);
            ASSERT_EQ(race->raceReward, 1250);
            ASSERT_EQ(Stored(), kStartMoney + 1250);
            GameObject* panel = engine.Find("PlayerPlaceInfo");
            ASSERT_TRUE(panel);
            Transform* found = panel->transform().Find("Box/OnPauseExitClick(1)");
            ASSERT_TRUE(found);
            button = found->gameObject().GetComponent<Button>();
        }
        const int money = LeaveDoubled(c.video, button, scene);
        EXPECT_EQ(money, c.money);
        paid[c.when][c.video] = money;
    }
    for (When when : {When::AfterTheResult, When::MidRace}) {
        EXPECT_GE(paid[when][ShowResult::Finished], paid[when][ShowResult::Skipped]);
        EXPECT_GE(paid[when][ShowResult::Finished], paid[when][ShowResult::Failed]);
    }
    EXPECT_GT(paid[When::AfterTheResult][ShowResult::Finished],
              paid[When::AfterTheResult][ShowResult::Skipped]);
}

TEST_F(WholeGameRaceTest, TheRaceTracksFieldTheStarterCarAndTheBattleRoyalEveryModel) {
    struct Case {
        int trackIndex;
        int models;  // computer cars are models 1 to this
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 6}}) {
        SCOPED_TRACE(c.trackIndex);
        raceControllerScript* race = StartRace(c.trackIndex);
        ASSERT_TRUE(race);
        auto* scene = Named<mainSceneScript>("mainSceneScript");
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->totalCarsCount, c.models);
        ASSERT_EQ(scene->sceneCars.size(), 5u);
        for (size_t k = 1; k < scene->sceneCars.size(); ++k) {
            const int model = scene->sceneCars[k]->name()[3] - '0';
            EXPECT_GE(model, 1);
            EXPECT_LE(model, c.models);
        }
    }
}

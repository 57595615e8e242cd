// Values the game never writes, found in the save file (edited by hand, another version, a bad
// disk): the garage and a race still start on their first frames with sane values, each bad
// value is logged once, and money that can only grow stops at its top instead of wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "game/ads/moneyShopScript.h"
#include "game/foundation/PrefKeys.h"
#include "game/garage/garageScript.h"
#include "game/race/raceControllerScript.h"
#include "tests/support/HeadlessGame.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
constexpr int kMax = INT_MAX;

struct BadValue {
    const char* what;
    std::function<void(PreferenceStore&)> store;
    // What the garage and the race read: money, gold, and the name shown ("" leaves it
    // unchecked; "Player" any default name).
    int money;
    int gold;
    std::string name;
    // Logged exactly once over the garage, the race and the rewards ("" nothing about them).
    std::string logged;
    // Winning the race takes the money to its top, and the gold to this (-1: unchecked).
    bool winReachesTheTop;
    int goldAfterWin;
};

void PrintTo(const BadValue& value, std::ostream* out) {
    *out << value.what;
}

std::string Repeated(char c, size_t count) {
    return std::string(count, c);
}

const BadValue kBadValues[] = {
    {"a name of a million characters",
     [](PreferenceStore& s) { s.SetString(PrefKeys::playerName, Repeated('W', 1 << 20)); }, 10000,
     0, Repeated('W', 16), "Stored playerName is longer than 16 characters; using the first 16",
     false, -1},
    {"a long name cut between whole characters",
     [](PreferenceStore& s) { s.SetString(PrefKeys::playerName, "Ääkköset-ÄäkkösetÄäkköset"); },
     10000, 0, "Ääkköset-Ääkköse",
     "Stored playerName is longer than 16 characters; using the first 16", false, -1},
    {"a name that is a number", [](PreferenceStore& s) { s.SetInt(PrefKeys::playerName, 7); },
     10000, 0, "Player", "Stored playerName is not a text; using \"Player", false, -1},
    {"money that is a text", [](PreferenceStore& s) { s.SetString(PrefKeys::playerMoney, "lots"); },
     10000, 0, "", "Stored playerMoney is not a whole number; using 10000", false, -1},
    {"gold that is a fraction", [](PreferenceStore& s) { s.SetFloat(PrefKeys::playerGold, 2.5f); },
     10000, 0, "", "Stored playerGold is not a whole number; using 0", false, -1},
    {"negative money", [](PreferenceStore& s) { s.SetInt(PrefKeys::playerMoney, -5000); }, 0, 0, "",
     "Stored playerMoney = -5000 is below 0; using 0", false, -1},
    {"negative gold", [](PreferenceStore& s) { s.SetInt(PrefKeys::playerGold, INT_MIN); }, 10000, 0,
     "", "Stored playerGold = -2147483648 is below 0; using 0", false, -1},
    {"money a video short of the top",
     [](PreferenceStore& s) { s.SetInt(PrefKeys::playerMoney, 2147483000); }, 2147483000, 0, "", "",
     true, -1},
    {"money and gold at the top",
     [](PreferenceStore& s) {
         s.SetInt(PrefKeys::playerMoney, kMax);
         s.SetInt(PrefKeys::playerGold, kMax);
     },
     kMax, kMax, "", "", true, kMax},
};

struct BadStoredValuesTest : ::testing::TestWithParam<BadValue>, testsupport::HeadlessGame {
    BadStoredValuesTest() : HeadlessGame("rustwing-bad-values", 5) {}
    MemoryLogSink log;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kStep);
    }
    std::string TextOf(const char* name) {
        const Text* text = Named<Text>(name);
        return text ? text->text : "<no " + std::string(name) + ">";
    }
    int TimesLogged(const std::string& start) {
        return static_cast<int>(
            std::count_if(log.lines.begin(), log.lines.end(),
                          [&](const LogLine& line) { return line.text.rfind(start, 0) == 0; }));
    }
};

}  // namespace

TEST_P(BadStoredValuesTest, TheGarageAndTheRaceStartAtOnceWithSaneValues) {
    const BadValue& bad = GetParam();
    store.SetInt(PrefKeys::CarTemplate(1), 1);
    store.SetInt(PrefKeys::menuIndex, 2);
    store.SetInt(PrefKeys::isCarrier, 0);
    store.SetInt(PrefKeys::trackIndex, 0);
    bad.store(store);

    // The garage: on its second frame it shows what it read.
    engine.scenes().LoadScene("garage");
    Frames(2);
    auto* garage = Named<garageScript>("MainObject");
    ASSERT_TRUE(garage);
    EXPECT_EQ(garage->playerMoney, bad.money);
    EXPECT_EQ(garage->playerGold, bad.gold);
    EXPECT_EQ(TextOf("playerMoneyText"), std::to_string(bad.money));
    EXPECT_EQ(TextOf("playerGoldText"), std::to_string(bad.gold));
    if (!bad.name.empty()) {
        EXPECT_EQ(TextOf("PlayerNameTopText").rfind(bad.name, 0), 0u)
            << TextOf("PlayerNameTopText");
        if (bad.name != "Player") {
            EXPECT_EQ(TextOf("PlayerNameTopText"), bad.name);
        }
    }
    // A race, reading the store as it stands.
    engine.scenes().LoadScene("track1");
    Frames(2);
    auto* race = Named<raceControllerScript>("RaceController");
    ASSERT_TRUE(race);
    EXPECT_EQ(race->playerMoney, bad.money);

    if (bad.winReachesTheTop) {
        race->RaceOver(1);
        EXPECT_EQ(race->playerMoney, kMax);
        EXPECT_EQ(store.GetInt(PrefKeys::playerMoney), kMax);
        if (bad.goldAfterWin >= 0) {
            EXPECT_EQ(store.GetInt(PrefKeys::playerGold), bad.goldAfterWin);
        }
    }

    if (bad.logged.empty()) {
        EXPECT_EQ(TimesLogged("Stored "), 0);
    } else {
        EXPECT_EQ(TimesLogged(bad.logged), 1) << bad.logged;
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, BadStoredValuesTest, ::testing::ValuesIn(kBadValues),
                         [](const ::testing::TestParamInfo<BadValue>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// The money shop's video at the top of the money: the garage's money and the stored money stop
// at 2^31 - 1, where they used to wrap to a negative amount.
TEST(MoneyAtTheTopTest, AVideoAtTheTopOfTheMoneyStopsThere) {
    testsupport::HeadlessGame game("rustwing-money-top", 5);
    game.store.SetInt(PrefKeys::menuIndex, 2);
    game.store.SetInt(PrefKeys::playerMoney, 2147483000);
    game.engine.scenes().LoadScene("garage");
    for (int i = 0; i < 2; ++i) game.engine.Frame(kStep);
    GameObject* shopObject = game.engine.Find("MoneyShop");
    ASSERT_TRUE(shopObject);
    auto* shop = shopObject->GetComponent<moneyShopScript>();
    auto* garage = game.engine.Find("MainObject")->GetComponent<garageScript>();
    for (int video = 0; video < 2; ++video) {
        shop->SetVideoReward();
        EXPECT_EQ(garage->playerMoney, kMax);
        EXPECT_EQ(game.store.GetInt(PrefKeys::playerMoney), kMax);
    }
}

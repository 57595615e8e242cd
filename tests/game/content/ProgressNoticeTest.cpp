// The notice over every scene about the saved progress: a save that fails is told to the player
// the first time and logged once, however many saves fail after it, while the game plays on
// with what the player did; once the file takes saves again, all of it reaches the file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Text.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/ProgressNotice.h"
#include "game/garage/garageScript.h"
#include "game/tuning/TuningPrices.h"
#include "tests/support/HeadlessGame.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ProgressNoticeTest : ::testing::Test, testsupport::HeadlessGame {
    ProgressNoticeTest() : HeadlessGame("rustwing-progress-notice", 3) {}
    MemoryLogSink log;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    GameObject* Below(const std::string& path) {
        Transform* found = engine.Find(ProgressNotice::kObjectName)->transform().Find(path);
        return found ? &found->gameObject() : nullptr;
    }
    float PanelAlpha() {
        GameObject* panel = Below("Panel");
        const auto* group = panel ? panel->GetComponent<FadeGroup>() : nullptr;
        return group && panel->activeInHierarchy() ? group->alpha : 0.0f;
    }
    std::string Message() { return Below("Panel/Message")->GetComponent<Text>()->text; }
    int TimesLogged(const std::string& start) {
        return static_cast<int>(
            std::count_if(log.lines.begin(), log.lines.end(),
                          [&](const LogLine& line) { return line.text.rfind(start, 0) == 0; }));
    }
    garageScript& Garage() {
        store.SetInt(PrefKeys::CarTemplate(1), 1);
        store.SetInt(PrefKeys::playerMoney, 20000);
        store.SetInt(PrefKeys::menuIndex, 2);
        engine.scenes().LoadScene("garage");
        Frames(14);
        return *engine.Find("MainObject")->GetComponent<garageScript>();
    }
};

}  // namespace

TEST_F(ProgressNoticeTest, AFailedSaveIsToldOnceAndTheGamePlaysOn) {
    garageScript& g = Garage();
    EXPECT_EQ(PanelAlpha(), 0.0f);

    PreferenceStore::TestHooks refusing;
    refusing.failCommitsWith = SQLITE_READONLY;
    store.SetTestHooks(refusing);
    g.carShopCarIndex = 1;
    g.BuyCar();
    Frames(20);
    EXPECT_EQ(PanelAlpha(), 1.0f);
    EXPECT_EQ(Message(), "Progress cannot be saved: the save file or its folder is read-only.");
    // The purchase stands for this run.
    EXPECT_EQ(g.playerMoney, 8000);
    EXPECT_EQ(store.GetInt(PrefKeys::CarTemplate(2)), 1);

    Below("Panel/OnProgressNoticeOkClick")->GetComponent<Button>()->Press();
    Frames(20);
    EXPECT_EQ(PanelAlpha(), 0.0f);

    // More saves that fail: no notice again, no more lines.
    g.BuyTuning(TuningType::Engine, 1);
    g.OnRaceTypeSelectClick(1);
    Frames(20);
    EXPECT_EQ(PanelAlpha(), 0.0f);
    EXPECT_EQ(TimesLogged("Progress cannot be saved"), 1);
    EXPECT_TRUE(store.hasUnsavedValues());

    // The file takes saves again: the next save carries everything since.
    store.SetTestHooks({});
    store.SetInt(PrefKeys::menuIndex, 2);
    EXPECT_FALSE(store.hasUnsavedValues());
    EXPECT_EQ(TimesLogged("Progress is saved to"), 1);
    PreferenceStore reread(store.file());
    EXPECT_EQ(reread.GetInt(PrefKeys::playerMoney), store.GetInt(PrefKeys::playerMoney));
    EXPECT_EQ(reread.GetInt(PrefKeys::CarTemplate(2)), 1);
    EXPECT_EQ(reread.GetInt(PrefKeys::isCarrier), 1);
}

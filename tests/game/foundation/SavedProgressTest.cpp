/*
 * Checks the texts of composed preference keys and how SavedProgress treats a real preference
 * store. The Ensure calls fill in missing keys and leave present ones alone, while ReadIndex turns
 * an unusable stored value into 0 and logs why. Each fixture test starts with its own store in a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "tests/support/TempDir.h"

namespace {

struct SavedProgressTest : ::testing::Test {
    // The store opens a file inside dir and saved works on the store, so these three must stay in
    // this order.
    testsupport::TempDir dir{"rustwing-saved"};
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    SavedProgress saved{store};
    engine::MemoryLogSink log;
};

}  // namespace

// These texts are the names under which values are stored, so a changed letter or an added zero
// would miss what was saved before. Numbers go in as given: division 0 and race 1 give
// "division0race1lastPlace".
TEST(PrefKeysTest, ComposedKeysAreUnpaddedDecimal) {
    EXPECT_EQ(PrefKeys::Car(10, PrefKeys::car::hoodIndex), "car10hoodIndex");
    EXPECT_EQ(PrefKeys::Car(3, PrefKeys::car::LDoorIndex), "car3LDoorIndex");
    EXPECT_EQ(PrefKeys::CarTemplate(1), "car1prefab");
    EXPECT_EQ(PrefKeys::DivisionStatus(0), "division0status");
    EXPECT_EQ(PrefKeys::DivisionRaceLastPlace(0, 1), "division0race1lastPlace");
    EXPECT_EQ(PrefKeys::DivisionRaceLastPlace(2, 12), "division2race12lastPlace");
}

TEST_F(SavedProgressTest, EnsureWritesOnlyMissingKeys) {
    store.SetInt("playerMoney", 42);
    saved.EnsureInt("playerMoney", 10000);
    saved.EnsureInt("playerGold", 0);
    saved.EnsureFloat("musicVolume", 0.02f);
    saved.EnsureString("playerName", "Player12345");
    EXPECT_EQ(store.GetInt("playerMoney"), 42);
    // Checked with HasKey because the value written is 0, which a read of a missing key could also
    // give.
    EXPECT_TRUE(store.HasKey("playerGold"));
    EXPECT_FLOAT_EQ(store.GetFloat("musicVolume"), 0.02f);
    EXPECT_EQ(store.GetString("playerName"), "Player12345");
}

TEST_F(SavedProgressTest, ReadIntFallsBackOnValuesTheGameNeverWrites) {
    struct Case {
        const char* what;
        std::function<void()> store;
        int expected;
        const char* logLine;  // nullptr: nothing logged
    };
    // The cases run in order on one key, each overwriting the last, so the missing case has to
    // stay first.
    const Case cases[] = {
        {"missing reads 0", [] {}, 0, nullptr},
        {"in range", [&] { store.SetInt("carIndex", 5); }, 5, nullptr},
        {"above", [&] { store.SetInt("carIndex", 6); }, 0,
         "Stored carIndex = 6 is outside 0..5; using 0"},
        {"negative", [&] { store.SetInt("carIndex", -1); }, 0,
         "Stored carIndex = -1 is outside 0..5; using 0"},
        {"a text", [&] { store.SetString("carIndex", "2"); }, 0,
         "Stored carIndex is not a whole number; using 0"},
        {"a float", [&] { store.SetFloat("carIndex", 2.0f); }, 0,
         "Stored carIndex is not a whole number; using 0"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, or a line from an earlier case would satisfy or spoil the check
        // below.
        log.lines.clear();
        c.store();
        // The second argument is a count, not the highest index: with 6, the value 5 is accepted
        // and 6 becomes 0.
        EXPECT_EQ(saved.ReadIndex("carIndex", 6), c.expected) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.what;
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.what;
        }
    }
}

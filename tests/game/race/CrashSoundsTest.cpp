// The sounds a crash plays (a pane breaking, a knock) are built ahead when a race loads, off the
// game thread, so the first crash of a race does not stall its physics step building them; the
// garage, where nothing crashes, builds none of them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/AudioLibrary.h"
#include "engine/core/Engine.h"
#include "game/foundation/PrefKeys.h"
#include "game/vehicle/GlassShatter.h"
#include "tests/support/HeadlessGame.h"

namespace {

constexpr float kStep = 0.02f;
const char* const kCrashSounds[] = {"impactSoft", "impactHard"};

struct CrashSoundsTest : ::testing::Test, testsupport::HeadlessGame {
    CrashSoundsTest() : HeadlessGame("rustwing-crash-sounds", 3) {}
    engine::AudioLibrary& library() { return *engine.Get<engine::AudioLibrary>(); }
    bool AllBuilt() {
        for (const char* name : kCrashSounds) {
            if (!library().IsBuilt(name)) return false;
        }
        return library().IsBuilt(GlassShatter().crashSound);
    }
};

TEST_F(CrashSoundsTest, ARaceHasThemBuiltBeforeAnythingCrashesAndTheGarageHasNone) {
    engine.scenes().LoadScene("garage");
    for (int i = 0; i < 3; ++i) engine.Frame(kStep);
    for (const char* name : kCrashSounds) EXPECT_FALSE(library().IsBuilt(name)) << name;
    EXPECT_FALSE(library().IsBuilt(GlassShatter().crashSound));

    store.SetInt(PrefKeys::trackIndex, 0);
    store.SetInt(PrefKeys::isCarrier, 0);
    engine.scenes().LoadScene("track1");
    engine.Frame(kStep);
    engine.Frame(kStep);  // on the grid: the countdown holds every car
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!AllBuilt() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(AllBuilt());
}

}  // namespace

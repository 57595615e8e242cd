/*
 * Checks that PostProcessSwitch sets the enabled state of the PostProcess beside it from the
 * stored "postprocess" value, with a missing value and 0 both meaning off.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/graphics/PostProcess.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PostProcessSwitch.h"
#include "tests/support/TempDir.h"

TEST(PostProcessSwitchTest, TheEffectRunsOnlyWhenThePlayerTurnedItOn) {
    testsupport::TempDir dir("rustwing-post");
    engine::PreferenceStore store(dir.path() / "prefs.sqlite3");
    // The store is shared by all cases, so the case without a stored value must come first; later
    // ones leave the key behind.
    const struct {
        bool stored;
        int value;
        bool expectEnabled;
    } cases[] = {{false, 0, false}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases) {
        engine::Engine engine;
        engine.Provide<engine::PreferenceStore>(&store);
        if (c.stored) store.SetInt("postprocess", c.value);
        engine::GameObject* camera = engine.CreateObject("camera");
        auto* effect = camera->AddComponent<engine::PostProcess>();
        // Added after the effect it switches. No frame runs before the check, so adding it must be
        // enough.
        camera->AddComponent<PostProcessSwitch>();
        EXPECT_EQ(effect->enabled(), c.expectEnabled) << "stored " << c.stored << " " << c.value;
    }
}

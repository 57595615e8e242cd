/*
 * Checks that ViewDistance sets the far clip plane of the camera beside it from the stored
 * "cameraDistance", and that a missing or negative value gives 800.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/ViewDistance.h"
#include "tests/support/TempDir.h"

TEST(ViewDistanceTest, TheRaceCameraSeesAsFarAsThePlayerChose) {
    const struct {
        const char* what;
        bool stored;
        float value;
        float expected;
    } cases[] = {
        {"chosen", true, 450.0f, 450.0f},
        {"never chosen", false, 0.0f, 800.0f},
        {"unusable", true, -5.0f, 800.0f},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so the 450 stored by the first is not found by the one
        // that has never chosen.
        testsupport::TempDir dir("rustwing-view");
        engine::PreferenceStore store(dir.path() / "prefs.sqlite3");
        if (c.stored) store.SetFloat("cameraDistance", c.value);
        engine::Engine engine;
        engine.Provide<engine::PreferenceStore>(&store);
        engine::GameObject* object = engine.CreateObject("MotraCamera");
        auto* camera = object->AddComponent<engine::Camera>();
        // The camera must already be there; its far plane is checked with no frame run in between.
        object->AddComponent<ViewDistance>();
        EXPECT_FLOAT_EQ(camera->farClipPlane, c.expected) << c.what;
    }
}

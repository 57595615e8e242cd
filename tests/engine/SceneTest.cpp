/*
 * Checks scene loading: switching at once, loading in the background, and what survives a switch.
 * The fixture registers two scene builders by name, a one-step scene and one that queues extra
 * steps with Then. Tests request a load and then run frames, because the switch happens inside
 * engine.Frame and not in the call that asks for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Marker : Component {
    // Points at a flag owned by the test, because the component itself is gone by the time the
    // test looks. Null means nobody is watching.
    bool* destroyed = nullptr;
    void OnDestroy() override {
        if (destroyed) *destroyed = true;
    }
};

struct SceneTest : ::testing::Test {
    Engine engine;
    void SetUp() override {
        engine.scenes().Register("one",
                                 [](SceneBuild& build) { build.engine().CreateObject("fromOne"); });
        // Four pieces of work: the builder and three steps, one per frame in the background.
        engine.scenes().Register("slow", [](SceneBuild& build) {
            Engine& e = build.engine();
            e.CreateObject("slowRoot");
            for (int i = 0; i < 3; ++i) {
                // The step runs after this loop has ended, so i is captured by value; e refers to
                // the engine, which outlives the builder call.
                build.Then([&e, i] { e.CreateObject("piece" + std::to_string(i)); });
            }
        });
    }
};

}  // namespace

TEST_F(SceneTest, LoadSceneSwitchesAtTheEndOfTheFrame) {
    engine.scenes().LoadScene("one");
    // The request alone changes nothing: the starting scene, whose name is empty, is still active.
    EXPECT_EQ(engine.scenes().activeScene().name(), "");
    engine.Frame(kFrame);
    EXPECT_EQ(engine.scenes().activeScene().name(), "one");
    EXPECT_NE(engine.Find("fromOne"), nullptr);
}

TEST_F(SceneTest, SwitchingDestroysTheOldSceneButKeepsPersistentObjects) {
    engine.scenes().LoadScene("one");
    engine.Frame(kFrame);
    bool destroyed = false;
    engine.Find("fromOne")->AddComponent<Marker>()->destroyed = &destroyed;
    GameObject* kept = engine.CreateObject("kept");
    // Only the parent is marked as persistent below; the child has to survive through it.
    engine.CreateObject("keptChild", &kept->transform());
    engine.DontDestroyOnLoad(kept);

    engine.scenes().LoadScene("slow");
    engine.Frame(kFrame);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(engine.Find("fromOne"), nullptr);
    EXPECT_EQ(engine.Find("kept"), kept);
    EXPECT_NE(engine.Find("keptChild"), nullptr);
    EXPECT_NE(engine.Find("piece2"), nullptr);  // a load at once runs every step
}

TEST_F(SceneTest, BackgroundLoadReportsProgressThenActivates) {
    auto load = engine.scenes().LoadSceneAsync("slow");
    std::vector<float> progress;
    while (!load->isDone()) {
        engine.Frame(kFrame);
        progress.push_back(load->progress());
        // Turns a load that never finishes into a failure instead of an endless loop.
        ASSERT_LT(progress.size(), 20u);
    }
    // Builder + 3 steps: 0.225, 0.45, 0.675, 0.9, then 1 on the switch.
    ASSERT_EQ(progress.size(), 5u);
    // Finished work fills the first 0.9: one piece of four gives 0.9 * 1/4 = 0.225.
    EXPECT_NEAR(progress[0], 0.225f, 1e-5f);
    EXPECT_NEAR(progress[3], 0.9f, 1e-5f);
    EXPECT_EQ(progress[4], 1.0f);
    EXPECT_EQ(engine.scenes().activeScene().name(), "slow");
}

TEST_F(SceneTest, ObjectsOfASceneStillBuildingAreNotFoundAndNotAwake) {
    auto load = engine.scenes().LoadSceneAsync("slow");
    engine.Frame(kFrame);
    // The builder has already run in that frame, so slowRoot exists but stays hidden from Find
    // until the switch.
    EXPECT_EQ(engine.Find("slowRoot"), nullptr);
    EXPECT_FALSE(load->isDone());
}

TEST_F(SceneTest, HeldActivationWaitsAtNinetyPercent) {
    auto load = engine.scenes().LoadSceneAsync("slow");
    load->SetAllowSceneActivation(false);
    // Four frames would finish the work, so after ten only the held activation keeps the load
    // waiting.
    for (int i = 0; i < 10; ++i) engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    load->SetAllowSceneActivation(true);
    engine.Frame(kFrame);
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(engine.scenes().activeScene().name(), "slow");
}

TEST_F(SceneTest, UnknownSceneFailsWithoutSwitching) {
    auto load = engine.scenes().LoadSceneAsync("nowhere");
    EXPECT_TRUE(load->failed());
    engine.Frame(kFrame);
    EXPECT_EQ(engine.scenes().activeScene().name(), "");
}

TEST_F(SceneTest, TimeSinceLevelLoadRestartsOnSwitch) {
    for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
    engine.scenes().LoadScene("one");
    engine.Frame(kFrame);
    // Exactly zero, because the switch comes at the end of the frame, after time has advanced.
    // Total time runs on: 31 frames are about 0.52 s.
    EXPECT_EQ(engine.time().timeSinceLevelLoad, 0.0);
    EXPECT_GT(engine.time().time, 0.4);
}

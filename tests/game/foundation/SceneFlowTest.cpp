#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/foundation/SceneFlow.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Loader : Component {
    float percent = 0.0f;
    std::shared_ptr<AsyncOperation> async;
    std::vector<float> seen;
    void Update() override { seen.push_back(percent); }
};

struct SceneFlowTest : ::testing::Test {
    Engine engine;
    Loader* loader = engine.CreateObject("loader")->AddComponent<Loader>();
    void SetUp() override {
        // Kept across the switch so the test can read it afterwards.
        engine.DontDestroyOnLoad(&loader->gameObject());
        engine.scenes().Register("target", [](SceneBuild& build) {
            for (int i = 0; i < 8; ++i) build.Then([] {});
        });
    }
    void Start(const std::string& scene, int piecesPerFrame = 1) {
        loader->StartRoutine(
            LoadSceneWithProgress(engine, scene, loader->percent, loader->async, piecesPerFrame));
    }
};

}  // namespace

TEST(SceneNamesTest, TrackScenesAreNumberedFromOne) {
    EXPECT_EQ(SceneNames::Track(0), "track1");
    EXPECT_EQ(SceneNames::Track(11), "track12");
}

TEST_F(SceneFlowTest, WaitsATenthOfASecondThenLoadsWithRisingProgress) {
    Start("target");
    for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
    EXPECT_EQ(loader->async, nullptr);
    engine.Frame(kFrame);  // 0.1 s
    ASSERT_NE(loader->async, nullptr);
    int frames = 0;
    while (engine.scenes().activeScene().name() != "target" && frames++ < 60) engine.Frame(kFrame);
    EXPECT_EQ(engine.scenes().activeScene().name(), "target");
}

TEST_F(SceneFlowTest, ProgressAtNinetyPercentShowsAFullBarAndActivates) {
    Start("target");
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
    ASSERT_NE(loader->async, nullptr);
    // The load is held at 0.9 as a platform may report; the loader lets it go on.
    loader->async->SetAllowSceneActivation(false);
    for (int i = 0; i < 20; ++i) engine.Frame(kFrame);
    // The bar was full while the load waited, and the scene went on to switch.
    EXPECT_GE(loader->percent, 1.0f);
    EXPECT_TRUE(loader->async->isDone());
    EXPECT_EQ(engine.scenes().activeScene().name(), "target");
}

TEST_F(SceneFlowTest, ALoadOfSeveralPiecesAFrameSwitchesSoonerWithTheBarStillRising) {
    // Nine pieces (the builder and eight steps), four a frame: three frames of building, the
    // frame that shows it built, then the switch.
    Start("target", 4);
    for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
    ASSERT_NE(loader->async, nullptr);
    EXPECT_EQ(loader->async->piecesPerFrame(), 4);
    loader->seen.clear();
    int frames = 0;
    while (engine.scenes().activeScene().name() != "target" && frames < 60) {
        engine.Frame(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    ASSERT_GE(loader->seen.size(), 3u);
    EXPECT_GT(loader->seen[1], loader->seen[0]);
    EXPECT_GT(loader->seen[2], loader->seen[1]);
}

TEST_F(SceneFlowTest, AMissingSceneEndsTheLoadWithoutASwitch) {
    Start("nowhere");
    for (int i = 0; i < 10; ++i) engine.Frame(kFrame);
    EXPECT_EQ(loader->runningRoutineCount(), 0);
    EXPECT_EQ(engine.scenes().activeScene().name(), "");
}

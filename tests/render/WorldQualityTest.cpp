#include <gtest/gtest.h>

#include "engine/graphics/QualitySettings.h"
#include "engine/render/WorldRenderer.h"
#include "tests/render/WorldScene.h"

namespace engine {
namespace {

const Color kGrass = Color::FromHex(0x7FA850);
const Color kOrange = Color::FromHex(0xFF8A00);

// A box standing on a floor in a high sun from -X, seen from straight above: its shadow falls
// on the floor at +X.
class WorldQualityTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        f().engine->Provide<QualitySettings>(&quality);
        scene = std::make_unique<WorldScene>(f());
        scene->AddCamera({0, 20, 0}, {0, 0, 0}, {0, 0, 1});
        scene->AddSun({1, -1, 0});
        floor = scene->AddMesh("Floor", MeshBuilders::Plane(60, 60, 1, 1), WorldScene::Lit(kGrass),
                               {0, 0, 0});
        box = scene->AddBox("Box", {2, 2, 2}, WorldScene::Lit(kOrange), {0, 1, 0});
    }
    const WorldRenderer::Stats& stats() { return f().render->world()->stats(); }
    // How much darker the floor is in the box's shadow than out in the sun.
    float ShadowDarkening(const FrameCapture& frame) {
        return Brightness(scene->ColorOf(frame, {-5, 0, 0})) -
               Brightness(scene->ColorOf(frame, {2, 0, 0}));
    }

    QualitySettings quality;
    std::unique_ptr<WorldScene> scene;
    MeshRenderer* floor = nullptr;
    MeshRenderer* box = nullptr;
};

TEST_P(WorldQualityTest, RenderScaleChangeTakesEffectOnTheNextFrame) {
    quality.SetQualityLevel(2);
    const FrameCapture full = f().Capture();
    EXPECT_EQ(stats().renderWidth, 1280);
    EXPECT_EQ(stats().renderHeight, 720);

    quality.SetQualityLevel(0);  // "Fastest": half the resolution, upscaled
    const FrameCapture half = f().Capture();
    EXPECT_EQ(stats().renderWidth, 640);
    EXPECT_EQ(stats().renderHeight, 360);
    EXPECT_TRUE(stats().offscreen);
    // Still the whole picture, stretched over the viewport: the box and the floor are where
    // they were.
    for (const Vector3& point : {Vector3(0, 2, 0), Vector3(-5, 0, 0), Vector3(8, 0, 5)}) {
        EXPECT_TRUE(SameColor(scene->ColorOf(half, point), scene->ColorOf(full, point), 0.03f));
    }
}

TEST_P(WorldQualityTest, ShadowsDarkenTheFloorUnderTheBoxOnlyWhereTheLevelHasThem) {
    const struct {
        int level;
        bool shadow;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(quality.levels[static_cast<size_t>(c.level)].name);
        quality.SetQualityLevel(c.level);
        const FrameCapture frame = f().Capture();
        EXPECT_EQ(stats().shadowResolution, quality.current().shadowResolution);
        if (c.shadow) {
            EXPECT_GT(ShadowDarkening(frame), 0.15f);
        } else {
            EXPECT_NEAR(ShadowDarkening(frame), 0.0f, 0.02f);
        }
    }
}

TEST_P(WorldQualityTest, ShadowsNeedACasterAndAReceiver) {
    quality.SetQualityLevel(3);
    EXPECT_GT(ShadowDarkening(f().Capture()), 0.15f);
    box->castShadows = false;
    EXPECT_NEAR(ShadowDarkening(f().Capture()), 0.0f, 0.02f);
    box->castShadows = true;
    floor->receiveShadows = false;
    EXPECT_NEAR(ShadowDarkening(f().Capture()), 0.0f, 0.02f);
}

TEST_P(WorldQualityTest, MultisamplingFollowsTheLevel) {
    quality.SetQualityLevel(3);
    f().Capture();
    EXPECT_EQ(stats().samples, 4);
    quality.SetQualityLevel(1);
    f().Capture();
    EXPECT_EQ(stats().samples, 0);
}

TEST_P(WorldQualityTest, CostlyChangesWaitUntilTheyAreAllowed) {
    quality.SetQualityLevel(0);
    f().Capture();
    // The picture's size changes now; multisampling and the shadow map stay as they were.
    quality.SetQualityLevel(3, false);
    f().Capture();
    EXPECT_EQ(stats().renderWidth, 1280);
    EXPECT_EQ(stats().samples, 0);
    EXPECT_EQ(stats().shadowResolution, 0);

    quality.SetQualityLevel(3, true);
    f().Capture();
    EXPECT_EQ(stats().samples, 4);
    EXPECT_EQ(stats().shadowResolution, 2048);
}

RENDER_TEST_APIS(WorldQualityTest);

}  // namespace
}  // namespace engine

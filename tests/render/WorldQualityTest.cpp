#include <gtest/gtest.h>

#include <algorithm>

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

    // No level of the game draws below the window's resolution; the scale still works.
    quality.levels[1].renderScale = 0.5f;
    quality.LevelsChanged();
    quality.SetQualityLevel(1);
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

TEST_P(WorldQualityTest, MultisamplingFollowsTheLevelWhereTheDeviceAllowsIt) {
    WorldRenderer& world = *f().render->world();
    // A software rasteriser or a GLES (phone-class) device smooths edges instead by default.
    if (world.softwareRasteriser() || GetParam() == GlApi::Gles30) {
        EXPECT_FALSE(world.multisampling());
    }
    world.SetMultisampling(true);
    world.SetLowLevelSmoothing(true);
    quality.SetQualityLevel(3);
    f().Capture();
    EXPECT_EQ(stats().samples, 4);
    EXPECT_FALSE(stats().smoothed);
    quality.SetQualityLevel(1);
    f().Capture();
    EXPECT_EQ(stats().samples, 0);
    EXPECT_TRUE(stats().smoothed);
}

TEST_P(WorldQualityTest, WithoutMultisamplingTheLevelsThatAskForItSmoothTheirEdges) {
    WorldRenderer& world = *f().render->world();
    world.SetMultisampling(false);
    world.SetLowLevelSmoothing(true);  // as on a GPU: the lowest levels ask for it themselves
    const struct {
        int level;
        bool smoothed;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(quality.levels[static_cast<size_t>(c.level)].name);
        quality.SetQualityLevel(c.level);
        f().Capture();
        EXPECT_EQ(stats().samples, 0);
        EXPECT_EQ(stats().smoothed, c.smoothed);
        // What else the level means stays: its shadow map.
        EXPECT_EQ(stats().shadowResolution, quality.current().shadowResolution);
    }
    // A level that asks for neither draws straight into the viewport.
    quality.levels[3].antiAliasing = 0;
    quality.LevelsChanged();
    f().Capture();
    EXPECT_FALSE(stats().smoothed);
    EXPECT_FALSE(stats().offscreen);
    // Multisampling allowed again: back to the level's samples on the next frame.
    quality.levels[3].antiAliasing = 4;
    quality.LevelsChanged();
    world.SetMultisampling(true);
    f().Capture();
    EXPECT_EQ(stats().samples, 4);
}

TEST_P(WorldQualityTest, OnASoftwareRasteriserTheLowestLevelsDrawStraightIntoTheViewport) {
    WorldRenderer& world = *f().render->world();
    EXPECT_EQ(world.lowLevelSmoothing(), !world.softwareRasteriser());
    world.SetMultisampling(false);
    world.SetLowLevelSmoothing(false);
    const struct {
        int level;
        bool smoothed;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(quality.levels[static_cast<size_t>(c.level)].name);
        quality.SetQualityLevel(c.level);
        f().Capture();
        EXPECT_EQ(stats().smoothed, c.smoothed);
        // Nothing else to do: no picture drawn aside, no pass to copy it.
        EXPECT_EQ(stats().offscreen, c.smoothed);
        EXPECT_EQ(stats().passes, (c.smoothed ? 2 : 1) + (stats().shadowResolution > 0 ? 1 : 0));
    }
    // Allowed again: the lowest level smooths from the next frame on.
    quality.SetQualityLevel(0);
    world.SetLowLevelSmoothing(true);
    f().Capture();
    EXPECT_TRUE(stats().smoothed);
    EXPECT_TRUE(stats().offscreen);
}

TEST_P(WorldQualityTest, PassesAndCountsOfTheFrame) {
    WorldRenderer& world = *f().render->world();
    world.SetMultisampling(false);
    quality.levels[3].antiAliasing = 0;
    quality.LevelsChanged();
    quality.SetQualityLevel(3);
    f().Capture();
    // The shadow map and the world straight into the viewport.
    EXPECT_EQ(stats().passes, 2);
    EXPECT_EQ(stats().drawCalls, 2);
    EXPECT_EQ(stats().triangles, 2 + 12);  // the floor's quad and the box
    EXPECT_GE(stats().shadowDrawCalls, 1);
    EXPECT_GE(stats().shadowTriangles, 12);

    // Nothing casts: no shadow pass.
    box->castShadows = false;
    floor->castShadows = false;
    f().Capture();
    EXPECT_EQ(stats().passes, 1);
    EXPECT_EQ(stats().shadowResolution, 0);
    EXPECT_EQ(stats().shadowDrawCalls, 0);
    box->castShadows = true;
    floor->castShadows = true;

    // Multisampled with nothing else to do: the samples go straight into the viewport (GLES
    // resolves and copies).
    world.SetMultisampling(true);
    quality.levels[3].antiAliasing = 4;
    quality.LevelsChanged();
    const FrameCapture sampled = f().Capture();
    EXPECT_EQ(stats().samples, 4);
    EXPECT_EQ(stats().passes, GetParam() == GlApi::Core33 ? 3 : 4);
    EXPECT_GT(ShadowDarkening(sampled), 0.15f);
}

TEST_P(WorldQualityTest, CostlyChangesWaitUntilTheyAreAllowed) {
    f().render->world()->SetMultisampling(true);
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

// Unlit white shapes on an unlit dark floor, seen from straight above, so every pixel is one of
// two colours unless something blends them: a line about 1.5 pixels wide running up the
// picture, and a bar turned 20 degrees, whose long edges are staircases.
class WorldSharpnessTest : public RenderTest {
  protected:
    // Metres a pixel covers on the floor: a 60-degree view from 20 m over 720 rows.
    static constexpr float kMetresPerPixel = 2.0f * 20.0f * 0.57735027f / 720.0f;

    void SetUp() override {
        RenderTest::SetUp();
        f().engine->Provide<QualitySettings>(&quality);
        scene = std::make_unique<WorldScene>(f());
        scene->AddCamera({0, 20, 0}, {0, 0, 0}, {0, 0, 1});
        scene->AddMesh("Floor", MeshBuilders::Plane(60, 60, 1, 1),
                       WorldScene::Unlit(Color{0.1f, 0.1f, 0.1f, 1}), {0, 0, 0});
        scene->AddBox("Line", {1.5f * kMetresPerPixel, 0.1f, 12}, WorldScene::Unlit(kWhite),
                      {-6, 0.05f, 0});
        scene->AddBox("Bar", {6, 0.1f, 1.5f}, WorldScene::Unlit(kWhite), {4, 0.05f, 0},
                      glm::angleAxis(glm::radians(20.0f), Vector3(0, 1, 0)));
    }
    const WorldRenderer::Stats& stats() { return f().render->world()->stats(); }

    // Pixels of a frame in a rectangle around a world point that are neither floor nor white.
    static int Blended(const FrameCapture& frame, Vector2 centre, int halfWidth, int halfHeight) {
        int count = 0;
        for (int y = -halfHeight; y <= halfHeight; ++y) {
            for (int x = -halfWidth; x <= halfWidth; ++x) {
                const float b = Brightness(
                    frame.At(static_cast<int>(centre.x) + x, static_cast<int>(centre.y) + y));
                count += b > 0.25f && b < 0.85f ? 1 : 0;
            }
        }
        return count;
    }
    Vector2 PixelOf(const Vector3& world) { return f().PixelOf(scene->CanvasPointOf(world)); }

    static constexpr Color kWhite{1, 1, 1, 1};
    QualitySettings quality;
    std::unique_ptr<WorldScene> scene;
};

TEST_P(WorldSharpnessTest, TheLowestLevelDrawsEveryPixelAndSmoothsOnlyStaircases) {
    // What a fresh install gets on a GPU; a software rasteriser leaves the smoothing out.
    WorldRenderer& world = *f().render->world();
    world.SetLowLevelSmoothing(true);
    quality.SetQualityLevel(0);
    const FrameCapture smoothed = f().Capture();
    EXPECT_EQ(stats().renderWidth, 1280);
    EXPECT_EQ(stats().renderHeight, 720);
    EXPECT_EQ(stats().samples, 0);
    EXPECT_TRUE(stats().smoothed);

    // Across the thin line, a few rows from its middle: one or two white pixels, no smear.
    const Vector2 line = PixelOf({-6, 0.1f, 1});
    float brightest = 0;
    int lit = 0;
    for (int x = -8; x <= 8; ++x) {
        const float b =
            Brightness(smoothed.At(static_cast<int>(line.x) + x, static_cast<int>(line.y)));
        brightest = std::max(brightest, b);
        lit += b > 0.25f ? 1 : 0;
    }
    EXPECT_GT(brightest, 0.9f);
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 3);

    // The bar's long edges: blended steps where the level smooths, hard steps where not.
    const Vector2 bar = PixelOf({4, 0.1f, 0});
    const int withSmoothing = Blended(smoothed, bar, 100, 40);
    quality.levels[0].smoothEdges = false;
    quality.LevelsChanged();
    const FrameCapture hard = f().Capture();
    EXPECT_FALSE(stats().smoothed);
    EXPECT_LE(Blended(hard, bar, 100, 40), 2);
    EXPECT_GE(withSmoothing, 60);
    // The level asking for it, but the renderer leaving it out: hard steps too.
    quality.levels[0].smoothEdges = true;
    quality.LevelsChanged();
    world.SetLowLevelSmoothing(false);
    const FrameCapture left = f().Capture();
    EXPECT_FALSE(stats().smoothed);
    EXPECT_LE(Blended(left, bar, 100, 40), 2);
    // Smoothing only blends: the bar covers as much of the picture either way.
    EXPECT_NEAR(Brightness(smoothed.At(static_cast<int>(bar.x), static_cast<int>(bar.y))), 1.0f,
                0.02f);
}

RENDER_TEST_APIS(WorldSharpnessTest);

}  // namespace
}  // namespace engine

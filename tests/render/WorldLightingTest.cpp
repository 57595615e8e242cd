/*
 * Checks how lights, fog, sky, camera clearing and materials set the colours of a rendered frame.
 * Each test builds a small scene, captures it and samples the frame at a world point or at a
 * fraction of the view. Where lighting is not under test, materials are unlit, so that colours can
 * be predicted. Several tests keep one scene and change its settings, light or material between
 * captures, so each pass must set whatever the one before it may have left different.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/RenderSettings.h"
#include "tests/render/WorldScene.h"

namespace engine {
namespace {

const Color kWhite{1, 1, 1, 1};
const Color kOrange = Color::FromHex(0xFF8A00);

using WorldLightingTest = RenderTest;

// A box turned 45° so the camera sees two of its faces, the left one toward the sun.
TEST_P(WorldLightingTest, LitBoxCoversTheCentreAndItsSunlitFaceIsBrighter) {
    WorldScene scene(f());
    scene.AddCamera({0, 0, -6}, {0, 0, 0});
    // The vector is the way the light travels, toward +X, so it meets the left face. That face's
    // normal is (−0.71, 0, −0.71) and its cosine to the light about 0.80; the right face's is
    // about −0.53, turned away.
    Light* sun = scene.AddSun({1.0f, -0.3f, 0.2f});
    MeshRenderer* box = scene.AddBox("Box", {2, 2, 2}, WorldScene::Lit(kOrange), {0, 0, 0},
                                     glm::angleAxis(glm::radians(45.0f), Vector3(0, 1, 0)));
    // Without a light the default late-afternoon sun also shines from the left.
    for (const bool sunLight : {true, false}) {
        SCOPED_TRACE(sunLight ? "a directional light" : "the default sun");
        sun->gameObject().SetActive(sunLight);
        // The pass before ended with the box hidden.
        box->gameObject().SetActive(true);
        const FrameCapture lit = f().Capture();
        // After the 45° turn the faces' middles are at x ±0.71, z −0.71, so 0.72 is just in front
        // of the surface.
        const Color left = scene.ColorOf(lit, {-0.72f, 0.3f, -0.72f});
        const Color right = scene.ColorOf(lit, {0.72f, 0.3f, -0.72f});
        EXPECT_GT(Brightness(left), Brightness(right) + 0.1f) << left << " vs " << right;

        box->gameObject().SetActive(false);
        const FrameCapture empty = f().Capture();
        EXPECT_GT(
            Distance(scene.ColorAtView(lit, 0.5f, 0.5f), scene.ColorAtView(empty, 0.5f, 0.5f)),
            0.2f);
    }
}

TEST_P(WorldLightingTest, FarObjectsTakeTheFogColourNearOnesDoNot) {
    const Color fogColor{0.2f, 0.4f, 1.0f, 1};
    RenderSettings settings;
    settings.fogColor = fogColor;
    // A fraction of the far clip distance: 0.3 × 100 m starts the fog at 30 m. The far box's front
    // at z 89.5 gives (89.5 − 30) / 70 = 0.85, while the near one at 4.5 m is before the start and
    // stays white.
    settings.fogStartFraction = 0.3f;
    f().engine->Provide<RenderSettings>(&settings);
    WorldScene scene(f());
    scene.AddCamera({0, 0, 0}, {0, 0, 1})->farClipPlane = 100.0f;
    scene.AddBox("Near", {1, 1, 1}, WorldScene::Unlit(kWhite), {-1.0f, 0, 5});
    scene.AddBox("Far", {10, 10, 1}, WorldScene::Unlit(kWhite), {15.0f, 0, 90});
    for (const bool fog : {true, false}) {
        SCOPED_TRACE(fog ? "fog" : "no fog");
        // The settings were provided by pointer, so this change has to show in the next capture
        // without providing them again.
        settings.fog = fog;
        const FrameCapture frame = f().Capture();
        const Color nearColor = scene.ColorOf(frame, {-1.0f, 0, 4.5f});
        const Color farColor = scene.ColorOf(frame, {15.0f, 0, 89.5f});
        EXPECT_TRUE(SameColor(nearColor, kWhite, 0.02f));
        if (fog) {
            // About 85% of the way from the fog's start at 30 m to the far clip at 100 m.
            EXPECT_LT(Distance(farColor, fogColor), 0.3f) << farColor;
            EXPECT_GT(Distance(farColor, fogColor), 0.05f) << farColor;
        } else {
            EXPECT_TRUE(SameColor(farColor, kWhite, 0.02f));
        }
    }
}

TEST_P(WorldLightingTest, EmptySceneShowsTheSkyGradientAndTheSunDisc) {
    RenderSettings settings;
    settings.fog = false;
    f().engine->Provide<RenderSettings>(&settings);
    WorldScene scene(f());
    // Points from the scene to the sun, whereas AddSun takes the way the light travels, hence the
    // minus sign below.
    const Vector3 towardSun = glm::normalize(Vector3(0.0f, 0.3f, 1.0f));
    // The sun is behind the camera: it shines toward -Z, down a little.
    scene.AddSun(-towardSun);
    Camera* camera = scene.AddCamera({0, 0, 0}, {0, 0, -1});

    FrameCapture frame = f().Capture();
    const Color top = scene.ColorAtView(frame, 0.5f, 0.98f);
    const Color horizon = scene.ColorAtView(frame, 0.5f, 0.51f);
    EXPECT_GT(Distance(top, horizon), 0.2f);
    EXPECT_LT(Distance(horizon, settings.skyHorizon), 0.08f) << horizon;
    // The top of the view is not straight up, so it shows a mix; it is only required to be nearer
    // the top colour than the horizon's.
    EXPECT_LT(Distance(top, settings.skyTop), Distance(top, settings.skyHorizon)) << top;

    // Turned toward the sun: its disc is brighter than the sky beside it.
    camera->transform().LookAt(towardSun);
    frame = f().Capture();
    // The camera is at the origin, so a point far along the direction falls on the middle of the
    // disc.
    const Color sun = scene.ColorOf(frame, towardSun * 100.0f);
    const Color beside = scene.ColorAtView(frame, 0.15f, 0.5f);
    EXPECT_GT(Brightness(sun), Brightness(beside) + 0.15f) << sun << " vs " << beside;
}

TEST_P(WorldLightingTest, CameraClearFlagsChooseSkyOrBackgroundColour) {
    WorldScene scene(f());
    Camera* camera = scene.AddCamera({0, 0, 0}, {0, 0, 1});
    camera->backgroundColor = Color::FromHex(0x204080);
    const struct {
        Camera::ClearFlags flags;
        bool background;
    } cases[] = {{Camera::ClearFlags::SolidColor, true},
                 {Camera::ClearFlags::DepthOnly, true},
                 {Camera::ClearFlags::Sky, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        camera->clearFlags = c.flags;
        const FrameCapture frame = f().Capture();
        const Color middle = scene.ColorAtView(frame, 0.5f, 0.7f);
        // SameColor returns a result object rather than a plain bool, so it is converted
        // explicitly for the comparison.
        EXPECT_EQ(SameColor(middle, camera->backgroundColor).operator bool(), c.background)
            << middle;
    }
}

// A dark scene (no sun, no ambient) lit only by one light above a white floor.
TEST_P(WorldLightingTest, PointAndSpotLightsLightWhatIsInTheirReach) {
    RenderSettings settings;
    settings.ambientIntensity = 0.0f;
    settings.fog = false;
    f().engine->Provide<RenderSettings>(&settings);
    WorldScene scene(f());
    scene.AddCamera({0, 6, 0}, {0, 0, 10});
    // A sun of zero intensity is still needed: with no directional light at all the default sun
    // would shine.
    scene.AddSun({0, -1, 0.01f}, 0.0f);
    scene.AddMesh("Floor", MeshBuilders::Plane(40, 40, 1, 1), WorldScene::Lit(kWhite), {0, 0, 10});
    GameObject* lamp = scene.engine().CreateObject("Lamp");
    lamp->transform().SetPosition({0, 2, 10});
    // The lamp looks straight down, where +Y would be parallel to the view, so +Z is given as up.
    lamp->transform().LookAt({0, 0, 10}, {0, 0, 1});
    Light* light = lamp->AddComponent<Light>();
    light->range = 6.0f;
    light->intensity = 2.0f;
    light->spotAngle = 60.0f;

    // The lamp hangs 2 m up. The point light's dark spot is √(8² + 2²) = 8.2 m away, past the
    // range of 6. The spot's cone reaches 2 × tan 30° = 1.15 m aside, so 2.5 m is outside it
    // although only 3.2 m away, within range.
    const struct {
        const char* name;
        Light::Type type;
        Vector3 lit;    // a floor point that is lit
        Vector3 unlit;  // one that is not
    } cases[] = {
        {"point light: out of range", Light::Type::Point, {0, 0, 10}, {8, 0, 10}},
        // The spot points straight down with a 60° cone: the floor 2.5 m aside stays dark.
        {"spot light: outside the cone", Light::Type::Spot, {0, 0, 10}, {2.5f, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        light->type = c.type;
        const FrameCapture frame = f().Capture();
        EXPECT_GT(Brightness(scene.ColorOf(frame, c.lit)), 0.5f);
        EXPECT_LT(Brightness(scene.ColorOf(frame, c.unlit)), 0.05f);
    }
}

TEST_P(WorldLightingTest, SurfaceColourIsMaterialTimesTextureTimesVertexColourPlusEmission) {
    SpriteLibrary library;
    Bitmap green(2, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) green.Set(x, y, Color{0, 1, 0, 1});
    }
    library.Add("green", green);
    f().engine->Provide<SpriteLibrary>(&library);
    WorldScene scene(f());
    scene.AddCamera({0, 0, -5}, {0, 0, 0});
    MeshRenderer* box = scene.AddBox("Box", {2, 2, 2}, WorldScene::Unlit(kWhite), {0, 0, 0});
    auto* filter = box->GetComponent<MeshFilter>();

    // Expected colours follow the product and sum by channel: 0.5 grey times green gives 0, 0.5,
    // 0, and 0.2 grey plus 0.5 blue emission gives 0.2, 0.2, 0.7.
    const struct {
        const char* name;
        Color color;
        std::string texture;
        bool redVertices;
        Color emission;
        Color expected;
    } cases[] = {
        {"plain colour", kOrange, "", false, {0, 0, 0, 0}, kOrange},
        {"texture from the library", kWhite, "green", false, {0, 0, 0, 0}, {0, 1, 0, 1}},
        {"texture times colour",
         {0.5f, 0.5f, 0.5f, 1},
         "green",
         false,
         {0, 0, 0, 0},
         {0, 0.5f, 0, 1}},
        {"missing texture draws white", kOrange, "no such picture", false, {0, 0, 0, 0}, kOrange},
        {"vertex colours", kWhite, "", true, {0, 0, 0, 0}, {1, 0, 0, 1}},
        {"emission adds", {0.2f, 0.2f, 0.2f, 1}, "", false, {0, 0, 0.5f, 0}, {0.2f, 0.2f, 0.7f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto material = box->material();
        material->color = c.color;
        material->mainTexture = c.texture;
        material->emission = c.emission;
        Mesh* mesh = filter->OwnMesh();
        // One colour for each vertex, or an empty list, which must take away the red of the case
        // before; otherwise the emission case would lose its green and blue.
        mesh->SetColors(c.redVertices ? std::vector<Color>(mesh->vertexCount(), Color{1, 0, 0, 1})
                                      : std::vector<Color>{});
        const FrameCapture frame = f().Capture();
        EXPECT_TRUE(SameColor(scene.ColorAtView(frame, 0.5f, 0.5f), c.expected, 0.02f));
    }
}

RENDER_TEST_APIS(WorldLightingTest);

}  // namespace
}  // namespace engine

/*
 * Checks the drawing side of the engine without opening a window: materials and meshes shared
 * between renderers, the scene's lists of what to draw, camera choice and projection, quality
 * levels and lazily painted sprites. The fixture supplies an engine and helpers that build a
 * renderer or a camera on its own object. A recurring theme is copy on first request, where asking
 * for an object's own material or mesh replaces the shared one in that component and later calls
 * return the same copy. Quality settings and the sprite library need no engine and are tested
 * alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MeshBuilders.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicsScene.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/QualitySettings.h"

using namespace engine;

namespace {

// One ordinary frame, used where a destroyed object has to be really gone before the next check.
constexpr float kFrame = 1.0f / 60.0f;

struct GraphicsTest : ::testing::Test {
    Engine engine{3};

    // Passing null gives a list with one empty slot, which is not the same as an empty list; the
    // test of the default material clears the list for that reason.
    MeshRenderer* Renderer(const std::string& name, std::shared_ptr<Material> shared) {
        GameObject* object = engine.CreateObject(name);
        object->AddComponent<MeshFilter>()->mesh = MeshBuilders::Box({1, 1, 1});
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->sharedMaterials = {std::move(shared)};
        return renderer;
    }

    // Depth and tag are the parameters because Camera::main chooses by them.
    Camera* MakeCamera(const std::string& name, int depth, const std::string& tag = "Untagged") {
        GameObject* object = engine.CreateObject(name);
        object->SetTag(tag);
        auto* camera = object->AddComponent<Camera>();
        camera->depth = depth;
        return camera;
    }
};

}  // namespace

TEST_F(GraphicsTest, PerRendererMaterialLeavesTheSharedOneAndOtherRenderersAlone) {
    auto paint = MakeMaterial("Paint", Color::FromHex(0x2060FF));
    paint->mainTexture = "stripes";
    MeshRenderer* first = Renderer("first", paint);
    MeshRenderer* second = Renderer("second", paint);

    // Puts a copy in slot 0 of this renderer. Changing the copy leaves paint alone, and the second
    // renderer still points at paint itself.
    std::shared_ptr<Material> own = first->material();
    own->color = Color::FromHex(0xFF0000);
    own->mainTexture = "flames";

    EXPECT_EQ(paint->color, Color::FromHex(0x2060FF));
    EXPECT_EQ(paint->mainTexture, "stripes");
    EXPECT_EQ(second->sharedMaterials[0], paint);
    EXPECT_EQ(first->sharedMaterials[0], own);
    EXPECT_EQ(first->material(), own);  // the copy is made once
    EXPECT_EQ(first->MaterialForSubMesh(0)->color, Color::FromHex(0xFF0000));
}

TEST_F(GraphicsTest, MaterialsCopiesEverySlotOnce) {
    auto paint = MakeMaterial("Paint", Color{});
    auto glass = MakeMaterial("Glass", Color{0.6f, 0.8f, 1.0f, 0.4f});
    MeshRenderer* renderer = Renderer("car", paint);
    renderer->sharedMaterials.push_back(glass);

    // A reference to the renderer's own list, so it shows the slots as they are now, already
    // swapped for copies.
    auto& own = renderer->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], paint);
    EXPECT_NE(own[1], glass);
    own[1]->color.a = 0.9f;
    EXPECT_FLOAT_EQ(glass->color.a, 0.4f);
    // Copied by value on purpose: compared with the reference, the list would be checked against
    // itself. The shared pointers compare by address, so a second round of copying would show.
    const auto firstCopies = own;
    EXPECT_EQ(renderer->materials(), firstCopies);
    EXPECT_EQ(renderer->material(), firstCopies[0]);
}

TEST_F(GraphicsTest, MaterialWithoutAnyGivesAWhiteDefault) {
    MeshRenderer* renderer = Renderer("bare", nullptr);
    renderer->sharedMaterials.clear();
    // Looking up a material for drawing creates nothing and may answer null. The default comes
    // from material().
    EXPECT_EQ(renderer->MaterialForSubMesh(0), nullptr);
    auto material = renderer->material();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->color, Color{});
}

TEST_F(GraphicsTest, SubMeshesPastTheLastMaterialUseTheLast) {
    auto paint = MakeMaterial("Paint", Color{});
    auto tyre = MakeMaterial("Tyre", Color{0.1f, 0.1f, 0.1f, 1.0f});
    MeshRenderer* renderer = Renderer("wheel", paint);
    renderer->sharedMaterials.push_back(tyre);
    EXPECT_EQ(renderer->MaterialForSubMesh(0), paint.get());
    EXPECT_EQ(renderer->MaterialForSubMesh(1), tyre.get());
    // With two slots, sub-mesh 5 falls back to slot 1, the last.
    EXPECT_EQ(renderer->MaterialForSubMesh(5), tyre.get());
}

TEST_F(GraphicsTest, OwnMeshClonesOnceSoDentsStayOnOneObject) {
    auto shared = MeshBuilders::Box({2, 1, 4});
    auto* a = engine.CreateObject("a")->AddComponent<MeshFilter>();
    auto* b = engine.CreateObject("b")->AddComponent<MeshFilter>();
    a->mesh = b->mesh = shared;

    // Swaps the filter's mesh for a private clone and returns it. The filter owns the clone, so
    // the raw pointer is good for as long as the filter keeps that mesh.
    Mesh* own = a->OwnMesh();
    ASSERT_NE(own, shared.get());
    EXPECT_EQ(a->OwnMesh(), own);
    own->MutableVertices()[0].y -= 0.3f;
    // The clone's vertex went down by 0.3, so adding 0.3 must give the shared vertex, which shows
    // the dent stayed in the clone.
    EXPECT_EQ(shared->vertices()[0], own->vertices()[0] + Vector3(0, 0.3f, 0));
    EXPECT_EQ(b->mesh, shared);

    a->mesh = shared;  // a new mesh assigned: the next call copies again
    EXPECT_NE(a->OwnMesh(), shared.get());
    // A filter without a mesh has nothing to clone and answers null.
    auto* none = engine.CreateObject("none")->AddComponent<MeshFilter>();
    EXPECT_EQ(none->OwnMesh(), nullptr);
}

// The copy is told by its identity, not its address: a shared mesh that happens to be made
// where a freed copy was is still copied before it is dented.
TEST_F(GraphicsTest, OwnMeshCopiesAMeshMadeWhereItsOldCopyWas) {
    auto* filter = engine.CreateObject("a")->AddComponent<MeshFilter>();
    const std::shared_ptr<Mesh> original = MeshBuilders::Box({1, 1, 1});
    int reused = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        filter->mesh = original;
        // Kept for its address alone. It dangles after the reset below and must not be
        // dereferenced.
        const Mesh* own = filter->OwnMesh();
        filter->mesh.reset();  // the copy is freed
        // Made straight after the copy is freed, and of the same type, so an allocator is likely
        // to hand out the same address. Several attempts raise the odds.
        auto shared = std::make_shared<Mesh>("Shared");
        if (shared.get() == own) ++reused;
        filter->mesh = shared;
        // If the filter remembered its copy by address, a reused one would pass for its own and
        // the shared mesh would come back uncopied.
        EXPECT_NE(filter->OwnMesh(), shared.get());
    }
    // Allocators that keep freed memory aside (sanitizers) never bring the case about.
    if (reused == 0) GTEST_SKIP() << "no address was reused";
}

// Extents are half sizes: a box of side 1 scaled by 2 has side 2 and an extent of 1 around the
// centre at x = 5.
TEST_F(GraphicsTest, WorldBoundsFollowTheTransform) {
    MeshRenderer* renderer = Renderer("crate", nullptr);
    renderer->transform().SetPosition({5, 0, 0});
    renderer->transform().SetLocalScale({2, 2, 2});
    const Bounds b = renderer->worldBounds();
    EXPECT_NEAR(b.center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-5f);
}

TEST_F(GraphicsTest, SceneListsOnlyActiveEnabledComponents) {
    MeshRenderer* renderer = Renderer("crate", nullptr);
    GameObject* lamp = engine.CreateObject("lamp");
    auto* light = lamp->AddComponent<Light>();
    light->type = Light::Type::Point;
    // First asked for here, after both components were added, and they are listed all the same.
    GraphicsScene& scene = GraphicsScene::Of(engine);
    EXPECT_EQ(engine.Get<GraphicsScene>(), &scene);
    EXPECT_EQ(scene.meshRenderers(), (std::vector<MeshRenderer*>{renderer}));
    EXPECT_EQ(scene.lights(), (std::vector<Light*>{light}));

    // Two ways out of the lists: the renderer's own switch, and the lamp's whole object going
    // inactive.
    renderer->SetEnabled(false);
    lamp->SetActive(false);
    EXPECT_TRUE(scene.meshRenderers().empty());
    EXPECT_TRUE(scene.lights().empty());
    renderer->SetEnabled(true);
    EXPECT_EQ(scene.meshRenderers().size(), 1u);

    engine.Destroy(&renderer->gameObject());
    engine.Frame(kFrame);
    EXPECT_TRUE(scene.meshRenderers().empty());
}

// A tagged camera at depth -1 beats an untagged one at 5, and among tagged ones depth 2 beats -1.
// Taking the winners away one by one, by disabling, destroying and deactivating, walks back down:
// tagged, then high, then low.
TEST_F(GraphicsTest, MainCameraPrefersTheTagThenTheHighestDepth) {
    EXPECT_EQ(Camera::main(engine), nullptr);
    Camera* low = MakeCamera("low", 0);
    Camera* high = MakeCamera("high", 5);
    EXPECT_EQ(Camera::main(engine), high);
    Camera* tagged = MakeCamera("tagged", -1, "MainCamera");
    EXPECT_EQ(Camera::main(engine), tagged);
    Camera* taggedHigher = MakeCamera("taggedHigher", 2, "MainCamera");
    EXPECT_EQ(Camera::main(engine), taggedHigher);

    taggedHigher->SetEnabled(false);
    EXPECT_EQ(Camera::main(engine), tagged);
    engine.Destroy(&tagged->gameObject());
    // Destroy takes effect at the end of a frame, so without this step the tagged camera would
    // still be there.
    engine.Frame(kFrame);
    EXPECT_EQ(Camera::main(engine), high);
    high->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(engine), low);
}

// Viewport x and y run from 0 to 1 with 0.5 in the middle, and z is the distance ahead of the
// camera. An unrotated camera looks along +Z, so from z = -10 the point at z = 0 is 10 ahead.
TEST_F(GraphicsTest, CameraProjectsWhatIsInFrontIntoTheViewport) {
    Camera* camera = MakeCamera("camera", 0);
    camera->transform().SetPosition({0, 2, -10});
    const float aspect = 16.0f / 9.0f;

    const Vector3 ahead = camera->WorldToViewport({0, 2, 0}, aspect);
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);

    const Vector3 upRight = camera->WorldToViewport({1, 3, 0}, aspect);
    EXPECT_GT(upRight.x, 0.5f);  // +X is right
    EXPECT_GT(upRight.y, 0.5f);  // +Y is up
    EXPECT_LT(upRight.x, 1.0f);
    EXPECT_LT(upRight.y, 1.0f);

    EXPECT_LT(camera->WorldToViewport({0, 2, -20}, aspect).z, 0.0f);  // behind

    // Half the vertical field of view up sits on the top edge.
    const float edge = 10.0f * std::tan(glm::radians(camera->fieldOfView * 0.5f));
    // At distance 10 the visible half height is 10 times the tangent of half the field of view.
    // The half width is that times the aspect, so the next check lands on the right edge.
    EXPECT_NEAR(camera->WorldToViewport({0, 2 + edge, 0}, aspect).y, 1.0f, 1e-4f);
    EXPECT_NEAR(camera->WorldToViewport({edge * aspect, 2, 0}, aspect).x, 1.0f, 1e-4f);
}

TEST_F(GraphicsTest, CameraFollowsItsRotationAndRoundTrips) {
    Camera* camera = MakeCamera("camera", 0);
    camera->transform().SetPosition({10, 5, 10});
    const Vector3 target(0, 0, 0);
    camera->transform().LookAt(target);
    const float aspect = 1.5f;
    const Vector3 centre = camera->WorldToViewport(target, aspect);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    // The square root of 100 + 25 + 100, which is 15.
    EXPECT_NEAR(centre.z, glm::length(Vector3(10, 5, 10)), 1e-3f);

    const Vector3 world(1, 2, -3);
    const Vector3 viewport = camera->WorldToViewport(world, aspect);
    // The z from WorldToViewport goes back in as the distance, without which a viewport point
    // would stand for a whole line of world points.
    const Vector3 back = camera->ViewportToWorldPoint(viewport, aspect);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);

    // Goes the other way round, viewport to world and back, so both conversions must honour the
    // orthographic switch.
    camera->orthographic = true;
    const Vector3 ortho = camera->ViewportToWorldPoint({0.9f, 0.2f, 7.0f}, aspect);
    const Vector3 again = camera->WorldToViewport(ortho, aspect);
    EXPECT_NEAR(again.x, 0.9f, 1e-4f);
    EXPECT_NEAR(again.y, 0.2f, 1e-4f);
}

TEST_F(GraphicsTest, ProjectionMapsTheClipPlanesToTheDepthRange) {
    Camera* camera = MakeCamera("camera", 0);
    camera->nearClipPlane = 0.5f;
    camera->farClipPlane = 200.0f;
    const Matrix4 projection = camera->ProjectionMatrix(1.0f);
    // Takes a view-space distance, positive in front of the camera, and divides by w to get the
    // depth after projection: -1 at the near plane and 1 at the far one.
    auto depth = [&](float viewZ) {
        const glm::vec4 clip = projection * glm::vec4(0, 0, viewZ, 1);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depth(0.5f), -1.0f, 1e-4f);
    EXPECT_NEAR(depth(200.0f), 1.0f, 1e-4f);
    // Farther points must get greater depth, or a depth test would draw them in the wrong order.
    EXPECT_GT(depth(50.0f), depth(10.0f));
    // A silly aspect does not give a broken matrix.
    const Matrix4 guarded = camera->ProjectionMatrix(0.0f);
    // An aspect of 0 would put a division by zero into the horizontal scale, so the camera has to
    // guard against it.
    EXPECT_TRUE(std::isfinite(guarded[0][0]));
}

TEST_F(GraphicsTest, CullingMaskSelectsLayers) {
    Camera* camera = MakeCamera("camera", 0);
    // One bit per layer: bits 0 and 5 give the value 33.
    camera->cullingMask = (1u << 0) | (1u << 5);
    EXPECT_TRUE(camera->DrawsLayer(0));
    EXPECT_TRUE(camera->DrawsLayer(5));
    EXPECT_FALSE(camera->DrawsLayer(4));
    // A 32-bit mask covers layers 0 to 31. Shifting by 32 or by a negative count is undefined in
    // C++, so such layers need an answer of their own: not drawn.
    EXPECT_FALSE(camera->DrawsLayer(32));
    EXPECT_FALSE(camera->DrawsLayer(-1));
}

TEST(QualitySettingsTest, StartsAtGoodWithFourNamedLevels) {
    QualitySettings quality;
    EXPECT_EQ(quality.names(), (std::vector<std::string>{"Fastest", "Fast", "Good", "Beautiful"}));
    EXPECT_EQ(quality.current().name, "Good");
    // Every level step costs more than the one below.
    for (size_t i = 1; i < quality.levels.size(); ++i) {
        const auto& lower = quality.levels[i - 1];
        const auto& higher = quality.levels[i];
        // The first three settings may stay equal between neighbouring levels; particle density
        // has to rise at every step.
        EXPECT_GE(higher.renderScale, lower.renderScale);
        EXPECT_GE(higher.shadowResolution, lower.shadowResolution);
        EXPECT_GE(higher.antiAliasing, lower.antiAliasing);
        EXPECT_GT(higher.particleDensity, lower.particleDensity);
    }
    EXPECT_EQ(quality.levels[0].shadowResolution, 0);
}

// With four levels the valid range is 0 to 3: 1000 becomes 3 and -1000 becomes 0, each with a
// warning, while 0 and 3 themselves pass silently.
TEST(QualitySettingsTest, OutOfRangeLevelsClampWithAWarning) {
    struct Case {
        int asked;
        int expected;
        bool warns;
    };
    const Case cases[] = {{-1, 0, true}, {0, 0, false},   {3, 3, false},
                          {4, 3, true},  {1000, 3, true}, {-1000, 0, true}};
    for (const Case& c : cases) {
        // A new sink for each case, so an earlier warning is not counted again.
        MemoryLogSink log;
        QualitySettings quality;
        quality.SetQualityLevel(c.asked);
        EXPECT_EQ(quality.level(), c.expected) << c.asked;
        EXPECT_EQ(quality.current().name, quality.levels[c.expected].name) << c.asked;
        const bool warned = !log.lines.empty() && log.lines.back().level == LogLevel::Warning;
        EXPECT_EQ(warned, c.warns) << c.asked;
    }
}

// The version lets a user of the settings notice a change by comparing numbers, so a call that
// leaves everything as it was must not raise it.
TEST(QualitySettingsTest, VersionBumpsOnChangeOnly) {
    QualitySettings quality;
    const uint64_t start = quality.version();
    quality.SetQualityLevel(quality.level());
    EXPECT_EQ(quality.version(), start);
    quality.SetQualityLevel(0);
    EXPECT_GT(quality.version(), start);
    const uint64_t afterChange = quality.version();
    quality.SetQualityLevel(-5);  // clamps to the level already in use
    EXPECT_EQ(quality.version(), afterChange);
    // The level stays at 0; turning off expensive changes is enough to count as a change.
    quality.SetQualityLevel(0, false);
    EXPECT_GT(quality.version(), afterChange);
    EXPECT_FALSE(quality.expensiveChangesAllowed());
}

TEST(QualitySettingsTest, EditedLevelsStayInRange) {
    MemoryLogSink log;
    QualitySettings quality;
    quality.SetQualityLevel(3);
    quality.levels.resize(2);
    const uint64_t before = quality.version();
    // The levels are edited directly, so this call is what brings the chosen level back in range:
    // 3 of four becomes 1 when two are left.
    quality.LevelsChanged();
    EXPECT_GT(quality.version(), before);
    EXPECT_EQ(quality.level(), 1);
    EXPECT_EQ(quality.current().name, "Fast");

    quality.levels.clear();
    quality.LevelsChanged();
    EXPECT_EQ(quality.current().particleDensity, 1.0f);  // a usable default, no crash
    // With no levels at all, any request is out of range and warns.
    quality.SetQualityLevel(2);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().level, LogLevel::Warning);
}

namespace engine {
namespace {

// A picture given as a painter is painted the first time its pixels are wanted, once; asking
// whether the library has it paints nothing.
TEST(SpriteLibraryTest, PaintersRunWhenThePictureIsFirstWanted) {
    int painted = 0;
    SpriteLibrary library;
    // The painter holds painted by reference, so the count shows exactly when and how often it
    // ran.
    library.Paint("dot", [&painted] {
        ++painted;
        Bitmap dot(1, 1);
        dot.Set(0, 0, Color{0, 1, 0, 1});
        return dot;
    });
    // Registering the painter already counts as a change, before anything is painted.
    const uint64_t version = library.version();
    EXPECT_GT(version, 0u);
    EXPECT_TRUE(library.Has("dot"));
    EXPECT_FALSE(library.Has("other"));
    EXPECT_FALSE(library.all().at("dot")->painted());
    EXPECT_EQ(painted, 0);

    // The first Find runs the painter and keeps the bitmap; the second returns the same pointer
    // and the count stays at 1.
    const Bitmap* dot = library.Find("dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->width, 1);
    EXPECT_EQ(dot->At(0, 0).g, 1.0f);
    EXPECT_EQ(library.Find("dot"), dot);
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(library.all().at("dot")->painted());
    EXPECT_EQ(library.Find("other"), nullptr);
    EXPECT_EQ(library.version(), version);  // painting is not a change
}

}  // namespace
}  // namespace engine

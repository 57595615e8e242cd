// A dent shows in the next frame: the body's own mesh is uploaded again once, and drawn dented;
// and a car after a race's worth of crashes is drawn dented, not spiked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/MeshCache.h"
#include "game/content/GameSetup.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarDamageCharp.h"
#include "game/vehicle/GlassShatter.h"
#include "tests/game/vehicle/CarWreckSupport.h"
#include "tests/render/WorldScene.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

const Color kRed{1, 0, 0, 1};

class CarDentDrawingTest : public RenderTest {};

// A red panel seen from above, dented outwards at its right edge by a hit along +X.
TEST_P(CarDentDrawingTest, ADentIsDrawnInTheNextFrameAfterOneUpload) {
    WorldScene scene(f());
    scene.AddCamera({0, 10, 0}, {0, 0, 0}, {0, 0, 1});
    GameObject* car = f().engine->CreateObject("car");
    car->SetActive(false);
    auto* damage = car->AddComponent<CarDamageCharp>();
    MeshRenderer* panel = scene.AddMesh("Body", MeshBuilders::Plane(4, 4, 20, 20),
                                        WorldScene::Unlit(kRed), {0, 0, 0});
    panel->transform().SetParent(&car->transform());
    damage->DeformMeshes = {panel->GetComponent<MeshFilter>()};
    damage->deformNoise = 0.0f;
    car->SetActive(true);
    const Mesh& mesh = *panel->GetComponent<MeshFilter>()->mesh;
    const MeshCache& cache = f().render->world()->meshes();

    const Vector3 bulge(2.3f, 0, 0), farAlongTheEdge(2.3f, 0, 1.8f);
    FrameCapture frame = f().Capture();
    EXPECT_FALSE(SameColor(scene.ColorOf(frame, bulge), kRed));
    EXPECT_TRUE(SameColor(scene.ColorOf(frame, {1.8f, 0, 0}), kRed));
    EXPECT_EQ(cache.UploadsOf(mesh.id()), 1);

    Collision hit;
    hit.relativeVelocity = {50, 0, 0};
    ContactPoint contact;
    contact.point = {2, 0, 0};
    hit.contacts = {contact};
    damage->OnCollisionEnter(hit);

    frame = f().Capture();
    EXPECT_TRUE(SameColor(scene.ColorOf(frame, bulge), kRed));
    EXPECT_FALSE(SameColor(scene.ColorOf(frame, farAlongTheEdge), kRed));
    EXPECT_EQ(cache.UploadsOf(mesh.id()), 2);
    f().Capture();
    EXPECT_EQ(cache.UploadsOf(mesh.id()), 2);
}

RENDER_TEST_APIS(CarDentDrawingTest);

// What a frame shows of a car: the pixels that differ from the same view without it.
struct CarPixels {
    std::vector<bool> mask;
    int count = 0;
};

CarPixels CarIn(const FrameCapture& frame, const FrameCapture& empty) {
    CarPixels car;
    car.mask.assign(static_cast<size_t>(frame.width * frame.height), false);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (Distance(frame.At(x, y), empty.At(x, y)) > 0.06f) {
                car.mask[static_cast<size_t>(y * frame.width + x)] = true;
                ++car.count;
            }
        }
    }
    return car;
}

// How much the shading of a car jumps from one pixel to the next, on average over the pixels
// of the car whose right and lower neighbours are the car too: a smooth body shades gently,
// a cloud of spikes flickers from pixel to pixel.
float Roughness(const FrameCapture& frame, const CarPixels& car) {
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y + 1 < frame.height; ++y) {
        for (int x = 0; x + 1 < frame.width; ++x) {
            auto in = [&](int px, int py) {
                return car.mask[static_cast<size_t>(py * frame.width + px)];
            };
            if (!in(x, y) || !in(x + 1, y) || !in(x, y + 1)) continue;
            const float here = Brightness(frame.At(x, y));
            sum += std::abs(Brightness(frame.At(x + 1, y)) - here) +
                   std::abs(Brightness(frame.At(x, y + 1)) - here);
            ++count;
        }
    }
    return count ? static_cast<float>(sum / count) : 0.0f;
}

// Share of one car's pixels that are not another's.
float OutsideShare(const CarPixels& car, const CarPixels& other) {
    int outside = 0;
    for (size_t i = 0; i < car.mask.size(); ++i) outside += car.mask[i] && !other.mask[i];
    return car.count ? static_cast<float>(outside) / static_cast<float>(car.count) : 0.0f;
}

// Share of the car's pixels in one frame that look clearly different in another.
float ChangedShare(const FrameCapture& a, const FrameCapture& b, const CarPixels& car) {
    int changed = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (car.mask[static_cast<size_t>(y * a.width + x)] &&
                Distance(a.At(x, y), b.At(x, y)) > 0.1f) {
                ++changed;
            }
        }
    }
    return car.count ? static_cast<float>(changed) / static_cast<float>(car.count) : 0.0f;
}

// The game's content in a small offscreen window: a grey floor in a scene of its own, under a
// sun that casts no shadows (so that the car's pixels are the car's alone).
class CarWreckDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        options.width = 480;
        options.height = 270;
        std::string error;
        window = Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        testsupport::LoadGameServices(services);
        store = std::make_unique<PreferenceStore>(dir.path() / "prefs.sqlite3");
        engine = std::make_unique<Engine>(7);
        InstallGame(*engine, *store, services);
        render = &engine->AddSystem<RenderSystem>(*engine, *window);
        ASSERT_TRUE(render->ready()) << render->error();
        engine->scenes().Register("wreckShots", [this](SceneBuild& build) {
            Engine& e = build.engine();
            GameObject* floor = e.CreateObject("Floor");
            floor->AddComponent<MeshFilter>()->mesh = MeshBuilders::Plane(40, 40, 1, 1);
            floor->AddComponent<MeshRenderer>()->sharedMaterials = {
                WorldScene::Lit(Color::FromHex(0x6A6A6A))};
            auto* ground = floor->AddComponent<BoxCollider>();
            ground->SetCenter({0, -0.5f, 0});
            ground->SetSize({40, 1, 40});
            wall = ground;
            GameObject* sun = e.CreateObject("Sun");
            sun->transform().SetRotation(
                glm::quatLookAtLH(glm::normalize(Vector3(0.5f, -1.0f, -0.7f)), Vector3(0, 1, 0)));
            auto* light = sun->AddComponent<Light>();
            light->type = Light::Type::Directional;
            light->shadows = false;
            GameObject* eye = e.CreateObject("Main Camera");
            eye->SetTag("MainCamera");
            camera = eye->AddComponent<Camera>();
            camera->fieldOfView = 38.0f;
        });
        engine->scenes().LoadScene("wreckShots");
        engine->Frame(1.0f / 60.0f);
    }
    void TearDown() override {
        engine.reset();
        window.reset();
    }

    // A frame from a point, looking at where the car stands; kept in RUSTWING_SCREENSHOT_DIR
    // if that is set.
    FrameCapture ShotFrom(const Vector3& eye, const std::string& name) {
        camera->transform().SetPosition(eye);
        camera->transform().LookAt({0, 0.6f, 0});
        engine->Frame(1.0f / 60.0f);
        FrameCapture frame;
        std::string error;
        EXPECT_TRUE(render->CaptureFrame(frame, error)) << error;
        if (const char* folder = std::getenv("RUSTWING_SCREENSHOT_DIR")) {
            const std::string file = std::string(folder) + "/" + name + ".png";
            EXPECT_TRUE(render->SaveScreenshot(file, error)) << error;
        }
        return frame;
    }

    testsupport::TempDir dir{"rustwing-wreck-shots"};
    std::unique_ptr<Window> window;
    GameServices services;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
    Camera* camera = nullptr;
    Collider* wall = nullptr;  // what strikes the car
};

// Sixty blows from every side, a quarter of them at full racing speed: the body, its panels and
// trim stay a closed, smooth surface within maxDeform of their shape (no vertex farther, no
// edge torn or crushed, nothing folded over, no seam open), and the picture shows a car that
// is dented all over but shades as smoothly as it did whole.
TEST_F(CarWreckDrawingTest, SixtyCrashesFromAllRoundLeaveADentedCarNotSpikes) {
    const Vector3 front(-4.4f, 2.4f, 5.6f), back(4.4f, 2.4f, -5.6f);
    const FrameCapture emptyFront = ShotFrom(front, "wreck_empty_front");
    const FrameCapture emptyBack = ShotFrom(back, "wreck_empty_back");
    GameObject* car = engine->Instantiate("car1prefab", Vector3(0.0f), IdentityRotation());
    ASSERT_NE(car, nullptr);
    for (int i = 0; i < 30; ++i) engine->Frame(1.0f / 60.0f);  // settled on its wheels
    auto* damage = car->GetComponent<CarDamageCharp>();
    std::vector<std::vector<Vector3>> rest;
    for (const auto& filter : damage->DeformMeshes) rest.push_back(filter->mesh->vertices());
    const FrameCapture wholeFront = ShotFrom(front, "car_whole_front");
    const FrameCapture wholeBack = ShotFrom(back, "car_whole_back");

    wreck::HitsAllRound crashes(5, wreck::kCrashes), wrecks(6, wreck::kWrecks);
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE((i % 4 == 3 ? wrecks : crashes).Strike(*damage, *wall));
    }
    // The first hard blow shattered the glass.
    for (const auto& pane : car->GetComponent<CarControl>()->shatteredParts) {
        if (GameObject* glass = pane.get()) glass->SetActive(false);
    }
    const FrameCapture wreckFront = ShotFrom(front, "car_wreck_front");
    const FrameCapture wreckBack = ShotFrom(back, "car_wreck_back");

    for (size_t i = 0; i < rest.size(); ++i) {
        const MeshFilter& part = *damage->DeformMeshes[i];
        SCOPED_TRACE(part.gameObject().name());
        const wreck::Shape shape = wreck::Measure(*part.mesh, rest[i]);
        EXPECT_LE(shape.farthest, damage->maxDeform + 1e-4f);
        EXPECT_GE(shape.leastStretch, 0.25f);
        EXPECT_LE(shape.mostStretch, 2.5f);
        EXPECT_EQ(shape.folded, 0);
        EXPECT_EQ(shape.seamGap, 0.0f);
        if (i > 0) {
            EXPECT_LT(wreck::PanelDrift(*damage->DeformMeshes[0], rest[0], part, rest[i]), 0.06f);
        }
    }

    const struct {
        const FrameCapture &empty, &whole, &wrecked;
        const char* view;
    } views[] = {{emptyFront, wholeFront, wreckFront, "front"},
                 {emptyBack, wholeBack, wreckBack, "back"}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const CarPixels whole = CarIn(v.whole, v.empty), wrecked = CarIn(v.wrecked, v.empty);
        ASSERT_GT(whole.count, 5000);
        // Still a car, pushed in (a spike would stick out past where the whole car was).
        EXPECT_GT(wrecked.count, whole.count * 7 / 10);
        EXPECT_LT(OutsideShare(wrecked, whole), 0.02f);
        // Dented all over, yet shaded smoothly.
        EXPECT_GT(ChangedShare(v.whole, v.wrecked, whole), 0.3f);
        EXPECT_LT(Roughness(v.wrecked, wrecked), 1.8f * Roughness(v.whole, whole));
    }
}

}  // namespace
}  // namespace engine

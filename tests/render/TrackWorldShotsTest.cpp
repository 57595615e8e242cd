// Each track's world drawn from its intro flight: real frames through the offscreen driver.
// With RUSTWING_TRACK_SHOTS set to a folder, the frames are also saved there as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/content/GameSetup.h"
#include "game/content/tracks/TrackWorld.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine;

// One track to photograph: the index chooses the world to build, the name labels the test and its
// saved pictures.
struct ShotCase {
    int track;
    const char* name;
};

// GoogleTest finds this overload by argument lookup and prints the track's name instead of the
// struct's raw bytes.
void PrintTo(const ShotCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds the whole game around one track in an offscreen window. SetUp leaves a loaded scene with
// the world, a camera and a car, and the tests then move that camera from point to point through
// ShotFrom.
class TrackWorldShotsTest : public ::testing::TestWithParam<ShotCase> {
  protected:
    // The order matters: the render system needs an open window and an engine, and the scene must
    // be registered before it is loaded. A failed ASSERT leaves SetUp early; GoogleTest then skips
    // the test body but still runs TearDown.
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        options.width = 960;
        options.height = 540;
        std::string error;
        window = Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        testsupport::LoadGameServices(services);
        // Preferences go to a temporary folder, so a run starts without saved settings from
        // another.
        store = std::make_unique<PreferenceStore>(dir.path() / "prefs.sqlite3");
        engine = std::make_unique<Engine>(3);
        InstallGame(*engine, *store, services);
        render = &engine->AddSystem<RenderSystem>(*engine, *window);
        ASSERT_TRUE(render->ready()) << render->error();
        const int track = GetParam().track;
        // The track is captured by value because the builder is stored and must not refer to a
        // local of SetUp.
        engine->scenes().Register("trackShots", [this, track](SceneBuild& build) {
            Engine& e = build.engine();
            world = BuildTrackWorld(e, track);
            GameObject* eye = e.CreateObject("Main Camera");
            eye->SetTag("MainCamera");
            camera = eye->AddComponent<Camera>();
            camera->farClipPlane = 700.0f;
            // Needs at least one respawn point; the car starts at the first.
            const Transform& spawn = *world.respawns.front();
            e.Instantiate("car1prefab", spawn.position(), spawn.rotation());
        });
        engine->scenes().LoadScene("trackShots");
        // Runs one frame after the load, so that the tests can use the world and camera straight
        // away.
        engine->Frame(1.0f / 60.0f);
    }
    // The render system holds on to the window it was given, so the engine goes first. Resetting
    // an empty pointer does nothing, which covers a SetUp that stopped early.
    void TearDown() override {
        engine.reset();
        window.reset();
    }

    // Copies the point's pose to the camera and runs a frame before reading the picture back. Each
    // shot therefore moves the game on by a sixtieth of a second.
    FrameCapture ShotFrom(const Transform& point, const std::string& label) {
        camera->transform().SetPositionAndRotation(point.position(), point.rotation());
        engine->Frame(1.0f / 60.0f);
        FrameCapture frame;
        std::string error;
        EXPECT_TRUE(render->CaptureFrame(frame, error)) << error;
        // Without the variable getenv returns null and nothing is saved. With it, track 1 gives
        // names such as RedCanyon_flight0.png.
        if (const char* folder = std::getenv("RUSTWING_TRACK_SHOTS")) {
            const std::string file =
                std::string(folder) + "/" + GetParam().name + "_" + label + ".png";
            EXPECT_TRUE(render->SaveScreenshot(file, error)) << error;
        }
        return frame;
    }

    // The drawn world; hidden, the frame shows the track's own sky alone.
    GameObject* Scenery() const {
        // Null when the root has no such child; the tests assert on that before using it.
        Transform* found = world.root->transform().Find("Scenery");
        return found ? &found->gameObject() : nullptr;
    }

    // Declared before the store, so it is destroyed after it: the store's file lies in this
    // folder.
    testsupport::TempDir dir{"rustwing-track-shots"};
    std::unique_ptr<Window> window;
    GameServices services;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<Engine> engine;
    // Points into the engine and is not to be used once the engine is reset.
    RenderSystem* render = nullptr;
    // Filled in by the scene builder, not by SetUp itself.
    TrackWorld world;
    Camera* camera = nullptr;
};

// Share of sampled pixels that differ clearly between two frames of the same size.
float ChangedShare(const FrameCapture& a, const FrameCapture& b) {
    int changed = 0, total = 0;
    // A 960×540 frame gives 160 by 90 samples, 14400 in all.
    for (int y = 0; y < a.height; y += 6) {
        for (int x = 0; x < a.width; x += 6) {
            const Color p = a.At(x, y), q = b.At(x, y);
            // Adds the differences of the three channels, so a small shift in each can count
            // together. The comparison yields 0 or 1.
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.08f;
            ++total;
        }
    }
    // A frame without pixels gives 0 instead of a division by zero.
    return total ? static_cast<float>(changed) / static_cast<float>(total) : 0.0f;
}

// Distinct colours among the sampled pixels, coarsely binned: a picture, not a flat fill.
size_t Colours(const FrameCapture& frame) {
    std::set<int> bins;
    for (int y = 0; y < frame.height; y += 4) {
        for (int x = 0; x < frame.width; x += 4) {
            const Color c = frame.At(x, y);
            // Each channel falls into 0 to 15 and becomes one base-16 digit, so white is 15·256 +
            // 15·16 + 15 = 4095. Shades closer than a fifteenth mostly share a bin.
            bins.insert(static_cast<int>(c.r * 15) * 256 + static_cast<int>(c.g * 15) * 16 +
                        static_cast<int>(c.b * 15));
        }
    }
    return bins.size();
}

TEST_P(TrackWorldShotsTest, EveryPointOfTheIntroFlightShowsTheWorldNotAnEmptySky) {
    ASSERT_NE(world.root, nullptr);
    GameObject* scenery = Scenery();
    ASSERT_NE(scenery, nullptr);
    for (size_t i = 0; i < world.cameraTargets.size(); ++i) {
        SCOPED_TRACE("CameraTarget" + std::to_string(i));
        const FrameCapture shot = ShotFrom(*world.cameraTargets[i], "flight" + std::to_string(i));
        // The second shot is taken from the same point without the scenery. Whatever lies outside
        // it is in both pictures and adds little to the difference.
        scenery->SetActive(false);
        const FrameCapture sky = ShotFrom(*world.cameraTargets[i], "sky" + std::to_string(i));
        scenery->SetActive(true);
        // Of 14400 samples, more than 5040 must change.
        EXPECT_GT(ChangedShare(shot, sky), 0.35f);
        EXPECT_GT(Colours(shot), 40u);
    }
}

// A driver's view every so often round the lap (or from behind every spawn point of an arena)
// shows the world too: no stretch of road where the camera sees only sky.
TEST_P(TrackWorldShotsTest, DriversViewsRoundTheTrackShowTheWorld) {
    GameObject* scenery = Scenery();
    ASSERT_NE(scenery, nullptr);
    // Only a movable viewpoint; ShotFrom copies its pose to the real camera.
    GameObject* eye = engine->CreateObject("Eye");
    const size_t n = world.waypoints.size();
    // A world without waypoints is treated as an arena, with one view per respawn point.
    const int views = n ? 6 : static_cast<int>(world.respawns.size());
    for (int k = 0; k < views; ++k) {
        SCOPED_TRACE("view " + std::to_string(k));
        Vector3 from, to;
        if (n) {
            // Spreads the views evenly: 24 waypoints give 0, 4, 8, 12, 16 and 20.
            const size_t i = n * static_cast<size_t>(k) / static_cast<size_t>(views);
            from = world.waypoints[i]->position() + Vector3(0, 2.5f, 0);
            // Looks three waypoints ahead; the remainder wraps round the lap, so the last waypoint
            // looks at number 2.
            to = world.waypoints[(i + 3) % n]->position() + Vector3(0, 1.0f, 0);
        } else {
            const Transform& spawn = *world.respawns[static_cast<size_t>(k)];
            from = spawn.position() - spawn.forward() * 6.0f + Vector3(0, 2.5f, 0);
            to = spawn.position() + spawn.forward() * 20.0f;
        }
        eye->transform().SetPosition(from);
        eye->transform().LookAt(to);
        const FrameCapture shot = ShotFrom(eye->transform(), "view" + std::to_string(k));
        scenery->SetActive(false);
        const FrameCapture sky = ShotFrom(eye->transform(), "viewsky" + std::to_string(k));
        scenery->SetActive(true);
        EXPECT_GT(ChangedShare(shot, sky), 0.35f);
        EXPECT_GT(Colours(shot), 40u);
    }
}

// The names end up in the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Tracks, TrackWorldShotsTest,
                         ::testing::Values(ShotCase{0, "HarborRing"}, ShotCase{1, "RedCanyon"},
                                           ShotCase{2, "ScrapyardBowl"}, ShotCase{3, "ThePit"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A computer car laps each circuit: the road, its walls and the waypoint path make a lap that
// a computer driver finishes, in order, in a sane time, without falling off.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>

#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "tests/game/tracks/TrackTestSupport.h"

using namespace engine;

namespace {

// Puts one computer-driven car on a lap track and steps the simulation until it has two full laps,
// enters a death trigger or runs out of time. The driver steers by the track's waypoints while a
// LapRecorder on the same car counts checkpoints and stamps each crossing of the start line. The
// checks afterwards read what those components gathered, and a position trace is attached to the
// failures it can explain.
struct LapCase {
    int track;
    const char* name;
};

// GoogleTest finds this overload through the argument's namespace and prints the track's name
// instead of the struct's raw bytes.
void PrintTo(const LapCase& c, std::ostream* out) {
    *out << c.name;
}

class TrackLapTest : public ::testing::TestWithParam<LapCase> {};

TEST_P(TrackLapTest, AComputerCarDrivesTwoLapsThroughEveryCheckpointInOrder) {
    tracktest::TrackScene scene(GetParam().track);
    const TrackWorld& world = scene.world;
    ASSERT_TRUE(world.laps);
    ASSERT_GE(world.respawns.size(), 2u);

    // Slot 0 is the player's, so the computer car takes slot 1; the size check above keeps this
    // index valid.
    const Transform& grid = *world.respawns[1];
    GameObject* car = scene.engine.Instantiate("car1prefab", grid.position(), grid.rotation());
    ASSERT_NE(car, nullptr);
    auto* driver = car->AddComponent<AiDriver>();
    driver->mode = AiDriver::Mode::FollowWaypoints;
    driver->passRadius = 10;
    driver->SetWaypoints(world.waypoints);
    auto* laps = car->AddComponent<tracktest::LapRecorder>();
    laps->checkpoints = world.checkpoints;
    auto* controller = car->GetComponent<VehicleController>();
    auto* body = car->GetComponent<Rigidbody>();
    ASSERT_NE(controller, nullptr);

    std::ostringstream trace;
    float next = 0.0f, top = 0.0f;
    const float seconds = scene.Run(240.0f, [&] {
        const float t = static_cast<float>(scene.engine.time().timeSinceLevelLoad);
        top = std::max(top, controller->speed());
        // Writes one trace line per two simulated seconds, however many steps run in between.
        if (t >= next) {
            const Vector3 p = body->position();
            trace << t << "s (" << p.x << ", " << p.y << ", " << p.z << ") " << controller->speed()
                  << " km/h wp " << driver->currentWaypoint() << " cp " << laps->nextCheckpoint
                  << "\n";
            next += 2.0f;
        }
        return laps->died || laps->laps() >= 2;
    });

    EXPECT_FALSE(laps->died) << "fell into " << laps->diedIn << "\n" << trace.str();
    // This must stop the test on failure: two laps mean three line crossings, and the loop below
    // reads entries 0, 1 and 2.
    ASSERT_GE(laps->laps(), 2) << "after " << seconds << " s\n" << trace.str();
    EXPECT_EQ(laps->skipped, 0);
    EXPECT_EQ(driver->timesStuck(), 0) << trace.str();
    EXPECT_EQ(controller->resetCount(), 0) << trace.str();
    for (int lap = 0; lap < 2; ++lap) {
        // Timed from line to line, so the run-up from the grid is not part of lap 1. Crossings at
        // 3, 48 and 92 s give laps of 45 and 44 s.
        const float time = laps->lineCrossings[lap + 1] - laps->lineCrossings[lap];
        EXPECT_GT(time, 20.0f) << "lap " << lap + 1;
        EXPECT_LT(time, 75.0f) << "lap " << lap + 1;
        RecordProperty("lap" + std::to_string(lap + 1) + "Seconds", std::to_string(time));
        std::printf("[ lap      ] %s lap %d: %.1f s (%.0f m, top %.0f km/h)\n", GetParam().name,
                    lap + 1, time, world.lapLength, top);
    }
}

INSTANTIATE_TEST_SUITE_P(LapTracks, TrackLapTest,
                         ::testing::Values(LapCase{0, "HarborRing"}, LapCase{1, "RedCanyon"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

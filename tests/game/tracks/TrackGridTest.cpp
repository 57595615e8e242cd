// A full grid: the player's point and four computer cars' points, every car a computer car,
// get away from the line together and finish a lap without leaving the track.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "tests/game/tracks/TrackTestSupport.h"

using namespace engine;

namespace {

// The parameter is the track's index.
class TrackGridTest : public ::testing::TestWithParam<int> {};

TEST_P(TrackGridTest, FiveComputerCarsFromTheGridAllFinishTheFirstLap) {
    tracktest::TrackScene scene(GetParam());
    const TrackWorld& world = scene.world;
    std::vector<tracktest::LapRecorder*> cars;
    std::vector<AiDriver*> drivers;
    for (size_t k = 0; k < 5; ++k) {
        const Transform& slot = *world.respawns[k];
        GameObject* car = scene.engine.Instantiate("car1prefab", slot.position(), slot.rotation());
        auto* driver = car->AddComponent<AiDriver>();
        driver->passRadius = 10;
        // Drivers and lap recorders get the track's own waypoints and checkpoints, so the cars
        // steer by one list and their laps are counted by the other.
        driver->SetWaypoints(world.waypoints);
        drivers.push_back(driver);
        auto* laps = car->AddComponent<tracktest::LapRecorder>();
        laps->checkpoints = world.checkpoints;
        cars.push_back(laps);
    }
    // Looks at the cars in grid order: one that has died ends the run, one still short of a lap
    // keeps it going. It otherwise stops once each car has a lap, or at the limit of 150 s.
    const float seconds = scene.Run(150.0f, [&] {
        for (const auto* car : cars) {
            if (car->died) return true;
            if (car->laps() < 1) return false;
        }
        return true;
    });
    for (size_t k = 0; k < cars.size(); ++k) {
        SCOPED_TRACE("car on Respawn" + std::to_string(k));
        // The run may have ended by a death or by the time limit, so the outcome is checked again
        // for each car, with its grid slot in the message.
        EXPECT_FALSE(cars[k]->died) << cars[k]->diedIn;
        EXPECT_GE(cars[k]->laps(), 1) << "after " << seconds << " s";
        EXPECT_EQ(cars[k]->skipped, 0);
        // Printed for information only; getting stuck does not fail the test.
        std::printf("[ grid     ] track %d car %zu: laps %d, stuck %d times\n", GetParam(), k,
                    cars[k]->laps(), drivers[k]->timesStuck());
    }
}

INSTANTIATE_TEST_SUITE_P(LapTracks, TrackGridTest, ::testing::Values(0, 1));

}  // namespace

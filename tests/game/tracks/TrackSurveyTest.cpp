// Every car model laps both circuits under the computer driver, alone and in a full grid: every
// checkpoint in order, never into the sea or over a drop, never held up for long, never on its
// roof or side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "game/vehicle/CarControl.h"
#include "tests/game/tracks/TrackTestSupport.h"

using namespace engine;

namespace {

// Drives cars round the lap tracks under a watcher that notices what a lap count alone would miss:
// no progress, rolling over, damage. WatchedCar::Spawn places a car and wires its driver and
// recorder, then the test calls Step once after each simulated frame until every car is finished
// or one has failed. The solo test covers each model on each track and also stops at the first
// flip or wreck. The grid test runs five seeded random cars together, accepts wrecks and only
// reports flips.
constexpr int kLaps = 2;
// A car whose driver has not taken a new waypoint (18 m apart) for this long is stuck.
constexpr float kStuckSeconds = 10.0f;
// Tilted further than this (the body's up this low) the car is on its side or roof.
constexpr float kFlippedUp = 0.2f;

// One car under watch: laps and gates from its LapRecorder, plus progress and attitude seen
// every physics step.
struct WatchedCar {
    GameObject* object = nullptr;
    AiDriver* driver = nullptr;
    VehicleController* controller = nullptr;
    CarControl* control = nullptr;
    Rigidbody* body = nullptr;
    tracktest::LapRecorder* laps = nullptr;
    int model = 0;

    // Starts at a value that matches no waypoint index, so the first step counts as progress.
    int lastWaypoint = -1;
    float sinceProgress = 0.0f;
    bool stuck = false;
    int flips = 0;
    bool onItsSide = false;
    float top = 0.0f;
    std::ostringstream trace;
    float nextTrace = 0.0f;

    // Returns early with the other pointers still null when the prefab can't be instantiated.
    // Callers must check object before using done(), failed() or Step(), which read through laps.
    static WatchedCar Spawn(tracktest::TrackScene& scene, int model, const Transform& slot) {
        WatchedCar car;
        car.model = model;
        const std::string name = "car" + std::to_string(model) + "prefab";
        car.object = scene.engine.Instantiate(name, slot.position(), slot.rotation());
        if (!car.object) return car;
        car.driver = car.object->AddComponent<AiDriver>();
        car.driver->mode = AiDriver::Mode::FollowWaypoints;
        car.driver->passRadius = 10;
        car.driver->SetWaypoints(scene.world.waypoints);
        car.laps = car.object->AddComponent<tracktest::LapRecorder>();
        car.laps->checkpoints = scene.world.checkpoints;
        car.controller = car.object->GetComponent<VehicleController>();
        car.control = car.object->GetComponent<CarControl>();
        car.body = car.object->GetComponent<Rigidbody>();
        return car;
    }

    // A car without a CarControl can't be wrecked, so it counts as alive.
    bool alive() const { return !control || control->isAlife; }
    bool done() const { return laps->laps() >= kLaps; }
    // Out of the race for a reason other than damage.
    bool failed() const { return laps->died || stuck; }

    // Call once per physics step, with dt equal to that step. A finished or wrecked car is no
    // longer watched, so standing still after its race can't mark it stuck.
    void Step(float t, float dt) {
        if (done() || !alive()) return;
        const int waypoint = driver->currentWaypoint();
        // The timer restarts whenever the driver's waypoint changes. At 0.02 s a step, about 500
        // steps in a row on the same waypoint reach the 10 s limit.
        sinceProgress = waypoint == lastWaypoint ? sinceProgress + dt : 0.0f;
        lastWaypoint = waypoint;
        if (sinceProgress >= kStuckSeconds) stuck = true;
        // Turns the body's up axis into world space and reads its height: 1 is upright, 0 is on
        // its side, negative is upside down. The 0.2 limit is a tilt of about 78 degrees.
        const bool side = (body->rotation() * Vector3(0, 1, 0)).y < kFlippedUp;
        // Counts only the step on which the car goes over, so a car lying on its roof for 100
        // steps adds one flip, not 100.
        if (side && !onItsSide) ++flips;
        onItsSide = side;
        top = std::max(top, controller->speed());
        if (t >= nextTrace) {
            const Vector3 p = body->position();
            trace << t << "s (" << p.x << ", " << p.y << ", " << p.z << ") " << controller->speed()
                  << " km/h wp " << waypoint << " cp " << laps->nextCheckpoint << "\n";
            nextTrace += 2.0f;
        }
    }
};

struct SoloCase {
    int track;
    int model;
};

void PrintTo(const SoloCase& c, std::ostream* out) {
    *out << "track " << c.track << " car " << c.model;
}

class TrackSurveyTest : public ::testing::TestWithParam<SoloCase> {};

// Failures are reported with EXPECT after the summary line is printed, so one run shows everything
// that went wrong with this model.
TEST_P(TrackSurveyTest, EveryCarModelDrivesTwoCleanLapsAlone) {
    const SoloCase c = GetParam();
    tracktest::TrackScene scene(c.track);
    ASSERT_TRUE(scene.world.laps);
    WatchedCar car = WatchedCar::Spawn(scene, c.model, *scene.world.respawns[1]);
    ASSERT_NE(car.object, nullptr);

    const float seconds = scene.Run(300.0f, [&] {
        const float t = static_cast<float>(scene.engine.time().timeSinceLevelLoad);
        // The step length must match the 0.02 s that TrackScene::Run advances per frame, or the
        // stuck timer would drift from simulated time.
        car.Step(t, 0.02f);
        // Any flip or wreck ends the run at once, as the checks below would fail anyway.
        return car.done() || car.failed() || !car.alive() || car.flips > 0;
    });

    std::printf(
        "[ survey   ] track %d car%d: laps %d, %.0f s, top %.0f km/h, reversed %d, "
        "flips %d, reset %d%s%s\n",
        c.track, c.model, car.laps->laps(), seconds, car.top, car.driver->timesStuck(), car.flips,
        car.controller->resetCount(), car.stuck ? ", STUCK" : "", car.laps->died ? ", DIED" : "");
    EXPECT_FALSE(car.laps->died) << "fell into " << car.laps->diedIn << "\n" << car.trace.str();
    EXPECT_FALSE(car.stuck) << car.trace.str();
    EXPECT_EQ(car.flips, 0) << car.trace.str();
    EXPECT_EQ(car.controller->resetCount(), 0) << car.trace.str();
    EXPECT_TRUE(car.alive()) << car.trace.str();
    EXPECT_GE(car.laps->laps(), kLaps) << "after " << seconds << " s\n" << car.trace.str();
    EXPECT_EQ(car.laps->skipped, 0);
}

// Pairs tracks 0 and 1 with models 1 to 6, which makes 12 cases.
std::vector<SoloCase> AllModelsOnBothTracks() {
    std::vector<SoloCase> cases;
    for (int track : {0, 1}) {
        for (int model = 1; model <= 6; ++model) cases.push_back({track, model});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LapTracks, TrackSurveyTest, ::testing::ValuesIn(AllModelsOnBothTracks()),
                         [](const auto& info) {
                             // GoogleTest needs a unique name of letters, digits and underscores
                             // for each case, such as HarborRingCar3 for track 0 and model 3.
                             return std::string(info.param.track == 0 ? "HarborRing"
                                                                      : "RedCanyon") +
                                    "Car" + std::to_string(info.param.model);
                         });

// Five computer cars from the grid, each a random model with random parts and levels as the
// race gives them: they bump and barge, and one may be wrecked, but every car still running
// drives two laps, none ends up stuck or in the sea.
struct GridCase {
    int track;
    uint64_t seed;
};

void PrintTo(const GridCase& c, std::ostream* out) {
    *out << "track " << c.track << " seed " << c.seed;
}

class TrackSurveyGridTest : public ::testing::TestWithParam<GridCase> {};

// The seed decides the draws made here, so a failing case can be run again by its track and seed.
TEST_P(TrackSurveyGridTest, FiveRandomCarsFromTheGridAllDriveTwoLaps) {
    const GridCase c = GetParam();
    tracktest::TrackScene scene(c.track);
    Random& random = scene.engine.random();
    // Seeded after the scene is built, so numbers drawn during the build don't shift the cars'
    // draws.
    random.Seed(c.seed);
    std::vector<WatchedCar> cars;
    for (size_t k = 0; k < 5; ++k) {
        const int model = random.Range(1, 7);
        // Car k stands on slot k, so one car also takes the player's slot 0.
        cars.push_back(WatchedCar::Spawn(scene, model, *scene.world.respawns[k]));
        ASSERT_NE(cars.back().object, nullptr);
        // The solo test does without this check, but here the random tuning is called through
        // control.
        ASSERT_NE(cars.back().control, nullptr);
        cars.back().control->SetRandomTuning();
    }

    const float seconds = scene.Run(400.0f, [&] {
        const float t = static_cast<float>(scene.engine.time().timeSinceLevelLoad);
        bool allDone = true;
        for (WatchedCar& car : cars) {
            car.Step(t, 0.02f);
            // One stuck or drowned car already fails the test, so the other cars' remaining laps
            // are not simulated.
            if (car.failed()) return true;
            // A wrecked car will never finish, so it counts as done; otherwise one wreck would
            // keep the run going to the full 400 s.
            allDone = allDone && (car.done() || !car.alive());
        }
        return allDone;
    });

    for (size_t k = 0; k < cars.size(); ++k) {
        const WatchedCar& car = cars[k];
        SCOPED_TRACE("car" + std::to_string(car.model) + " from Respawn" + std::to_string(k));
        std::printf(
            "[ grid     ] track %d seed %llu: car%d laps %d, top %.0f km/h, reversed %d, "
            "flips %d%s%s%s\n",
            c.track, static_cast<unsigned long long>(c.seed), car.model, car.laps->laps(), car.top,
            car.driver->timesStuck(), car.flips, car.stuck ? ", STUCK" : "",
            car.laps->died ? ", DIED" : "", car.alive() ? "" : ", wrecked");
        EXPECT_FALSE(car.laps->died) << "fell into " << car.laps->diedIn << "\n" << car.trace.str();
        EXPECT_FALSE(car.stuck) << car.trace.str();
        // Only surviving cars owe two laps. If the run ended early because another car failed,
        // cars still on their way fail here too.
        if (car.alive()) {
            EXPECT_GE(car.laps->laps(), kLaps) << "after " << seconds << " s\n" << car.trace.str();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LapTracks, TrackSurveyGridTest,
                         ::testing::Values(GridCase{0, 1}, GridCase{0, 2}, GridCase{0, 3},
                                           GridCase{1, 1}, GridCase{1, 2}, GridCase{1, 3}),
                         [](const auto& info) {
                             return std::string(info.param.track == 0 ? "HarborRing"
                                                                      : "RedCanyon") +
                                    "Seed" + std::to_string(info.param.seed);
                         });

}  // namespace

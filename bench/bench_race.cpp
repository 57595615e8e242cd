// A whole race, headless: the game loads a lap track with the player's car and four computer
// cars, the player's car drives on autopilot, and the run goes on until the result. Reported as
// simulated seconds per wall-clock second (the race must run far faster than real time for the
// physics step of every car to fit well inside the 20 ms fixed step on a slower device), and
// the wall time of one 20 ms step with five cars beside a bare Bullet world of five ray-cast
// vehicles stepped in alternating rounds (bench/support/BareVehicles.h), and the ratio. A second
// benchmark splits the step: vehicles, computer drivers, physics, game components.
#include <benchmark/benchmark.h>
#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeindex>

#include "bench/support/BareVehicles.h"
#include "bench/support/SideBySide.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/raceControllerScript.h"
#include "tests/support/HeadlessGame.h"

namespace {

constexpr float kStep = 0.02f;
// A six-lap race takes a few simulated minutes; a run that has not ended by then is stuck.
constexpr double kGiveUpSeconds = 1200.0;
constexpr int kStepsPerRound = 50;  // one second of race, then as many bare steps

struct RaceRun : testsupport::HeadlessGame {
    explicit RaceRun(int trackIndex) : HeadlessGame("rustwing-bench-race", 1) {
        store.SetInt(PrefKeys::CarTemplate(1), 1);
        store.SetInt(PrefKeys::trackIndex, trackIndex);
        store.SetInt(PrefKeys::isCarrier, 0);
        engine.scenes().LoadScene("track" + std::to_string(trackIndex + 1));
        engine.Frame(kStep);
        engine.Frame(kStep);
        engine.Get<engine::Input>()->driving().autopilot = true;
    }
    raceControllerScript* Race() {
        engine::GameObject* object = engine.Find("RaceController");
        return object ? object->GetComponent<raceControllerScript>() : nullptr;
    }
};

void BM_WholeSixLapRace(benchmark::State& state) {
    double simulated = 0.0;
    double wall = 0.0;
    benchsupport::SideBySide steps;
    for (auto _ : state) {
        RaceRun run(static_cast<int>(state.range(0)));
        benchsupport::BareVehicles bare(5);
        raceControllerScript* race = run.Race();
        double seconds = 0.0;
        while (race && race->isRace && seconds < kGiveUpSeconds) {
            const auto start = std::chrono::steady_clock::now();
            steps.Round(
                kStepsPerRound,
                [&] {
                    if (!race->isRace) return;
                    run.engine.Frame(kStep);
                    seconds += kStep;
                },
                [&] { bare.Step(); });
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            wall -= steps.reference.back() * kStepsPerRound;  // the race's share of the round
        }
        simulated += seconds;
    }
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["sim_s_per_wall_s"] = wall > 0.0 ? simulated / wall : 0.0;
    steps.Report(state, "race step, five cars (track " + std::to_string(state.range(0) + 1) + ")",
                 1e6, "us");
}
BENCHMARK(BM_WholeSixLapRace)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

std::string TypeName(const std::type_index& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type.name();
    std::free(name);
    return text;
}

// Where one step's time goes over the first simulated minute of the race: the cars' controllers
// and wheels, the computer drivers, the physics step, and the game's own components and
// systems; "engine" is the rest (the walks, the frame's other phases are not in the step).
void BM_RaceStepSplit(benchmark::State& state) {
    engine::StepTimes times;
    for (auto _ : state) {
        RaceRun run(static_cast<int>(state.range(0)));
        times = {};
        run.engine.SetStepTimes(&times);
        for (int i = 0; i < 3000; ++i) run.engine.Frame(kStep);
        run.engine.SetStepTimes(nullptr);
    }
    double vehicles = 0.0, drivers = 0.0, physics = 0.0, game = 0.0;
    for (const auto& [type, seconds] : times.components) {
        if (type == typeid(engine::VehicleController) || type == typeid(engine::WheelCollider)) {
            vehicles += seconds;
        } else if (type == typeid(engine::AiDriver)) {
            drivers += seconds;
        } else {
            game += seconds;
        }
    }
    for (const auto& [type, seconds] : times.systems) {
        (type == typeid(engine::PhysicsWorld) ? physics : game) += seconds;
    }
    const double steps = static_cast<double>(std::max<int64_t>(times.steps, 1));
    const double whole = times.total;
    const double rest = whole - vehicles - drivers - physics - game;
    auto perStep = [&](double seconds) { return 1e6 * seconds / steps; };
    state.counters["step_us"] = perStep(whole);
    state.counters["vehicles_us"] = perStep(vehicles);
    state.counters["drivers_us"] = perStep(drivers);
    state.counters["physics_us"] = perStep(physics);
    state.counters["game_us"] = perStep(game);
    state.counters["engine_us"] = perStep(rest);
    std::printf(
        "step split (track %d, %.0f steps, clock reads included): %.1f us = vehicles %.1f"
        " (%.0f%%), computer drivers %.1f (%.0f%%), physics %.1f (%.0f%%), game "
        "components %.1f (%.0f%%), engine %.1f (%.0f%%)\n",
        static_cast<int>(state.range(0)) + 1, steps, perStep(whole), perStep(vehicles),
        100 * vehicles / whole, perStep(drivers), 100 * drivers / whole, perStep(physics),
        100 * physics / whole, perStep(game), 100 * game / whole, perStep(rest),
        100 * rest / whole);
    for (const auto& [type, seconds] : times.components) {
        std::printf("  %-40s %8.2f us\n", TypeName(type).c_str(), perStep(seconds));
    }
    for (const auto& [type, seconds] : times.systems) {
        std::printf("  %-40s %8.2f us\n", TypeName(type).c_str(), perStep(seconds));
    }
    std::fflush(stdout);
}
BENCHMARK(BM_RaceStepSplit)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

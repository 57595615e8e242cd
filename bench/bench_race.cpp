// A whole race, headless: the game loads a lap track with the player's car and four computer
// cars, the player's car drives on autopilot, and the run goes on until the result. Reported as
// simulated seconds per wall-clock second (the race must run far faster than real time for the
// physics step of every car to fit well inside the 20 ms fixed step on a slower device), and
// the wall time of one 20 ms step with five cars.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/raceControllerScript.h"
#include "tests/support/HeadlessGame.h"

namespace {

constexpr float kStep = 0.02f;
// A six-lap race takes a few simulated minutes; a run that has not ended by then is stuck.
constexpr double kGiveUpSeconds = 1200.0;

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
    for (auto _ : state) {
        RaceRun run(static_cast<int>(state.range(0)));
        raceControllerScript* race = run.Race();
        const auto start = std::chrono::steady_clock::now();
        double seconds = 0.0;
        while (race && race->isRace && seconds < kGiveUpSeconds) {
            run.engine.Frame(kStep);
            seconds += kStep;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += seconds;
    }
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["sim_s_per_wall_s"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["ms_per_step"] = simulated > 0.0 ? 1000.0 * wall / (simulated / kStep) : 0.0;
}
BENCHMARK(BM_WholeSixLapRace)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

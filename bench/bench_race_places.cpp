// Where the starter car finishes its single races: car 1, untuned, driven by the autopilot on
// each race track against the scene's computer cars, one race per seed. Reports the average
// place and how often it won. Run by hand (it takes minutes, not a test):
//   build/bench/bench_race_places [--benchmark_filter=...]
// RUSTWING_RACES sets the races per track (20 by default); RUSTWING_TOTAL_CARS, when set,
// replaces the track scene's totalCarsCount, to compare choices without a rebuild;
// RUSTWING_BOTS_UNTUNED=1 takes the computer cars' random levels away, to tell the driving
// from the tuning.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "game/vehicle/CarControl.h"
#include "tests/support/TempDir.h"

namespace {

constexpr float kStep = 0.02f;
constexpr double kGiveUpSeconds = 1200.0;

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

struct Result {
    int place = 0;  // 0: the race never ended
    bool wrecked = false;
};

// One race on the track with the seed: the player's place and whether its car was wrecked.
Result RaceResult(int trackIndex, int seed, int totalCars, bool botsUntuned) {
    testsupport::TempDir dir{"rustwing-bench-places"};
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    GameServices services;
    engine::Engine engine{static_cast<uint64_t>(seed)};
    engine::Log::SetStderrEnabled(false);
    const std::string assets = RUSTWING_ASSET_DIR;
    services.catalogue = GameConstants::LoadFromFile(assets + "/catalogue.json");
    services.carModels = CarModels::LoadFromFile(assets + "/" + CarModels::kFileName);
    services.audioOutput = engine::AudioOutput::Silent;
    InstallGame(engine, store, services);
    store.SetInt(PrefKeys::CarTemplate(1), 1);
    store.SetInt(PrefKeys::carIndex, 0);
    store.SetInt(PrefKeys::trackIndex, trackIndex);
    store.SetInt(PrefKeys::isCarrier, 0);
    engine.scenes().LoadScene("track" + std::to_string(trackIndex + 1));
    engine.Frame(kStep);  // the scene is built at the end of this frame, its cars at the next
    engine::GameObject* sceneObject = engine.Find("mainSceneScript");
    if (totalCars > 0 && sceneObject) {
        sceneObject->GetComponent<mainSceneScript>()->totalCarsCount = totalCars;
    }
    engine.Frame(kStep);
    engine.Get<engine::Input>()->driving().autopilot = true;
    engine::GameObject* raceObject = engine.Find("RaceController");
    auto* race = raceObject ? raceObject->GetComponent<raceControllerScript>() : nullptr;
    if (botsUntuned && race) {
        for (const engine::Ref<engine::GameObject>& car : race->sceneCars) {
            auto* control = car ? car->GetComponent<CarControl>() : nullptr;
            if (!control || control->human) continue;
            control->engineTuningIndex = control->brakesTuningIndex = control->controlTuningIndex =
                0;
            control->ApplyTuning();
        }
    }
    for (double seconds = 0.0; race && race->isRace && seconds < kGiveUpSeconds; seconds += kStep) {
        engine.Frame(kStep);
    }
    engine::GameObject* placeObject = engine.Find("PlaceText");
    auto* place = placeObject ? placeObject->GetComponent<engine::Text>() : nullptr;
    Result result;
    result.place = place && !place->text.empty() ? std::atoi(place->text.c_str()) : 0;
    if (race) {
        for (const RaceResults::Car& car : race->Results().cars()) {
            if (car.player) result.wrecked = car.outcome == RaceResults::Outcome::Wrecked;
        }
    }
    return result;
}

void BM_StarterCarPlaces(benchmark::State& state) {
    const int track = static_cast<int>(state.range(0));
    const int races = EnvInt("RUSTWING_RACES", 20);
    const int totalCars = EnvInt("RUSTWING_TOTAL_CARS", 0);
    const bool botsUntuned = EnvInt("RUSTWING_BOTS_UNTUNED", 0) != 0;
    int sum = 0, counted = 0, stuck = 0, wrecked = 0;
    int places[6] = {};
    for (auto _ : state) {
        for (int seed = 1; seed <= races; ++seed) {
            const Result result = RaceResult(track, seed, totalCars, botsUntuned);
            if (result.place < 1 || result.place > 5) {
                ++stuck;
                continue;
            }
            sum += result.place;
            ++counted;
            ++places[result.place];
            wrecked += result.wrecked ? 1 : 0;
        }
    }
    state.counters["wrecked"] = wrecked;
    state.counters["avg_place"] = counted > 0 ? static_cast<double>(sum) / counted : 0.0;
    for (int p = 1; p <= 5; ++p) state.counters["p" + std::to_string(p)] = places[p];
    state.counters["races"] = counted;
    state.counters["unfinished"] = stuck;
}
BENCHMARK(BM_StarterCarPlaces)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

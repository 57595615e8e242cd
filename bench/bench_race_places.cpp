// Where the starter car finishes its single races: car 1, untuned (its hood, trunk and doors on,
// as the garage gives them), driven by the autopilot on each race track against the scene's
// computer cars, one race per seed. Reports the average place, the places, how often it was
// wrecked, how long it lasted and how often it was hit in the first 3 s. Run by hand (it takes
// minutes, not a test):
//   build/bench/bench_race_places [--benchmark_filter=...]
// RUSTWING_RACES sets the races per track (20 by default); RUSTWING_TOTAL_CARS, when set,
// replaces the track scene's totalCarsCount, to compare choices without a rebuild;
// RUSTWING_BOTS_UNTUNED=1 takes the computer cars' random levels away, to tell the driving
// from the tuning; RUSTWING_BOT_CORNER_GRIP and RUSTWING_BOT_BRAKING_GRIP replace the computer
// drivers' skill, to try values without a rebuild.
//
// RUSTWING_DRIVER says who drives car 1:
//   plain  (the default) the autopilot as the computer drivers drive: their skill, no better,
//          and in the derby it chases a computer car drawn at random, another when that one is
//          wrecked.
//   good   a stand-in for a player who drives better than the computer drivers: bends and
//          braking nearer the tyres' limit (cornerGrip 0.95 and brakingGrip 0.75, or
//          RUSTWING_CORNER_GRIP and RUSTWING_BRAKING_GRIP), and in the derby it picks its fights:
//          every second it goes for the computer car it can hit soonest and hardest, near and
//          slow, one coming at it counting twice as far.
//   idle   in the derby the autopilot as the game has it there, without a car to chase: it
//          stands.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "game/vehicle/CarControl.h"
#include "tests/support/HeadlessGame.h"

namespace {

constexpr float kStep = 0.02f;
constexpr double kGiveUpSeconds = 1200.0;
constexpr double kPreyLookEvery = 1.0;  // seconds between the good driver's looks round
constexpr double kRammedAtOnce = 3.0;   // seconds after the start: a hit this early is a trap

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

float EnvFloat(const char* name, float fallback) {
    const char* value = std::getenv(name);
    return value && *value ? static_cast<float>(std::atof(value)) : fallback;
}

enum class Driver { Plain, Good, Idle };

struct Options {
    int totalCars = 0;
    bool botsUntuned = false;
    Driver driver = Driver::Plain;
    float cornerGrip = 0.95f, brakingGrip = 0.75f;        // the good driver's
    float botCornerGrip = -1.0f, botBrakingGrip = -1.0f;  // < 0: the scene's own
};

Options OptionsFromEnv() {
    Options options;
    options.totalCars = EnvInt("RUSTWING_TOTAL_CARS", 0);
    options.botsUntuned = EnvInt("RUSTWING_BOTS_UNTUNED", 0) != 0;
    const char* driver = std::getenv("RUSTWING_DRIVER");
    const std::string name = driver ? driver : "";
    if (name == "good") options.driver = Driver::Good;
    if (name == "idle") options.driver = Driver::Idle;
    options.cornerGrip = EnvFloat("RUSTWING_CORNER_GRIP", options.cornerGrip);
    options.brakingGrip = EnvFloat("RUSTWING_BRAKING_GRIP", options.brakingGrip);
    options.botCornerGrip = EnvFloat("RUSTWING_BOT_CORNER_GRIP", -1.0f);
    options.botBrakingGrip = EnvFloat("RUSTWING_BOT_BRAKING_GRIP", -1.0f);
    return options;
}

struct Result {
    int place = 0;  // 0: the race never ended
    bool wrecked = false;
    double lasted = 0.0;     // seconds from the start to the wreck or the end of the race
    double firstHit = -1.0;  // seconds from the start to the first hit point lost; < 0 none
};

bool Alive(const engine::GameObject* car) {
    auto* control = car ? car->GetComponent<CarControl>() : nullptr;
    return control && control->isAlife;
}

float SpeedOf(const engine::GameObject& car) {
    auto* vehicle = car.GetComponent<engine::VehicleController>();
    const engine::Rigidbody* body = vehicle ? vehicle->rigidbody() : nullptr;
    return body ? glm::length(body->velocity()) : 0.0f;
}

// The derby prey of the player's autopilot among the computer cars still alive (null when none
// is left): for the good driver the one it reaches soonest and hits hardest, otherwise any.
engine::GameObject* PickPrey(engine::Engine& engine, const raceControllerScript& race,
                             const engine::GameObject& player, Driver driver) {
    std::vector<engine::GameObject*> alive;
    for (const engine::Ref<engine::GameObject>& car : race.sceneCars) {
        if (car.get() != &player && Alive(car.get())) alive.push_back(car.get());
    }
    if (alive.empty()) return nullptr;
    if (driver != Driver::Good) {
        return alive[static_cast<size_t>(engine.random().Range(0, static_cast<int>(alive.size())))];
    }
    // Metres to it, twice as many when it is coming at us, and 2 m for every m/s it goes (a
    // fast car is hard to catch and hits back hard).
    const engine::Vector3 at = player.transform().position();
    auto cost = [&](const engine::GameObject* car) {
        float metres = glm::length(car->transform().position() - at);
        const auto* hunter = car->GetComponent<engine::AiDriver>();
        if (hunter && hunter->target.get() == &player.transform()) metres *= 2.0f;
        return metres + 2.0f * SpeedOf(*car);
    };
    engine::GameObject* best = alive.front();
    for (engine::GameObject* car : alive) {
        if (cost(car) < cost(best)) best = car;
    }
    return best;
}

// Gives the player's autopilot its skill and the computer drivers theirs.
void SetSkills(const raceControllerScript& race, engine::AiDriver* player, const Options& options) {
    for (const engine::Ref<engine::GameObject>& car : race.sceneCars) {
        auto* control = car ? car->GetComponent<CarControl>() : nullptr;
        auto* driver = car ? car->GetComponent<engine::AiDriver>() : nullptr;
        if (!control || !driver || control->human) continue;
        if (options.botCornerGrip >= 0.0f) driver->cornerGrip = options.botCornerGrip;
        if (options.botBrakingGrip >= 0.0f) driver->brakingGrip = options.botBrakingGrip;
        if (options.botsUntuned) {
            control->engineTuningIndex = control->brakesTuningIndex = control->controlTuningIndex =
                0;
            control->ApplyTuning();
        }
        if (player) {
            player->cornerGrip = driver->cornerGrip;
            player->brakingGrip = driver->brakingGrip;
        }
    }
    if (player && options.driver == Driver::Good) {
        player->cornerGrip = options.cornerGrip;
        player->brakingGrip = options.brakingGrip;
    }
}

// One race on the track with the seed: the player's place, whether its car was wrecked, how
// long it lasted and when it was first hit.
Result RaceResult(int trackIndex, int seed, const Options& options) {
    testsupport::HeadlessGame game{"rustwing-bench-places", static_cast<uint64_t>(seed)};
    engine::PreferenceStore& store = game.store;
    engine::Engine& engine = game.engine;
    store.SetInt(PrefKeys::CarTemplate(1), 1);
    for (const char* part : PrefKeys::car::bodyPartSuffixes) {
        store.SetInt(PrefKeys::Car(1, part), 1);
    }
    store.SetInt(PrefKeys::carIndex, 0);
    store.SetInt(PrefKeys::trackIndex, trackIndex);
    store.SetInt(PrefKeys::isCarrier, 0);
    engine.scenes().LoadScene("track" + std::to_string(trackIndex + 1));
    engine.Frame(kStep);  // the scene is built at the end of this frame, its cars at the next
    engine::GameObject* sceneObject = engine.Find("mainSceneScript");
    auto* scene = sceneObject ? sceneObject->GetComponent<mainSceneScript>() : nullptr;
    if (options.totalCars > 0 && scene) scene->totalCarsCount = options.totalCars;
    engine.Frame(kStep);
    engine.Get<engine::Input>()->driving().autopilot = true;
    engine::GameObject* raceObject = engine.Find("RaceController");
    auto* race = raceObject ? raceObject->GetComponent<raceControllerScript>() : nullptr;
    engine::GameObject* player = scene ? scene->currentVehicle.get() : nullptr;
    if (!race || !player) return {};
    auto* playerControl = player->GetComponent<CarControl>();
    auto* playerDriver = player->GetComponent<engine::AiDriver>();
    auto* playerVehicle = player->GetComponent<engine::VehicleController>();
    SetSkills(*race, playerDriver, options);

    const bool hunts = scene->isDerby() && playerDriver && options.driver != Driver::Idle;
    const float startHitPoints = playerControl ? playerControl->hitPoints : 0.0f;
    double started = -1.0, nextLook = 0.0;
    Result result;
    for (double seconds = 0.0; race->isRace && seconds < kGiveUpSeconds; seconds += kStep) {
        engine.Frame(kStep);
        if (started < 0.0) {
            if (playerVehicle && playerVehicle->canControl) started = seconds;
            continue;
        }
        const double sinceStart = seconds - started;
        result.lasted = sinceStart;
        if (result.firstHit < 0.0 && playerControl && playerControl->hitPoints < startHitPoints) {
            result.firstHit = sinceStart;
        }
        if (!hunts || !Alive(player)) continue;
        const engine::Transform* prey = playerDriver->target.get();
        const bool look = options.driver == Driver::Good && sinceStart >= nextLook;
        if (look || !prey || !Alive(&prey->gameObject())) {
            engine::GameObject* next = PickPrey(engine, *race, *player, options.driver);
            playerDriver->target = next ? &next->transform() : nullptr;
            if (look) nextLook = sinceStart + kPreyLookEvery;
        }
    }
    engine::GameObject* placeObject = engine.Find("PlaceText");
    auto* place = placeObject ? placeObject->GetComponent<engine::Text>() : nullptr;
    result.place = place && !place->text.empty() ? std::atoi(place->text.c_str()) : 0;
    for (const RaceResults::Car& car : race->Results().cars()) {
        if (car.player) result.wrecked = car.outcome == RaceResults::Outcome::Wrecked;
    }
    return result;
}

void BM_StarterCarPlaces(benchmark::State& state) {
    const int track = static_cast<int>(state.range(0));
    const int races = EnvInt("RUSTWING_RACES", 20);
    const Options options = OptionsFromEnv();
    int sum = 0, counted = 0, stuck = 0, wrecked = 0, hitAtOnce = 0;
    double lasted = 0.0;
    int places[6] = {};
    for (auto _ : state) {
        for (int seed = 1; seed <= races; ++seed) {
            const Result result = RaceResult(track, seed, options);
            if (result.place < 1 || result.place > 5) {
                ++stuck;
                continue;
            }
            sum += result.place;
            ++counted;
            ++places[result.place];
            wrecked += result.wrecked ? 1 : 0;
            lasted += result.lasted;
            hitAtOnce += result.firstHit >= 0.0 && result.firstHit < kRammedAtOnce ? 1 : 0;
        }
    }
    state.counters["avg_place"] = counted > 0 ? static_cast<double>(sum) / counted : 0.0;
    for (int p = 1; p <= 5; ++p) state.counters["p" + std::to_string(p)] = places[p];
    state.counters["races"] = counted;
    state.counters["unfinished"] = stuck;
    state.counters["wrecked"] = wrecked;
    state.counters["avg_lasted_s"] = counted > 0 ? lasted / counted : 0.0;
    state.counters["hit_in_3s"] = hitAtOnce;
}
BENCHMARK(BM_StarterCarPlaces)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

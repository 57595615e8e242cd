// What a car costs to make: Instantiate("car1prefab") with its assembly from the store, in the
// garage (the car stays whole) and on a race track (its panels and bumpers become bodies of
// their own), and one re-assembly as the garage asks for after a purchase. The meshes and
// skins are built on the first car of a model, before the measured runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/vehicle/CarControl.h"
#include "tests/game/vehicle/CarTestSupport.h"

namespace {

struct CarBench : cartest::CarWorld {
    explicit CarBench(const char* scene) {
        Enter(scene);
        // A tuned car with bumpers, so that every step of the assembly has work to do.
        for (const char* suffix : {"wheelIndex", "engineTuningIndex", "frontBumperIndex",
                                   "rearBumperIndex", "bodyTextureIndex", "hoodIndex"}) {
            store.SetInt(std::string("car1") + suffix, 3);
        }
        Clear(Spawn());  // builds the model's meshes and skins
    }

    engine::GameObject* Spawn() {
        engine::GameObject* car =
            engine.Instantiate("car1prefab", engine::Vector3(0.0f), engine::IdentityRotation());
        car->GetComponent<CarControl>()->SetBumpers();
        return car;
    }

    // Removes the car and whatever came off it (on a track its panels and bumpers).
    void Clear(engine::GameObject* car) {
        auto* control = car->GetComponent<CarControl>();
        for (engine::GameObject* part : {control->hood.get(), control->trunk.get(),
                                         control->LDoor.get(), control->RDoor.get()}) {
            if (part) engine.Destroy(part);
        }
        for (const std::string& bumper : {"bf" + std::to_string(control->frontBumperIndex),
                                          "br" + std::to_string(control->rearBumperIndex)}) {
            if (engine::GameObject* loose = engine.Find(bumper)) engine.Destroy(loose);
        }
        engine.Destroy(car);
        engine.Frame(0.0f);
    }
};

void InstantiateCar(benchmark::State& state, const char* scene) {
    CarBench bench(scene);
    for (auto _ : state) {
        engine::GameObject* car = bench.Spawn();
        benchmark::DoNotOptimize(car);
        state.PauseTiming();
        bench.Clear(car);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(bench.engine.objectCount()) + " objects left");
}

void BM_InstantiateCarInGarage(benchmark::State& state) {
    InstantiateCar(state, "garage");
}
BENCHMARK(BM_InstantiateCarInGarage)->Unit(benchmark::kMicrosecond);

void BM_InstantiateCarOnTrack(benchmark::State& state) {
    InstantiateCar(state, "track1");
}
BENCHMARK(BM_InstantiateCarOnTrack)->Unit(benchmark::kMicrosecond);

void BM_AssembleFromStore(benchmark::State& state) {
    CarBench bench("garage");
    CarControl* car = bench.Spawn()->GetComponent<CarControl>();
    for (auto _ : state) car->AssembleFromStore();
}
BENCHMARK(BM_AssembleFromStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

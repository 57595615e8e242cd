// Frame overhead of the engine: many objects with per-frame and per-step hooks, and routines.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct Spinner : Component {
    float angle = 0.0f;
    void Update() override { angle += engine().time().deltaTime; }
    void FixedUpdate() override { angle -= 0.001f; }
};

struct Waiter : Component {
    Routine Loop() {
        for (;;) co_await NextFrame{};
    }
    void Start() override { StartRoutine(Loop()); }
};

template <class T>
void FillScene(Engine& engine, int count) {
    for (int i = 0; i < count; ++i) {
        engine.CreateObject("object" + std::to_string(i))->AddComponent<T>();
    }
    engine.Frame(1.0f / 60.0f);  // runs every Start
}

// One frame (1/60 s: one fixed step most frames) with N objects that each update.
void BM_FrameWithUpdatingObjects(benchmark::State& state) {
    Engine engine;
    FillScene<Spinner>(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One frame with N components that each resume a routine every frame.
void BM_FrameWithRoutines(benchmark::State& state) {
    Engine engine;
    FillScene<Waiter>(engine, static_cast<int>(state.range(0)));
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Find by name over a scene of N objects, the name near the end: why per-step code caches.
void BM_FindByName(benchmark::State& state) {
    Engine engine;
    FillScene<Spinner>(engine, static_cast<int>(state.range(0)));
    const std::string target = "object" + std::to_string(state.range(0) - 1);
    for (auto _ : state) benchmark::DoNotOptimize(engine.Find(target));
}
BENCHMARK(BM_FindByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

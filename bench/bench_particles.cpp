// Particle simulation cost: a busy arena has a score of burning, smoking wrecks at once.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/graphics/ParticleSystem.h"

using namespace engine;

namespace {

// A looping world-space system that keeps its pool of `particles` full.
void AddFullSystem(Engine& engine, int index, int particles) {
    const std::string name = "emitter" + std::to_string(index);
    engine.templates().Register(name, [name, particles](Engine& e) {
        GameObject* object = e.CreateObject(name);
        auto* s = object->AddComponent<ParticleSystem>();
        s->maxParticles = particles;
        s->rateOverTime = static_cast<float>(particles) * 2.0f;  // outpaces the deaths
        s->startLifetime = {0.8f, 1.2f};
        s->startSpeed = {1.0f, 2.0f};
        s->startSize = {0.4f, 0.8f};
        s->sizeOverLifetimeEnd = 2.5f;
        s->gravityModifier = -0.1f;
        s->drag = 0.5f;
        s->simulationSpace = ParticleSystem::SimulationSpace::World;
        return object;
    });
    engine.Instantiate(name, {static_cast<float>(index) * 3.0f, 0.0f, 0.0f}, IdentityRotation());
}

// One frame (1/60 s) of N systems × 200 live particles each.
void BM_ParticleSystemsUpdate(benchmark::State& state) {
    const int systems = static_cast<int>(state.range(0));
    const int particles = static_cast<int>(state.range(1));
    Engine engine(1);
    for (int i = 0; i < systems; ++i) AddFullSystem(engine, i, particles);
    for (int i = 0; i < 120; ++i) engine.Frame(1.0f / 60.0f);  // fill the pools
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * systems * particles);
}
BENCHMARK(BM_ParticleSystemsUpdate)->Args({20, 200})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

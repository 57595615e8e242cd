// Cost of one physics step with N cars, each a compound body (box chassis and four ball
// wheels): resting (asleep on the ground) and driving into each other in the middle of the
// arena. "allocs/step" counts heap allocations inside the steps: 0 in a steady state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

Rigidbody* MakeCar(Engine& engine, const Vector3& at, float heading) {
    GameObject* car = engine.CreateObject("car");
    car->transform().SetPositionAndRotation(at, glm::angleAxis(heading, Vector3(0, 1, 0)));
    auto* rb = car->AddComponent<Rigidbody>();
    rb->SetMass(1200.0f);
    rb->SetDrag(0.3f);
    auto* chassis = car->AddComponent<BoxCollider>();
    chassis->SetSize(Vector3(1.8f, 0.6f, 4.0f));
    chassis->SetCenter(Vector3(0, 0.65f, 0));
    for (float x : {-0.8f, 0.8f}) {
        for (float z : {-1.3f, 1.3f}) {
            GameObject* wheel = engine.CreateObject("wheel", &car->transform());
            wheel->transform().SetLocalPosition(Vector3(x, 0.35f, z));
            wheel->AddComponent<SphereCollider>()->SetRadius(0.35f);
        }
    }
    return rb;
}

// Cars on a ring, all facing the middle.
std::vector<Rigidbody*> MakeArena(Engine& engine, int count) {
    GameObject* ground = engine.CreateObject("ground");
    ground->transform().SetPosition(Vector3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vector3(400, 1, 400));
    std::vector<Rigidbody*> cars;
    const float radius = std::max(8.0f, 0.75f * static_cast<float>(count));  // ~4.7 m apart
    for (int i = 0; i < count; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const Vector3 at(std::cos(a) * radius, 0.05f, std::sin(a) * radius);
        cars.push_back(MakeCar(engine, at, std::atan2(-at.x, -at.z)));
    }
    return cars;
}

void Drive(const std::vector<Rigidbody*>& cars) {
    for (Rigidbody* car : cars) car->AddRelativeForce(Vector3(0, 0, 15000.0f));
}

void BM_PhysicsStepResting(benchmark::State& state) {
    Engine engine;
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    MakeArena(engine, static_cast<int>(state.range(0)));
    for (int i = 0; i < 250; ++i) world.Step(kStep);  // settled and asleep
    const long before = benchsupport::HeapAllocations();
    for (auto _ : state) world.Step(kStep);
    state.counters["allocs/step"] = static_cast<double>(benchsupport::HeapAllocations() - before) /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStepResting)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepColliding(benchmark::State& state) {
    Engine engine;
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    const std::vector<Rigidbody*> cars = MakeArena(engine, static_cast<int>(state.range(0)));
    // Until they meet and keep shoving in a heap in the middle.
    for (int i = 0; i < 400; ++i) {
        Drive(cars);
        world.Step(kStep);
    }
    const long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        Drive(cars);
        world.Step(kStep);
    }
    state.counters["allocs/step"] = static_cast<double>(benchsupport::HeapAllocations() - before) /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStepColliding)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One physics step with cars driving on a plane: their controllers, four ray-cast wheels each,
// the Bullet step and the contacts between cars that bump into each other. Five cars are also
// measured beside the bare Bullet reference (bench/support/BareVehicles.h) in alternating rounds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/support/BareVehicles.h"
#include "bench/support/SideBySide.h"
#include "engine/core/Engine.h"
#include "engine/core/MeshBuilders.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleSettings.h"
#include "engine/vehicle/WheelCollider.h"

using namespace engine;

namespace {

// Counts the new contacts its car gets from other cars.
struct BumpCounter : Component {
    int* bumps = nullptr;
    void OnCollisionEnter(const Collision& collision) override {
        if (collision.rigidbody) ++*bumps;
    }
};

// A 1200 kg box car whose controller makes its own wheel colliders.
VehicleController* MakeCar(Engine& engine, const std::string& name, const Vector3& at, float yaw) {
    GameObject* car = engine.CreateObject(name);
    car->transform().SetPositionAndRotation(at + Vector3(0.0f, 0.12f, 0.0f),
                                            glm::angleAxis(yaw, Vector3(0, 1, 0)));
    car->AddComponent<Rigidbody>()->SetMass(1200.0f);
    auto* chassis = car->AddComponent<BoxCollider>();
    chassis->SetSize(Vector3(1.8f, 0.6f, 4.2f));
    chassis->SetCenter(Vector3(0.0f, 0.55f, 0.0f));
    Transform* nodes[4];
    const char* names[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
    for (int i = 0; i < 4; ++i) {
        GameObject* node = engine.CreateObject(names[i], &car->transform());
        node->transform().SetLocalPosition(
            Vector3(i % 2 == 0 ? -0.8f : 0.8f, 0.35f, i < 2 ? 1.35f : -1.35f));
        nodes[i] = &node->transform();
    }
    auto* controller = car->AddComponent<VehicleController>();
    controller->FrontLeftWheel = nodes[0];
    controller->FrontRightWheel = nodes[1];
    controller->RearLeftWheel = nodes[2];
    controller->RearRightWheel = nodes[3];
    controller->externalController = true;
    return controller;
}

// N cars on a tight grid, circling left and right: their circles cross, so they keep running
// into each other.
struct CarPark {
    Engine engine{11};
    VehicleSettings settings{engine};
    int bumps = 0;

    CarPark(int cars, bool particles) {
        engine.Provide(&settings);
        settings.dontUseAnyParticleEffects = !particles;
        GameObject* ground = engine.CreateObject("Ground");
        ground->AddComponent<MeshCollider>()->SetSharedMesh(
            MeshBuilders::Plane(3000.0f, 3000.0f, 30, 30));
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))));
        for (int i = 0; i < cars; ++i) {
            const Vector3 at(5.0f * static_cast<float>(i % columns), 0.0f,
                             7.0f * static_cast<float>(i / columns));
            VehicleController* car =
                MakeCar(engine, "car" + std::to_string(i), at, 0.7f * static_cast<float>(i));
            car->gasInput = 0.8f;
            car->steerInput = i % 2 == 0 ? 0.4f : -0.4f;
            car->gameObject().AddComponent<BumpCounter>()->bumps = &bumps;
        }
        for (int i = 0; i < 100; ++i) engine.Frame(0.02f);  // settled and under way
    }
};

void BM_VehicleStep(benchmark::State& state) {
    CarPark park(static_cast<int>(state.range(0)), false);  // the step alone
    const int before = park.bumps;
    for (auto _ : state) park.engine.Frame(0.02f);  // exactly one fixed step
    state.counters["bumpsPerStep"] =
        static_cast<double>(park.bumps - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VehicleStep)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// The same frame with the cars' own tyre smoke and exhaust simulated too.
void BM_VehicleStepWithParticles(benchmark::State& state) {
    CarPark park(static_cast<int>(state.range(0)), true);
    for (auto _ : state) park.engine.Frame(0.02f);
}
BENCHMARK(BM_VehicleStepWithParticles)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

// Five cars against the bare world: 40 rounds of 100 steps each.
void BM_VehicleStepBesideBare(benchmark::State& state) {
    benchsupport::SideBySide steps;
    for (auto _ : state) {
        CarPark park(5, false);
        benchsupport::BareVehicles bare(5);
        for (int round = 0; round < 40; ++round) {
            steps.Round(
                100, [&] { park.engine.Frame(0.02f); }, [&] { bare.Step(); });
        }
    }
    steps.Report(state, "vehicle step, five cars", 1e6, "us");
}
BENCHMARK(BM_VehicleStepBesideBare)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

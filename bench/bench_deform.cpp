// What one dent costs on a real car: CarDamageCharp's contact handler for a hard frontal hit
// on "car1prefab" on a track, passing over every vertex of its body meshes and its collision
// hull, reported as vertices per second ("M/s" reads as vertices per microsecond). With the hull
// rebuild, the next physics step's share of the hit (the car's convex hull built again from the
// dented collision mesh) counts too.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/cars/CarTemplates.h"
#include "game/foundation/CarModels.h"
#include "game/vehicle/CarDamageCharp.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Vector3;

struct DentBench {
    testsupport::TempDir dir{"rustwing-bench-deform"};
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    engine::SpriteLibrary sprites;
    CarModels models = CarModels::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/cars.json");
    engine::Engine engine{1};
    engine::GameObject* car = nullptr;
    CarDamageCharp* damage = nullptr;
    engine::Collision hit;
    size_t verticesPerHit = 0;

    DentBench() {
        engine::Log::SetStderrEnabled(false);
        engine.Provide<engine::PreferenceStore>(&store);
        engine.Provide<engine::SpriteLibrary>(&sprites);
        engine.Provide<CarModels>(&models);
        RegisterCarTemplates(engine);
        engine.scenes().Register("track1", [](engine::SceneBuild&) {});
        engine.scenes().LoadScene("track1");
        engine.Frame(0.02f);
        car = engine.Instantiate("car1prefab", Vector3(0.0f), engine::IdentityRotation());
        damage = car->GetComponent<CarDamageCharp>();

        engine::GameObject* wall = engine.CreateObject("wall");
        wall->transform().SetPosition({0, 0, 80});
        auto* other = wall->AddComponent<engine::BoxCollider>();
        const engine::MeshFilter& shell = *damage->DeformMeshes[0];
        const engine::Bounds b = shell.mesh->bounds();
        engine::ContactPoint contact;
        contact.point = shell.transform().TransformPoint({b.center.x, b.center.y, b.max().z});
        contact.thisCollider = damage->DeformColliders[0].get();
        contact.otherCollider = other;
        hit.relativeVelocity = {0, 0, -30};
        hit.collider = other;
        hit.gameObject = wall;
        hit.contacts = {contact};

        for (const auto& filter : damage->DeformMeshes)
            verticesPerHit += filter->mesh->vertexCount();
        for (const auto& collider : damage->DeformColliders) {
            verticesPerHit += collider->collisionMesh()->vertexCount();
        }
    }

    // Vertices passed over per second: millions a second are vertices a microsecond.
    void Report(benchmark::State& state) const {
        state.counters["vertices"] = benchmark::Counter(
            static_cast<double>(verticesPerHit), benchmark::Counter::kIsIterationInvariantRate);
        state.SetLabel(std::to_string(verticesPerHit) + " vertices a hit");
    }
};

void BM_OneDent(benchmark::State& state) {
    DentBench bench;
    for (auto _ : state) bench.damage->OnCollisionEnter(bench.hit);
    bench.Report(state);
}
BENCHMARK(BM_OneDent)->Unit(benchmark::kMicrosecond);

void BM_OneDentWithHullRebuild(benchmark::State& state) {
    DentBench bench;
    auto* body = bench.car->GetComponent<engine::Rigidbody>();
    for (auto _ : state) {
        bench.damage->OnCollisionEnter(bench.hit);
        // Asking where the body's centre is builds what changed: the hull from the dented mesh.
        benchmark::DoNotOptimize(body->worldCenterOfMass());
    }
    bench.Report(state);
}
BENCHMARK(BM_OneDentWithHullRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

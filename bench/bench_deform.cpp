// What one dent costs on a real car: CarDamageCharp's contact handler for a hard hit on
// "car1prefab" on a track, over its body meshes and its collision hull, reported as vertices per
// second ("M/s" reads as vertices per microsecond). OneDent strikes the middle of the nose again
// and again; DentsAllRound goes round the car, a different spot each time, as a race does. With
// the hull rebuild, the next physics step's share of the hit (the car's convex hull built again
// from the dented collision mesh) counts too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/CarDamageCharp.h"
#include "tests/game/vehicle/CarTestSupport.h"

namespace {

using engine::Vector3;

struct DentBench : cartest::CarWorld {
    engine::GameObject* car = nullptr;
    CarDamageCharp* damage = nullptr;
    engine::Collision hit;
    std::vector<engine::Collision> allRound;  // blows from every side, in turn
    size_t verticesPerHit = 0;

    DentBench() {
        Enter(cartest::kRaceScene);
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

        // Round the car at bumper to roof height, every eighth blow from above: each at the
        // point of the hull farthest out that way, closing at 25 m/s and glancing a little.
        const engine::Mesh& hull = *damage->DeformColliders[0]->collisionMesh();
        for (int i = 0; i < 48; ++i) {
            const float turn = 0.37f + static_cast<float>(i) * 2.3999632f;  // golden angle
            const float rise = i % 8 == 7 ? 1.1f : 0.15f * static_cast<float>(i % 3);
            const Vector3 from(std::cos(rise) * std::sin(turn), std::sin(rise),
                               std::cos(rise) * std::cos(turn));
            Vector3 farthest = hull.vertices().front();
            for (const Vector3& v : hull.vertices()) {
                if (glm::dot(v, from) > glm::dot(farthest, from)) farthest = v;
            }
            engine::Collision blow = hit;
            blow.contacts[0].point =
                damage->DeformColliders[0]->transform().TransformPoint(farthest);
            const Vector3 across = glm::normalize(glm::cross(from, Vector3(0, 1, 0.3f)));
            blow.relativeVelocity = glm::normalize(-from + across * 0.3f) * 25.0f;
            allRound.push_back(blow);
        }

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

    // What the next physics step does after a dent: the hull built again from the dented mesh.
    // (Marked changed, the body builds it when asked where its centre is.)
    void RebuildHull() const {
        engine::MeshCollider* hull = damage->DeformColliders[0].get();
        hull->SetSharedMesh(hull->sharedMesh());
        benchmark::DoNotOptimize(car->GetComponent<engine::Rigidbody>()->worldCenterOfMass());
    }
};

// Strikes the car again and again, at the nose or round it a blow at a time, and with
// rebuildHull adds the next physics step's hull rebuild to each blow.
void Dents(benchmark::State& state, bool allRound, bool rebuildHull) {
    DentBench bench;
    const std::vector<engine::Collision> nose{bench.hit};
    const std::vector<engine::Collision>& blows = allRound ? bench.allRound : nose;
    size_t next = 0;
    for (auto _ : state) {
        bench.damage->OnCollisionEnter(blows[next]);
        next = (next + 1) % blows.size();
        if (rebuildHull) bench.RebuildHull();
    }
    bench.Report(state);
}

void BM_OneDent(benchmark::State& state) {
    Dents(state, false, false);
}
BENCHMARK(BM_OneDent)->Unit(benchmark::kMicrosecond);

void BM_OneDentWithHullRebuild(benchmark::State& state) {
    Dents(state, false, true);
}
BENCHMARK(BM_OneDentWithHullRebuild)->Unit(benchmark::kMicrosecond);

void BM_DentsAllRound(benchmark::State& state) {
    Dents(state, true, false);
}
BENCHMARK(BM_DentsAllRound)->Unit(benchmark::kMicrosecond);

void BM_DentsAllRoundWithHullRebuild(benchmark::State& state) {
    Dents(state, true, true);
}
BENCHMARK(BM_DentsAllRoundWithHullRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

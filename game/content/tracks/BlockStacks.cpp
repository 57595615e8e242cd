/*
 * Stacks loose wooden crates into a small stepped pyramid. One mesh is made per stack and one
 * material is kept for all stacks, while every crate is an object with its own box collider and
 * rigidbody, so the stack can be knocked apart. Each crate is also listed in the world's blocks.
 */
#include "game/content/tracks/BlockStacks.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Mesh.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/content/tracks/TrackKit.h"
#include "game/content/tracks/TrackProps.h"
#include "game/vehicle/blockScript.h"

using engine::Color;
using engine::Vector3;

namespace {

// A wooden crate: planks with a darker frame round each face's edge.
std::shared_ptr<engine::Mesh> CrateMesh() {
    GeometryBatch batch;
    const float s = kCrateSize;
    batch.Box(PlaceAt(Vector3(0.0f)), Vector3(s * 0.94f), Color::FromHex(0xC98B45));
    const Color frame = Color::FromHex(0x7A4E24);
    // Frame pieces are 0.12 of the size thick and centred 0.44 out, so they end at 0.5, flush with
    // the box collider, while the planks stop at 0.47 and sit recessed.
    for (const float y : {-s * 0.44f, s * 0.44f}) {
        batch.Box(PlaceAt({0.0f, y, 0.0f}), {s, s * 0.12f, s}, frame);
    }
    for (const float x : {-s * 0.44f, s * 0.44f}) {
        for (const float z : {-s * 0.44f, s * 0.44f}) {
            batch.Box(PlaceAt({x, 0.0f, z}), {s * 0.12f, s * 0.8f, s * 0.12f}, frame);
        }
    }
    return batch.Build("crate");
}

}  // namespace

void BuildCrateStack(TrackKit& kit, Vector3 centre, float radius, int seed) {
    static const auto material = [] {
        auto m = engine::MakeMaterial("crate", Color{1, 1, 1, 1});
        m->smoothness = 0.1f;
        return m;
    }();
    const std::shared_ptr<engine::Mesh> mesh = CrateMesh();
    // Layers of n × n, n - 1 × n - 1 on top (each crate over four below), and so on.
    const int base = std::clamp(static_cast<int>(radius * 2.0f / kCrateSize), 2, 3);
    const float yaw = 90.0f * TrackProps::Hash01(seed, 1);
    const engine::Quaternion turn = glm::angleAxis(glm::radians(yaw), Vector3(0, 1, 0));
    engine::Transform* group = kit.Group("Blocks");
    int made = 0;
    for (int layer = 0; layer < base; ++layer) {
        const int n = base - layer;
        // Centres the layer: three in a row start at -1 crate size, two at -0.5, which puts each
        // upper crate over the corner where four meet.
        const float offset = -0.5f * static_cast<float>(n - 1) * kCrateSize;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const Vector3 local(offset + kCrateSize * static_cast<float>(i),
                                    kCrateSize * (0.5f + static_cast<float>(layer)) + 0.01f,
                                    offset + kCrateSize * static_cast<float>(j));
                engine::GameObject* crate = kit.engine().CreateObject(
                    "Crate" + std::to_string(seed) + "_" + std::to_string(made++), group);
                // The offset turns about the stack's centre and each crate takes the same turn, so
                // their faces stay aligned.
                crate->transform().SetPositionAndRotation(centre + turn * local, turn);
                crate->AddComponent<engine::MeshFilter>()->mesh = mesh;
                crate->AddComponent<engine::MeshRenderer>()->sharedMaterials = {material};
                crate->AddComponent<engine::BoxCollider>()->SetSize(Vector3(kCrateSize));
                crate->AddComponent<engine::Rigidbody>()->SetMass(kCrateMass);
                crate->AddComponent<blockScript>();
                kit.world().blocks.push_back(crate);
            }
        }
    }
}

/*
 * Gathers a track's geometry into batches and turns them into engine objects at the end. Paint()
 * and Backdrop() hand out batches sorted by finish, and callers add shapes to them and to the two
 * collision batches; nothing of this exists in the scene until Build() makes meshes and colliders
 * from it. Markers, death triggers and the sun take the other path: they become objects at once,
 * and the markers and triggers are also listed in the TrackWorld. All objects hang under the root
 * made in the constructor.
 */
#include "game/content/tracks/TrackKit.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Mesh.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"

using namespace engine;

namespace {

// Smaller cells let the renderer skip more, at the price of more objects.
constexpr float kCellSize = 160.0f;
// The catch-all under every track: far below the lowest floor, wider than any world.
constexpr float kAbyssTop = -60.0f;
constexpr float kAbyssSize = 4000.0f;

// The name serves both the material and the scenery objects. Smoothness and unlit go to the
// material, castShadows to each renderer.
struct FinishLook {
    const char* name;
    float smoothness;
    bool castShadows;
    bool unlit;
};

FinishLook LookOf(Finish finish) {
    switch (finish) {
        case Finish::Ground:
            return {"trackGround", 0.05f, false, false};
        case Finish::Solid:
            return {"trackSolid", 0.1f, true, false};
        case Finish::Shiny:
            return {"trackShiny", 0.55f, true, false};
        case Finish::Glow:
            return {"trackGlow", 0.0f, false, true};
        case Finish::Water:
            return {"trackWater", 0.85f, false, false};
    }
    return {"trackSolid", 0.1f, true, false};
}

// The base colour is white so that the vertex colours show as painted. Each call makes a new
// material; Build() does the sharing.
std::shared_ptr<Material> MaterialOf(Finish finish) {
    const FinishLook look = LookOf(finish);
    auto material = MakeMaterial(look.name, Color{1, 1, 1, 1});
    material->smoothness = look.smoothness;
    material->unlit = look.unlit;
    return material;
}

// Heading flattened to the ground plane. One with no horizontal part, such as (0, 5, 0), gives no
// rotation, since normalising a zero vector would yield NaNs.
Quaternion Facing(Vector3 heading) {
    heading.y = 0.0f;
    if (glm::dot(heading, heading) < 1e-8f) return IdentityRotation();
    return glm::quatLookAtLH(glm::normalize(heading), Vector3(0, 1, 0));
}

}  // namespace

// The old settings must be saved before they are overwritten. The new ones are copied here, so a
// later edit of the settings member has no effect until the next enable.
void TrackAtmosphere::OnEnable() {
    applied_ = engine().Get<RenderSettings>();
    if (!applied_) return;
    saved_ = *applied_;
    *applied_ = settings;
}

// Puts back the whole snapshot, so changes others made to the RenderSettings in between are lost.
// Clearing the pointer makes a second call harmless.
void TrackAtmosphere::OnDisable() {
    if (applied_) *applied_ = saved_;
    applied_ = nullptr;
}

TrackKit::TrackKit(Engine& engine, TrackWorld& world, const char* trackName)
    : engine_(engine), world_(world) {
    world_.root = engine_.CreateObject("TrackWorld");
    root_ = &world_.root->transform();
    engine_.CreateObject(trackName, root_);  // names the track in the tree
}

// The position only chooses the batch; it moves no geometry, and a shape that crosses a cell
// border stays whole. Callers may hold the reference while asking for another batch, because
// std::map does not move its elements on insertion. A container that does would break the props.
GeometryBatch& TrackKit::Paint(Finish finish, Vector3 where) {
    if (paintingBackdrop) return Backdrop(finish);
    // Floor, not a plain cast: x = -10 gives cell -1, whereas truncation would fold -160 to 160
    // into a double-width cell 0.
    const int cx = static_cast<int>(std::floor(where.x / kCellSize));
    const int cz = static_cast<int>(std::floor(where.z / kCellSize));
    return scenery_[{static_cast<int>(finish), cx, cz}];
}

GeometryBatch& TrackKit::Backdrop(Finish finish) {
    return backdrop_[static_cast<int>(finish)];
}

Transform* TrackKit::Group(const std::string& name) {
    auto it = groups_.find(name);
    if (it != groups_.end()) return it->second;
    Transform* group = &engine_.CreateObject(name, root_)->transform();
    groups_[name] = group;
    return group;
}

// The number is taken before the push, so it equals the marker's index in the list: the first is
// Respawn0. The other numbered markers work the same way.
Transform* TrackKit::AddRespawn(Vector3 position, Vector3 heading) {
    const std::string name = "Respawn" + std::to_string(world_.respawns.size());
    Transform* point = &engine_.CreateObject(name, Group("Respawns"))->transform();
    point->SetPositionAndRotation(position, Facing(heading));
    world_.respawns.push_back(point);
    return point;
}

// The size is in the gate's own axes: z runs along the heading and x across it.
Transform* TrackKit::AddCheckpoint(Vector3 centre, Vector3 heading, Vector3 size) {
    const std::string name = "Checkpoint" + std::to_string(world_.checkpoints.size());
    GameObject* gate = engine_.CreateObject(name, Group("Checkpoints"));
    gate->SetTag("checkpoint");
    gate->transform().SetPositionAndRotation(centre, Facing(heading));
    auto* box = gate->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    world_.checkpoints.push_back(&gate->transform());
    return &gate->transform();
}

Transform* TrackKit::AddWaypoint(Vector3 position) {
    const std::string name = "Waypoint" + std::to_string(world_.waypoints.size());
    Transform* point = &engine_.CreateObject(name, Group("Waypoints"))->transform();
    point->SetPosition(position);
    world_.waypoints.push_back(point);
    return point;
}

Transform* TrackKit::AddCameraTarget(Vector3 position, Vector3 lookAt) {
    const std::string name = "CameraTarget" + std::to_string(world_.cameraTargets.size());
    Transform* point = &engine_.CreateObject(name, Group("CameraTargets"))->transform();
    point->SetPosition(position);
    // The position has to be set first, as the view direction is measured from it.
    point->LookAt(lookAt);
    world_.cameraTargets.push_back(point);
    return point;
}

// The position is the middle of the box, which reaches half its size each way. Names come from the
// caller and are not numbered.
Transform* TrackKit::AddDeathTrigger(const std::string& name, Vector3 centre, Vector3 size,
                                     float yawDegrees) {
    GameObject* volume = engine_.CreateObject(name, Group("DeathTriggers"));
    volume->SetTag("deathTrigger");
    volume->transform().SetPositionAndRotation(
        centre, glm::angleAxis(glm::radians(yawDegrees), Vector3(0, 1, 0)));
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    world_.deathTriggers.push_back(&volume->transform());
    return &volume->transform();
}

// Call once per track, as each call adds another sun and another TrackAtmosphere. The direction
// may have any length but zero.
void TrackKit::SetDaylight(const Daylight& daylight) {
    GameObject* sun = engine_.CreateObject("Sun", root_);
    sun->transform().SetRotation(
        glm::quatLookAtLH(glm::normalize(daylight.sun.direction), Vector3(0, 1, 0)));
    auto* light = sun->AddComponent<Light>();
    light->type = Light::Type::Directional;
    light->color = Color::FromHex(daylight.sun.color);
    light->intensity = daylight.sun.intensity;
    light->shadows = true;

    // Starts from default settings, not the engine's current ones, so whatever is not set below
    // falls back to its default.
    RenderSettings look;
    look.skyTop = Color::FromHex(daylight.sky.top);
    look.skyHorizon = Color::FromHex(daylight.sky.horizon);
    look.skyAmbient = Color::FromHex(daylight.ambient.fromAbove);
    look.groundAmbient = Color::FromHex(daylight.ambient.fromBelow);
    look.ambientIntensity = daylight.ambient.intensity;
    look.fogColor = Color::FromHex(daylight.fog.color);
    look.fogStartFraction = daylight.fog.startFraction;
    root_->gameObject().AddComponent<TrackAtmosphere>()->settings = look;
}

void TrackKit::Build() {
    // Drawn scenery: one object per finish and cell, the finishes sharing one material each.
    Transform* scenery = Group("Scenery");
    // Keyed by finish alone, so the backdrop and all cells of a finish share a material.
    std::map<int, std::shared_ptr<Material>> materials;
    auto draw = [&](int finish, const GeometryBatch& batch, const std::string& name) {
        // Paint() creates its batch on request, even if the caller then adds nothing.
        if (batch.empty()) return;
        auto& material = materials[finish];
        if (!material) material = MaterialOf(static_cast<Finish>(finish));
        GameObject* piece = engine_.CreateObject(name, scenery);
        piece->AddComponent<MeshFilter>()->mesh = batch.Build(name);
        auto* renderer = piece->AddComponent<MeshRenderer>();
        renderer->sharedMaterials = {material};
        renderer->castShadows = LookOf(static_cast<Finish>(finish)).castShadows;
    };
    for (const auto& [finish, batch] : backdrop_) {
        draw(finish, batch, std::string(LookOf(static_cast<Finish>(finish)).name) + "_backdrop");
    }
    // Object names carry the cell, such as trackSolid_-1_0.
    for (const auto& [key, batch] : scenery_) {
        const auto [finish, cx, cz] = key;
        draw(finish, batch,
             std::string(LookOf(static_cast<Finish>(finish)).name) + "_" + std::to_string(cx) +
                 "_" + std::to_string(cz));
    }

    // Static collision: triangle meshes, which wheels' rays read exactly.
    Transform* colliders = Group("Colliders");
    const std::pair<const char*, const GeometryBatch*> surfaces[] = {{"GroundCollider", &ground},
                                                                     {"WallCollider", &walls}};
    for (const auto& [name, batch] : surfaces) {
        if (batch->empty()) continue;
        GameObject* object = engine_.CreateObject(name, colliders);
        auto* collider = object->AddComponent<MeshCollider>();
        collider->SetSharedMesh(batch->Build(name));
        // Walls are told apart by address, not by name. The ground keeps the default friction.
        if (batch == &walls) {
            // Cars scrape along walls rather than stick to them.
            PhysicsMaterial slick;
            slick.friction = 0.15f;
            collider->SetMaterial(slick);
        }
    }

    // The 20 is half the box's height of 40, which puts its top exactly at kAbyssTop: it spans
    // -100 to -60. Change the two together.
    AddDeathTrigger("Abyss", Vector3(0.0f, kAbyssTop - 20.0f, 0.0f),
                    Vector3(kAbyssSize, 40.0f, kAbyssSize));
}

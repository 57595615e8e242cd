/*
 * Builds the garage out of simple meshes, lights and colliders under one room object. The room is
 * centred on the origin with the floor at y = 0 and the back wall towards +z, and every position
 * is worked out from that. BuildGarageRoom calls the shell, tool wall and light helpers, then adds
 * the turntable, the colliders and the spawn point, whose heights depend on each other.
 */
#include "game/content/GarageRoom.h"

#include "engine/core/Engine.h"
#include "engine/core/MeshBuilders.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/physics/BoxCollider.h"
#include "game/content/Props.h"

using namespace engine;
namespace Mesh = engine::MeshBuilders;

namespace {

// Half of these give the wall positions: x = -8 and 8 at the sides and z = 7 at the back. No wall
// is built at z = -7, which leaves that side open.
constexpr float kWidth = 16.0f;  // x
constexpr float kDepth = 14.0f;  // z
constexpr float kHeight = 5.0f;

void BuildShell(Engine& e, Transform* room) {
    auto concrete = Props::Paint("concrete", Color::FromHex(0x6B6E72));
    auto wall = Props::Paint("wallPaint", Color::FromHex(0x3A4150));
    auto trim = Props::Paint("trim", Color::FromHex(0x22262E));
    Props::Solid(e, room, "Floor", Mesh::Plane(kWidth, kDepth, 8, 8), concrete, {0, 0, 0});
    Props::Solid(e, room, "BackWall", Mesh::Wall(kWidth, kHeight, 0.3f), wall, {0, 0, kDepth / 2});
    // The side walls are as long as the room is deep, and the quarter turn lays that length along
    // z. The opposite signs make the two walls face opposite ways.
    Props::Solid(e, room, "LeftWall", Mesh::Wall(kDepth, kHeight, 0.3f), wall, {-kWidth / 2, 0, 0},
                 Props::Yaw(90));
    Props::Solid(e, room, "RightWall", Mesh::Wall(kDepth, kHeight, 0.3f), wall, {kWidth / 2, 0, 0},
                 Props::Yaw(-90));
    // Centred at half its height of 0.25, so it rests on the floor.
    Props::Solid(e, room, "Skirting", Mesh::Box({kWidth, 0.25f, 0.35f}), trim,
                 {0, 0.125f, kDepth / 2 - 0.2f});
}

// A pegboard of tools on the back wall and a bench below it.
void BuildToolWall(Engine& e, Transform* room) {
    auto board = Props::Paint("pegboard", Color::FromHex(0x8C6A43));
    auto steel = Props::Paint("steel", Color::FromHex(0xB8BEC6));
    auto red = Props::Paint("toolRed", Color::FromHex(0xC8302A));
    // Spans x from -6.5 to -0.5 and y from 1.5 to 3.7, with its front face at z = 6.7; the tools
    // are placed to fit these limits.
    Props::Solid(e, room, "Pegboard", Mesh::Box({6.0f, 2.2f, 0.1f}), board,
                 {-3.5f, 2.6f, kDepth / 2 - 0.25f});
    // Six tools one unit apart, from x = -6 to -1, with lengths repeating 0.9, 0.8, 0.7 and steel
    // and red alternating. Their backs are at z = 6.68, just clear of the board's face, so the
    // surfaces don't flicker against each other.
    for (int i = 0; i < 6; ++i) {
        const float x = -6.0f + i * 1.0f;
        Props::Solid(e, room, "Tool", Mesh::Box({0.12f, 0.9f - 0.1f * (i % 3), 0.06f}),
                     i % 2 ? red : steel, {x, 2.7f, kDepth / 2 - 0.35f});
    }
    Props::Solid(e, room, "Workbench", Mesh::Box({5.0f, 0.9f, 1.0f}), board,
                 {-3.5f, 0.45f, kDepth / 2 - 0.8f});
    Props::Solid(e, room, "ToolChest", Mesh::RoundedBox({1.2f, 1.3f, 0.8f}, 0.08f, 2), red,
                 {4.5f, 0.65f, kDepth / 2 - 0.7f});
    Props::Solid(e, room, "TyreStack", Mesh::Cylinder(0.55f, 1.2f, 14),
                 Props::Paint("rubber", Color::FromHex(0x1C1C1E)), {6.3f, 0.6f, 3.5f});
}

// Light: dusk through the door, a warm neon strip, and the spot over the turntable.
void BuildLights(Engine& e, Transform* room) {
    auto neon = Props::Paint("neon", Color::FromHex(0xFF8A00), 0.15f);
    // Unlit, so the strip shows its full orange whatever the lights do. The mesh itself is only a
    // picture of a lamp; the NeonGlow light below supplies the matching orange light.
    neon->unlit = true;
    Props::Solid(e, room, "NeonStrip", Mesh::Box({9.0f, 0.12f, 0.12f}), neon,
                 {0, kHeight - 0.6f, kDepth / 2 - 0.3f});

    GameObject* dusk = e.CreateObject("DuskLight", room);
    // Aims down and towards +x and +z, in from the open side. The look-at function expects a
    // direction of unit length, hence the normalize.
    dusk->transform().SetLocalRotation(
        glm::quatLookAtLH(glm::normalize(Vector3(0.5f, -0.6f, 0.6f)), Vector3(0, 1, 0)));
    auto* sun = dusk->AddComponent<Light>();
    sun->color = Color::FromHex(0xFFB070);
    sun->intensity = 0.6f;

    GameObject* spot = e.CreateObject("TurntableSpot", room);
    spot->transform().SetLocalPosition({0, kHeight - 0.3f, 0});
    // Straight down is parallel to the usual up vector (0, 1, 0), which would leave the rotation
    // undefined, so +z serves as up here.
    spot->transform().SetLocalRotation(glm::quatLookAtLH(Vector3(0, -1, 0), Vector3(0, 0, 1)));
    auto* light = spot->AddComponent<Light>();
    light->type = Light::Type::Spot;
    light->spotAngle = 55.0f;
    light->range = 9.0f;
    light->intensity = 2.2f;
    light->color = Color::FromHex(0xFFF1DC);

    GameObject* fill = e.CreateObject("NeonGlow", room);
    fill->transform().SetLocalPosition({0, kHeight - 1.0f, kDepth / 2 - 1.0f});
    auto* glow = fill->AddComponent<Light>();
    glow->type = Light::Type::Point;
    glow->range = 8.0f;
    glow->intensity = 0.8f;
    glow->color = Color::FromHex(0xFF8A00);
}

}  // namespace

GameObject* BuildGarageRoom(Engine& e, GameObject& room) {
    Transform* root = &room.transform();
    BuildShell(e, root);
    BuildToolWall(e, root);
    BuildLights(e, root);
    auto turntable = Props::Paint("turntable", Color::FromHex(0x2B2F36));
    // The disc is 0.12 high and centred at 0.06, so its top is at y = 0.12. The collider below and
    // the spawn point's height repeat that number and must change with it.
    GameObject* table = Props::Solid(e, root, "Turntable", Mesh::Cylinder(2.6f, 0.12f, 32),
                                     turntable, {0, 0.06f, 0});
    // The car on show stands on the turntable; the floor around it holds anything that drops.
    auto* tableTop = table->AddComponent<BoxCollider>();
    // A square as wide as the disc, 2 × 2.6 = 5.2, so its corners reach past the visible round
    // edge.
    tableTop->SetSize({5.2f, 0.12f, 5.2f});
    GameObject* floor = e.CreateObject("FloorCollider", root);
    // One unit thick and centred at -0.5, which puts its top at y = 0, level with the floor that
    // is drawn.
    floor->transform().SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({kWidth, 1.0f, kDepth});
    // The car on show turns its nose to the open side of the room, where the resting view
    // stands: the player sees it from the front, with the tool wall behind it.
    GameObject* spawn = e.CreateObject("spawnPoint", root);
    spawn->transform().SetLocalPosition({0, 0.12f, 0});
    spawn->transform().SetLocalRotation(Props::Yaw(180));
    return spawn;
}

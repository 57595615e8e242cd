#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/MeshBuilders.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "game/content/Props.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/garage/garageScript.h"

using namespace engine;
namespace Mesh = engine::MeshBuilders;

namespace {

// The showroom stands well away from the workshop, so the two rooms never share a light.
const Vector3 kShopPlace{80.0f, 0.0f, 0.0f};
constexpr float kBayWidth = 7.0f;  // one car per bay, side by side along +X
constexpr float kBayDepth = 16.0f;
constexpr float kWallZ = 6.0f;
constexpr float kWallHeight = 6.0f;
constexpr float kPlinthRadius = 2.6f;
constexpr float kPlinthHeight = 0.25f;
// Every car turns its nose toward the visitor and a little to its right.
constexpr float kCarHeading = 215.0f;
// The viewpoint of a car: ahead of it and to its left, a little above the roofs.
const Vector3 kEyeOffset{1.1f, 1.6f, -5.5f};
const Vector3 kLookOffset{0.0f, 0.7f, 0.0f};

int CarCount(const garageScript& g) {
    return g.constants ? static_cast<int>(g.constants->vehicles.size()) : 0;
}

// The middle of bay i on the floor, in the shop room's frame: the line is centred on the room.
Vector3 BayCentre(int i, int count) {
    return {(static_cast<float>(i) - (static_cast<float>(count) - 1.0f) * 0.5f) * kBayWidth, 0.0f,
            0.0f};
}

struct ShowroomPaints {
    std::shared_ptr<Material> floor = Props::Paint("showroomFloor", Color::FromHex(0x1E2126));
    std::shared_ptr<Material> wall = Props::Paint("showroomWall", Color::FromHex(0x2C3340));
    std::shared_ptr<Material> plinth = Props::Paint("plinth", Color::FromHex(0x24272D));
    std::shared_ptr<Material> rim = Props::Paint("plinthRim", Color::FromHex(0xFF8A00));
    std::shared_ptr<Material> neon = Props::Paint("showroomNeon", Color::FromHex(0xFF8A00));
    std::shared_ptr<Material> trim = Props::Paint("showroomTrim", Color::FromHex(0x15181D));

    ShowroomPaints() {
        floor->smoothness = 0.7f;  // polished: the spots glint in it
        plinth->smoothness = 0.3f;
        rim->unlit = true;
        neon->unlit = true;
    }
};

// A bay: its stretch of floor and wall, the plinth with a glowing rim, and a spot light over
// it. Floor and wall come per bay so that every car's light reaches the floor under it.
void BuildBay(Engine& e, Transform* room, const ShowroomPaints& paints, int i, int count) {
    const Vector3 centre = BayCentre(i, count);
    const std::string n = std::to_string(i + 1);
    Props::Solid(e, room, "BayFloor" + n, Mesh::Plane(kBayWidth, kBayDepth, 4, 8), paints.floor,
                 centre + Vector3(0.0f, 0.0f, kWallZ - kBayDepth * 0.5f));
    Props::Solid(e, room, "BayWall" + n, Mesh::Wall(kBayWidth, kWallHeight, 0.3f), paints.wall,
                 centre + Vector3(0.0f, 0.0f, kWallZ));
    Props::Solid(e, room, "PlinthRim" + n, Mesh::Cylinder(kPlinthRadius + 0.12f, 0.04f, 48),
                 paints.rim, centre + Vector3(0.0f, 0.02f, 0.0f));
    GameObject* plinth =
        Props::Solid(e, room, "Plinth" + n, Mesh::Cylinder(kPlinthRadius, kPlinthHeight, 48),
                     paints.plinth, centre + Vector3(0.0f, kPlinthHeight * 0.5f, 0.0f));
    // The display cars do not move; should one ever drop, the plinth holds it.
    const float side = kPlinthRadius * 1.41f;
    plinth->AddComponent<BoxCollider>()->SetSize({side, kPlinthHeight, side});

    GameObject* spot = e.CreateObject("BaySpot" + n, room);
    spot->transform().SetLocalPosition(centre + Vector3(0.0f, kWallHeight - 0.4f, -1.5f));
    spot->transform().LookAt(room->position() + centre + Vector3(0.0f, 0.4f, 0.0f));
    auto* light = spot->AddComponent<Light>();
    light->type = Light::Type::Spot;
    light->spotAngle = 64.0f;
    light->range = 14.0f;
    light->intensity = 2.6f;
    light->color = Color::FromHex(0xFFF1DC);
}

// The long wall's orange neon band and a soft light over the whole line.
void BuildHall(Engine& e, Transform* room, const ShowroomPaints& paints, int count) {
    const float length = kBayWidth * static_cast<float>(std::max(count, 1));
    Props::Solid(e, room, "NeonBand", Mesh::Box({length, 0.14f, 0.1f}), paints.neon,
                 {0.0f, 2.4f, kWallZ - 0.2f});
    Props::Solid(e, room, "Skirting", Mesh::Box({length, 0.3f, 0.3f}), paints.trim,
                 {0.0f, 0.15f, kWallZ - 0.2f});
    const float end = length * 0.5f;
    Props::Solid(e, room, "LeftEnd", Mesh::Wall(kBayDepth, kWallHeight, 0.3f), paints.wall,
                 {-end, 0.0f, kWallZ - kBayDepth * 0.5f}, Props::Yaw(90));
    Props::Solid(e, room, "RightEnd", Mesh::Wall(kBayDepth, kWallHeight, 0.3f), paints.wall,
                 {end, 0.0f, kWallZ - kBayDepth * 0.5f}, Props::Yaw(-90));

    GameObject* floor = e.CreateObject("FloorCollider", room);
    floor->transform().SetLocalPosition({0.0f, -0.5f, kWallZ - kBayDepth * 0.5f});
    floor->AddComponent<BoxCollider>()->SetSize({length, 1.0f, kBayDepth});

    GameObject* sky = e.CreateObject("ShowroomLight", room);
    sky->transform().SetLocalRotation(
        glm::quatLookAtLH(glm::normalize(Vector3(-0.3f, -0.8f, 0.5f)), Vector3(0, 1, 0)));
    auto* sun = sky->AddComponent<Light>();
    sun->color = Color::FromHex(0xC8D4FF);
    sun->intensity = 0.8f;
}

// A viewpoint of car i, named after its place in garageScript::carCameraPivots.
GameObject* CarPivot(Engine& e, Transform* room, int i, int count) {
    GameObject* pivot = e.CreateObject("carCameraPivots" + std::to_string(i), room);
    const Vector3 car = BayCentre(i, count) + Vector3(0.0f, kPlinthHeight, 0.0f);
    pivot->transform().SetLocalPosition(car + kEyeOffset);
    pivot->transform().LookAt(room->position() + car + kLookOffset);
    return pivot;
}

}  // namespace

namespace GarageParts {

void BuildShopRoom(Engine& e, garageScript& g) {
    if (!g.carShop) g.carShop = e.CreateObject("carShop");
    Transform* room = &g.carShop->transform();
    room->SetPosition(kShopPlace);
    const int count = CarCount(g);
    const ShowroomPaints paints;
    BuildHall(e, room, paints, count);
    g.carCameraPivots.clear();
    for (int i = 0; i < count; ++i) {
        BuildBay(e, room, paints, i, count);
        g.carCameraPivots.push_back(CarPivot(e, room, i, count));
    }
}

GameObject* BuildShopCar(Engine& e, garageScript& g, int index) {
    if (!g.carShop || index < 0 || index >= CarCount(g)) return nullptr;
    Transform* room = &g.carShop->transform();
    const Vector3 at =
        room->position() + BayCentre(index, CarCount(g)) + Vector3(0.0f, kPlinthHeight, 0.0f);
    GameObject* car = e.Instantiate(PrefKeys::CarTemplate(index + 1), at,
                                    room->rotation() * Props::Yaw(kCarHeading), room);
    if (!car) return nullptr;
    // Its own name keeps it apart from the car on show, which is named after the template.
    car->SetName("shopCar" + std::to_string(index + 1));
    // A display car stands: nothing in it moves, the engine is off and the brakes are on.
    for (Rigidbody* body : car->GetComponentsInChildren<Rigidbody>(true)) {
        body->SetIsKinematic(true);
    }
    if (auto* controller = car->GetComponent<VehicleController>()) {
        controller->canControl = false;
        controller->engineRunning = false;
        controller->handbrakeInput = 1.0f;
    }
    return car;
}

}  // namespace GarageParts

#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/PostProcess.h"
#include "engine/ui/controls/OrbitCamera.h"
#include "game/content/GarageRoom.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/PostProcessSwitch.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// A viewpoint of the tuning shop, placed from the car on show: the car stands on the spawn
// point with its nose along +Z, and `eye` and `target` are measured from there.
GameObject* Pivot(Engine& e, const char* name, const Transform& spawn, Vector3 eye,
                  Vector3 target) {
    GameObject* pivot = e.CreateObject(name);
    pivot->transform().SetLocalPosition(spawn.TransformPoint(eye));
    pivot->transform().LookAt(spawn.TransformPoint(target));
    return pivot;
}

// The tuning panels stand at the left of the screen, the car's figures at the right: each
// view puts its part in the middle, with the rest of the car around it.
void BuildTuningPivots(Engine& e, const Transform& spawn) {
    // Over the nose, looking down on the hood where the engine sits.
    Pivot(e, "EnginePivot", spawn, {1.6f, 2.5f, 4.6f}, {0.0f, 0.75f, 1.2f});
    // Down by the front left wheel, close in: the disc behind the rim.
    Pivot(e, "BrakePivot", spawn, {-2.9f, 0.55f, 2.7f}, {-0.9f, 0.4f, 1.35f});
    // From the left side, level with the front seats: the steering and the front axle.
    Pivot(e, "ControlPivot", spawn, {-4.6f, 1.5f, 1.6f}, {0.0f, 0.7f, 0.6f});
    // The front left wheel from ahead and above, the whole tyre in view.
    Pivot(e, "WheelsPivot", spawn, {-3.2f, 1.3f, 3.8f}, {-0.9f, 0.45f, 1.3f});
    // Ahead of the car, a little to its right: the front bumper.
    Pivot(e, "FBPivot", spawn, {1.5f, 1.15f, 4.6f}, {0.0f, 0.5f, 1.9f});
    // Behind it, a little to its left: the rear bumper.
    Pivot(e, "RBPivot", spawn, {-1.5f, 1.15f, -4.6f}, {0.0f, 0.5f, -1.9f});
}

}  // namespace

namespace GarageParts {

void BuildRooms(Engine& e, garageScript& g) {
    g.garage = e.CreateObject("garage");
    g.spawnPoint = BuildGarageRoom(e, *g.garage);
    g.carShop = e.CreateObject("carShop");
    BuildShopRoom(e, g);

    // The resting view: in front of the car, a little above it.
    GameObject* pivot = e.CreateObject("PaintPivot");
    pivot->transform().SetLocalPosition({2.8f, 1.7f, -5.6f});
    pivot->transform().LookAt({0.0f, 0.7f, 0.0f});
    g.currentTarget = pivot;
    BuildTuningPivots(e, g.spawnPoint->transform());

    // The point the player turns the camera round: the middle of the car on show.
    GameObject* carCentre = e.CreateObject("CarCentre", &g.spawnPoint->transform());
    carCentre->transform().SetLocalPosition({0.0f, 0.6f, 0.0f});

    g.mainCamera = e.CreateObject("MainCamera");
    g.mainCamera->SetTag("MainCamera");
    g.mainCamera->transform().SetPositionAndRotation(pivot->transform().position(),
                                                     pivot->transform().rotation());
    auto* camera = g.mainCamera->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 60.0f;
    camera->clearFlags = Camera::ClearFlags::SolidColor;
    camera->backgroundColor = Color::FromHex(0x0B0E12);
    g.mainCamera->AddComponent<PostProcess>();
    g.mainCamera->AddComponent<PostProcessSwitch>();

    // Inside the workshop: close enough to see the paint, never through a wall or the floor.
    auto* orbit = g.mainCamera->AddComponent<OrbitCamera>();
    orbit->SetTarget(&carCentre->transform());
    orbit->minDistance = 3.5f;
    orbit->maxDistance = 6.5f;
    orbit->minPitch = 4.0f;
    orbit->maxPitch = 40.0f;
}

}  // namespace GarageParts

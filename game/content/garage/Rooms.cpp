#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/PostProcess.h"
#include "engine/ui/controls/OrbitCamera.h"
#include "game/content/GarageRoom.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/PostProcessSwitch.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildRooms(Engine& e, garageScript& g) {
    g.garage = e.CreateObject("garage");
    g.spawnPoint = BuildGarageRoom(e, *g.garage);
    g.carShop = e.CreateObject("carShop");

    // The resting view: in front of the car, a little above it.
    GameObject* pivot = e.CreateObject("PaintPivot");
    pivot->transform().SetLocalPosition({2.8f, 1.7f, -5.6f});
    pivot->transform().LookAt({0.0f, 0.7f, 0.0f});
    g.currentTarget = pivot;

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

/*
 * Sets up the 3D side of the lobby: a garage room with a spawn point for the car, and a camera
 * that orbits it. BuildCarStage only creates and wires the objects. From then on StageView
 * compares the stage's active flag with the backdrop and the drag each frame, so showing or hiding
 * the stage object is enough to switch both.
 */
#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/controls/OrbitCamera.h"
#include "game/content/GarageRoom.h"
#include "game/content/lobby/LobbyParts.h"
#include "game/lobby/PlayerListDisplay.h"

using namespace engine;

void StageView::LateUpdate() {
    const bool out = stage && stage->activeSelf();
    // Written only on a mismatch; a null stage counts as put away, which leaves the backdrop on
    // and the drag off.
    if (backdrop && backdrop->enabled() == out) backdrop->SetEnabled(!out);
    if (orbit && orbit->enabled() != out) orbit->SetEnabled(out);
}

namespace LobbyParts {

void BuildCarStage(Engine& e, PlayerListDisplay& screen, Component& backdrop) {
    // The workshop's turntable, away until the player opens the stage.
    screen.garage = e.CreateObject("garage");
    screen.spawnPoint = BuildGarageRoom(e, *screen.garage);
    GameObject* carCentre = e.CreateObject("CarCentre", &screen.spawnPoint->transform());
    carCentre->transform().SetLocalPosition({0.0f, 0.6f, 0.0f});
    // The camera is made outside this object, so its StageView keeps running while the stage is
    // inactive.
    screen.garage->SetActive(false);

    // In front of the car, a little above it; the player drags it round the car.
    GameObject* camera = e.CreateObject("MainCamera");
    camera->SetTag("MainCamera");
    camera->transform().SetLocalPosition({2.8f, 1.7f, -5.6f});
    camera->transform().LookAt({0.0f, 0.7f, 0.0f});
    auto* lens = camera->AddComponent<Camera>();
    lens->fieldOfView = 50.0f;
    lens->nearClipPlane = 0.1f;
    lens->farClipPlane = 60.0f;
    lens->clearFlags = Camera::ClearFlags::SolidColor;
    lens->backgroundColor = Color::FromHex(0x0B0E12);
    auto* orbit = camera->AddComponent<OrbitCamera>();
    orbit->SetTarget(&carCentre->transform());
    // The camera starts about 6.3 from the point it looks at (2.8, 1.0 and 5.6 along the axes),
    // just inside the upper limit.
    orbit->minDistance = 3.5f;
    orbit->maxDistance = 6.5f;
    orbit->minPitch = 4.0f;
    orbit->maxPitch = 40.0f;
    auto* view = camera->AddComponent<StageView>();
    view->stage = screen.garage;
    view->backdrop = &backdrop;
    view->orbit = orbit;
}

}  // namespace LobbyParts

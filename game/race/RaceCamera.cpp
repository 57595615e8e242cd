/*
 * Finds the race's chase camera by object name and points it at a car's transform; where the scene
 * has no such camera, the request does nothing.
 */
#include "game/race/RaceCamera.h"

#include "engine/core/Engine.h"
#include "engine/vehicle/ChaseCamera.h"

engine::ChaseCamera* RaceChaseCamera(engine::Engine& engine) {
    engine::GameObject* camera = engine.Find("MotraCamera");
    return camera ? camera->GetComponent<engine::ChaseCamera>() : nullptr;
}

void FollowWithChaseCamera(engine::Engine& engine, engine::GameObject* car) {
    if (engine::ChaseCamera* chase = RaceChaseCamera(engine)) {
        chase->playerCar = car ? &car->transform() : nullptr;
    }
}

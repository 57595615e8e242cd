/*
 * Small helpers that reach a car's vehicle controller or computer driver and do nothing when that
 * component is absent, so callers can pass cars of either kind without checking first.
 */
#include "game/race/RaceCars.h"

#include "engine/core/GameObject.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"

engine::VehicleController* VehicleOf(engine::GameObject* car) {
    return car ? car->GetComponent<engine::VehicleController>() : nullptr;
}

void HoldOnGrid(engine::GameObject* car, float handbrake) {
    if (engine::VehicleController* vehicle = VehicleOf(car)) {
        vehicle->handbrakeInput = handbrake;
        vehicle->canControl = false;
    }
}

void ChaseCar(engine::GameObject& car, engine::GameObject* target) {
    if (auto* driver = car.GetComponent<engine::AiDriver>()) {
        driver->target = target ? &target->transform() : nullptr;
    }
}

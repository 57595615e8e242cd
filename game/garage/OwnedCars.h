#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "game/foundation/GarageHub.h"

class CarControl;

// The cars the player owns and the one on show in the garage room, which the arrows switch.
class OwnedCars : public GaragePart {
  public:
    // shown runs for every car put on show, once it has assembled itself.
    OwnedCars(GarageHub& hub, std::function<void(CarControl&)> shown)
        : GaragePart(hub), shown_(std::move(shown)) {}

    int currentVehicleIndex = 0;
    engine::Ref<engine::GameObject> currentVehicle;
    int openedCarsCount = 0;
    // Set by the scene: where the car on show stands, and the garage panel's car arrows.
    engine::GameObject* spawnPoint = nullptr;
    engine::GameObject* garagePrev = nullptr;
    engine::GameObject* garageNext = nullptr;

    // Reads ownership from the store into the catalogue and puts the highest owned car on show,
    // or asks for a first car.
    void CheckOpenedCars();
    void SpawnCar(int carIndex);
    void OnGarageChangeCarClick(int index);
    // Takes the car on show away.
    void RemoveCar();
    void HideFirstCarPrompt() const;

  private:
    std::function<void(CarControl&)> shown_;
};

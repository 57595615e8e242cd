/*
 * Works out which catalogue cars the player owns and keeps one of them standing in the garage
 * room. CheckOpenedCars copies ownership from the store into the isOpen flags, and the arrows then
 * step through those flags without reading the store. It must therefore run before the arrows are
 * used and again after a car is bought. SpawnCar does the replacing of the car on show for both
 * paths and reports the new car through the shown callback.
 */
#include "game/garage/OwnedCars.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GarageUi.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/OpenEntries.h"
#include "game/vehicle/CarControl.h"

// Position i in the catalogue belongs to key i + 1. Owned cars overwrite currentVehicleIndex in
// rising order, so the last one stays: with cars 1 and 3 owned it ends at 2 and openedCarsCount is
// 2. With none owned the index is left alone and no car is spawned.
void OwnedCars::CheckOpenedCars() {
    const SavedProgress saved = SavedProgress::Of(engine());
    for (int n = 1; n <= PrefKeys::kSavedCarCount; ++n) {
        saved.EnsureInt(PrefKeys::CarTemplate(n), 0);
    }

    // The car on show is the owned car with the highest catalogue position.
    openedCarsCount = 0;
    if (GameConstants* constants = hub().catalogue()) {
        for (size_t i = 0; i < constants->vehicles.size(); ++i) {
            const int carNumber = static_cast<int>(i) + 1;
            const bool owned = saved.store().GetInt(PrefKeys::CarTemplate(carNumber)) == 1;
            constants->vehicles[i].isOpen = owned;
            if (owned) {
                currentVehicleIndex = static_cast<int>(i);
                ++openedCarsCount;
            }
        }
    }

    const bool ownsACar = openedCarsCount > 0;
    if (!ownsACar) {
        MoveMenu(engine().Find("BuyFirstCar"), true);
    } else {
        SpawnCar(currentVehicleIndex);
    }
    GarageUi::SetInteractable(GarageUi::ButtonNamed(engine(), "Tuning"), ownsACar);
    GarageUi::SetInteractable(GarageUi::ButtonNamed(engine(), "Race"), ownsACar);
    // The body parts belong to the car on show as well.
    GarageUi::SetInteractable(GarageUi::ButtonNamed(engine(), "OnBodyPartsClick"), ownsACar);
    // The arrows need a second owned car to step to, so one car hides them both.
    if (garagePrev) garagePrev->SetActive(openedCarsCount > 1);
    if (garageNext) garageNext->SetActive(openedCarsCount > 1);
}

// The old car is destroyed before the new one is made, so calling it for the same index rebuilds
// the car. Index 0 creates car template 1. Without a spawn point the car stands at the origin,
// unrotated.
void OwnedCars::SpawnCar(int carIndex) {
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    const engine::Transform* at = spawnPoint ? &spawnPoint->transform() : nullptr;
    currentVehicle = engine().Instantiate(PrefKeys::CarTemplate(carIndex + 1),
                                          at ? at->position() : engine::Vector3(0.0f),
                                          at ? at->rotation() : engine::IdentityRotation());
    CarControl* car = currentVehicle ? currentVehicle->GetComponent<CarControl>() : nullptr;
    // The callback is skipped when the template gave no car, the car has no CarControl or no
    // callback was passed in.
    if (car && shown_) shown_(*car);
}

void OwnedCars::OnGarageChangeCarClick(int index) {
    const GameConstants* constants = hub().catalogue();
    if (!constants) return;
    // With no other owned car the arrows change nothing, however often they are pressed.
    if (StepToOpenEntry(constants->vehicles, currentVehicleIndex, index)) {
        SpawnCar(currentVehicleIndex);
    }
}

// Clears the reference too; calling it with no car on show does nothing harmful, as the object is
// tested first.
void OwnedCars::RemoveCar() {
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    currentVehicle.reset();
}

void OwnedCars::HideFirstCarPrompt() const {
    MoveMenu(engine().Find("BuyFirstCar"), false);
}

/*
 * Reads from the store which catalogue cars are owned, marks them in the catalogue and puts one on
 * show. The result drives the garage: with no car the player gets the first-car prompt and cannot
 * tune or race, and the browse arrows need at least two. Store keys count cars from 1 while
 * catalogue positions count from 0, so one is added wherever a key or template name is made.
 */
#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/garageScript.h"

namespace {

void SetButtonInteractable(engine::Engine& engine, const char* name, bool interactable) {
    engine::GameObject* object = engine.Find(name);
    if (!object) return;
    if (auto* button = object->GetComponent<engine::Button>()) button->interactable = interactable;
}

}  // namespace

void garageScript::CheckOpenedCars() {
    const SavedProgress saved = SavedProgress::Of(engine());
    for (int n = 1; n <= PrefKeys::kSavedCarCount; ++n) {
        saved.EnsureInt(PrefKeys::CarTemplate(n), 0);
    }

    // The car on show is the owned car with the highest catalogue position.
    openedCarsCount = 0;
    // Without a catalogue the count stays 0 and the garage acts as if no car were owned.
    if (constants) {
        for (size_t i = 0; i < constants->vehicles.size(); ++i) {
            const int carNumber = static_cast<int>(i) + 1;
            const bool owned = saved.store().GetInt(PrefKeys::CarTemplate(carNumber)) == 1;
            constants->vehicles[i].isOpen = owned;
            if (owned) {
                // Each owned car overwrites the one before it: with positions 0 and 3 owned, the
                // index ends at 3 and the count at 2.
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
    SetButtonInteractable(engine(), "Tuning", ownsACar);
    SetButtonInteractable(engine(), "Race", ownsACar);
    if (garagePrev) garagePrev->SetActive(openedCarsCount > 1);
    if (garageNext) garageNext->SetActive(openedCarsCount > 1);
}

void garageScript::SpawnCar(int carIndex) {
    // The previous car goes first, so two never stand on the spawn point.
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    // Without a spawn point the car appears at the origin, unrotated.
    const engine::Transform* at = spawnPoint ? &spawnPoint->transform() : nullptr;
    currentVehicle = engine().Instantiate(PrefKeys::CarTemplate(carIndex + 1),
                                          at ? at->position() : engine::Vector3(0.0f),
                                          at ? at->rotation() : engine::IdentityRotation());
}

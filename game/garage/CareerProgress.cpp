/*
 * Carries the career between the preference store and the catalogue's divisions and races. Loading
 * goes through every division and race, ensures a zero default under its key and copies the stored
 * number into the catalogue. Resetting writes zeros under the same keys but leaves the catalogue
 * in memory as it is, so the zeros reach it only with the next load.
 */
#include "game/garage/CareerProgress.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

void LoadCareerProgress(engine::Engine& engine, GameConstants* constants) {
    if (!constants) return;
    const SavedProgress saved = SavedProgress::Of(engine);
    for (size_t i = 0; i < constants->divisions.size(); ++i) {
        division& d = constants->divisions[i];
        const std::string statusKey = PrefKeys::DivisionStatus(static_cast<int>(i));
        saved.EnsureInt(statusKey, 0);
        d.status = saved.store().GetInt(statusKey);
        for (size_t j = 0; j < d.races.size(); ++j) {
            const std::string placeKey =
                PrefKeys::DivisionRaceLastPlace(static_cast<int>(i), static_cast<int>(j));
            saved.EnsureInt(placeKey, 0);
            d.races[j].lastPlace = saved.store().GetInt(placeKey);
        }
    }
}

void ResetCareerProgress(engine::Engine& engine, const GameConstants* constants) {
    if (!constants) return;
    engine::PreferenceStore& store = SavedProgress::Of(engine).store();
    // The catalogue's own sizes decide which keys are written: 2 divisions of 3 races each give 2
    // statuses and 6 places.
    for (size_t i = 0; i < constants->divisions.size(); ++i) {
        store.SetInt(PrefKeys::DivisionStatus(static_cast<int>(i)), 0);
        for (size_t j = 0; j < constants->divisions[i].races.size(); ++j) {
            store.SetInt(PrefKeys::DivisionRaceLastPlace(static_cast<int>(i), static_cast<int>(j)),
                         0);
        }
    }
}

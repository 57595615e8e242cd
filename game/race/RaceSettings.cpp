/*
 * Builds the race's settings from the store in dependent steps: car and track indices are bounded
 * by the catalogue, the track found there fixes one half of the mode, and stored flags choose the
 * other, which decides whether career fields are filled.
 */
#include "game/race/RaceSettings.h"

#include <algorithm>
#include <cstddef>

#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

RaceMode::Track RaceMode::TrackOf(const ::track* shown) {
    if (!shown) return Track::Derby;
    // Tested before isDerby, so a track with both flags set is a BattleRoyal.
    if (shown->isBattleRoyal) return Track::BattleRoyal;
    return shown->isDerby ? Track::Derby : Track::LapRace;
}

namespace {

// Gives null for an index outside the list: with three entries, 3 and -1 both do. An empty track
// list therefore ends as Derby in TrackOf.
template <class List>
const auto* Entry(const List& list, int index) {
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < list.size();
    return inside ? &list[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

RaceSettings RaceSettings::Read(const SavedProgress& saved, const GameConstants* catalogue) {
    const engine::PreferenceStore& store = saved.store();
    // Without a list to index, only 0 is read without a word.
    const auto count = [](const auto& list) { return std::max(1, static_cast<int>(list.size())); };
    const int carCount = catalogue ? count(catalogue->vehicles) : 1;
    const int trackCount = catalogue ? count(catalogue->tracks) : 1;
    RaceSettings settings;
    settings.carIndex = saved.ReadIndex(PrefKeys::carIndex, carCount);
    settings.trackIndex = saved.ReadIndex(PrefKeys::trackIndex, trackCount);
    settings.mode.track =
        RaceMode::TrackOf(catalogue ? Entry(catalogue->tracks, settings.trackIndex) : nullptr);

    const int raceType = store.GetInt(PrefKeys::isCarrier);
    if (store.GetInt(PrefKeys::isMultiplayer) != 0) {
        settings.mode.players = RaceMode::Players::Online;
    } else if (raceType != 0) {
        settings.mode.players = RaceMode::Players::Career;
    }
    // The career race is known only for the race type the race-type menu writes.
    if (settings.mode.Career() && raceType == 1) {
        // Unlike the car and track indices, these are kept as stored, without bounding: division 7
        // of 3 stays 7, Entry returns null and lastPlace remains 0.
        settings.careerDivision = store.GetInt(PrefKeys::currentCarrierDivision);
        settings.careerRace = store.GetInt(PrefKeys::currentCarrierRace);
        const division* d =
            catalogue ? Entry(catalogue->divisions, settings.careerDivision) : nullptr;
        if (const race* r = d ? Entry(d->races, settings.careerRace) : nullptr) {
            settings.lastPlace = r->lastPlace;
        }
    }
    return settings;
}

/*
 * Builds the starting options of a new room and the template names of networked cars.
 */
#include "game/lobby/RoomVocabulary.h"

#include "game/foundation/PrefKeys.h"

namespace RoomVocabulary {

engine::net::RoomOptions NewRoomOptions() {
    engine::net::RoomOptions options;
    options.maxPlayers = kMaxPlayers;
    options.isVisible = true;
    options.isOpen = true;
    options.cleanupOnLeave = true;
    options.initialProperties = {{kMapName, engine::net::Value(kNoMap)},
                                 {kRaceStarted, engine::net::Value(false)}};
    // Names the same two keys that are set above, so a listed room has values for both from the
    // start.
    options.lobbyProperties = {kMapName, kRaceStarted};
    return options;
}

std::string NetworkedCarTemplate(int carNumber) {
    return PrefKeys::CarTemplate(carNumber) + kNetworkedTemplateSuffix;
}

}  // namespace RoomVocabulary

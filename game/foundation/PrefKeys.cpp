/*
 * Composes store keys from fixed words and numbers. Changing any piece would leave progress
 * already saved under the old key unread.
 */
#include "game/foundation/PrefKeys.h"

namespace PrefKeys {

std::string Car(int carNumber, std::string_view suffix) {
    return "car" + std::to_string(carNumber) + std::string(suffix);
}

std::string CarTemplate(int carNumber) {
    return Car(carNumber, car::owned);
}

std::string DivisionStatus(int division) {
    return "division" + std::to_string(division) + "status";
}

// Division 2, race 3 gives division2race3lastPlace.
std::string DivisionRaceLastPlace(int division, int race) {
    return "division" + std::to_string(division) + "race" + std::to_string(race) + "lastPlace";
}

}  // namespace PrefKeys

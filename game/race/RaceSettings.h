#pragma once

#include "game/race/RaceMode.h"

class GameConstants;
class SavedProgress;

// The player's choices for this race as the garage, the career screen or the room left them in
// the store, read once when the race starts. The race controller holds the one copy; the race
// scene and the race screen read it from there.
struct RaceSettings {
    int carIndex = 0;    // catalogue position of the player's car ("carIndex")
    int trackIndex = 0;  // catalogue position of the track ("trackIndex")
    RaceMode mode;
    // The career race in play, and the best place recorded for it before this race (0 = none);
    // all 0 outside the career.
    int careerDivision = 0;
    int careerRace = 0;
    int lastPlace = 0;

    // A stored index outside the catalogue reads as 0, logged once. Online the career is
    // neither read nor written, whatever the player last chose offline.
    static RaceSettings Read(const SavedProgress& saved, const GameConstants* catalogue);
};

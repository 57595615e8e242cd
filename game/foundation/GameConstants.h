#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/CatalogueError.h"

// The game's catalogue: cars, tracks, the career and the effects and icons several screens share.
// Positions in the lists are the game's identifiers: car N is vehicles[N - 1], track position i is
// the scene "track" + (i + 1), and the career keys use division and race positions.
//
// Pictures and templates are names: the renderer resolves sprite names, the template registry
// resolves template names.
//
// `template` is a keyword in C++, so the records call that field `template_`; in catalogue.json
// it is "template".

// One car of the shop.
struct vehicle {
    std::string template_;  // "car" + N + "prefab"; cars are loaded by that name, not through this
    std::string name;
    std::string image;    // sprite shown on the room screen
    int price = 0;        // what the car shop charges (the garage copies it into carPrices)
    bool isOpen = false;  // the player owns the car; the garage fills it from the store
};

// One track; its scene is "track" + (position + 1).
struct track {
    std::string template_;
    std::string name;     // shown in the track selection, sent as the room's map name
    int trackIndex = 0;   // the position in the list is what counts
    std::string image;    // sprite of the track selection, the room screen and career buttons
    bool isDerby = true;  // computer cars chase; no laps. False: a lap race
    bool isBattleRoyal = false;  // dead cars come back, no ranking, no end
    bool isOpen = true;          // the track selection skips closed tracks
};

// One race of a career division.
struct race {
    int trackIndex = 0;       // position in GameConstants::tracks
    std::vector<int> reward;  // money by finishing place: reward[place - 1]
    std::string image;
    int lastPlace = 0;  // best place so far, 0 = never finished; the garage fills it from the store
    bool isOpen = true;
};

// One career division: a ladder of races opened one after another.
struct division {
    std::vector<int> allowedTracks;
    std::vector<int> allowedCars;
    std::vector<race> races;  // the last race decides whether the division is complete
    std::string template_;
    std::string name;  // title on the career screen
    std::string image;
    int price = 0;
    int status = 0;  // 0 not started, 1 in progress, 2 complete; the garage fills it from the store
};

// The catalogue asset. The app loads it once and hands the same instance to every scene; the
// garage writes ownership and career progress into it, later scenes read them.
class GameConstants {
  public:
    std::vector<vehicle> vehicles;       // shop order; position N - 1 is car N
    std::vector<track> tracks;           // selection order
    std::vector<division> divisions;     // play order
    std::string smoke;                   // effect template of a damaged car
    std::string fire;                    // effect template of a burning car
    std::vector<std::string> Explosion;  // a dying car spawns one of them at random
    std::string money;                   // sprite of the money icon
    std::string gold;                    // sprite of the gold icon

    // The picture of the track at position id. No range check: id must be a valid position.
    const std::string& GetTrackImage(int id) const;

    // Reads catalogue.json. Throws CatalogueError when the file cannot be read or its content
    // breaks a rule the game relies on.
    static GameConstants LoadFromFile(const std::filesystem::path& path);
    // Reads a catalogue from JSON text; origin names it in error messages (usually the file).
    static GameConstants FromJsonText(std::string_view text, std::string_view origin);
};

// The mode shown to the player: "BATTLE ROYAL" when isBattleRoyal is set (whatever isDerby says),
// else "DERBY" when isDerby is set, else "RACE".
std::string TrackModeText(const track& t);

#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "game/foundation/CatalogueError.h"

// The price lists beside the catalogue, read once from assets/prices.json: what each tuning
// level and each body shop item costs, and what a place pays outside the career. The car prices
// are the catalogue's.
struct GamePrices {
    static constexpr const char* kFileName = "prices.json";

    // Levels 1 to 3 in money, level 4 in gold; entry level - 1 is that level's price.
    std::vector<int> engineTuninigPrices;
    std::vector<int> brakesTuninigPrices;
    std::vector<int> controlTuninigPrices;
    // Money by finishing place in a single race: placeBonus[place - 1].
    std::vector<int> placeBonus;
    // What the body shop charges, the same for every car: in money, but armoured bumpers in gold.
    int wheelsPrice = 0;
    int paintPrice = 0;
    int bodyPartPrice = 0;  // a hood, trunk or door
    int bumperPrice = 0;
    int armouredBumperGold = 0;

    // Throws CatalogueError (one sentence naming the file and the field) when the file cannot be
    // read or a price or list is missing, misspelt, of the wrong length or negative.
    static GamePrices LoadFromFile(const std::filesystem::path& path);
    static GamePrices FromJsonText(std::string_view text, std::string_view origin);
};

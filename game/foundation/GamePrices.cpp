/*
 * Reads the price file into a GamePrices and refuses it as a whole if one entry is wrong.
 * LoadFromFile fetches the text, and FromJsonText checks the field names before it reads a single
 * price. Three small helpers hold the rules for a free list, a list with one price per tuning
 * level, and a single price.
 */
#include "game/foundation/GamePrices.h"

#include <string>

#include "game/foundation/DataFile.h"

namespace {

using json = nlohmann::json;

// Four tuning levels: three bought with money, the top one with gold.
constexpr std::size_t kTuningLevels = 4;

// Puts no rule on the length, so an empty list passes here; the callers add their own.
std::vector<int> Prices(const DataFileReader& file, const json& document, const char* key) {
    std::vector<int> prices = file.Wholes(DataFileReader::Field(document, key), key);
    for (std::size_t i = 0; i < prices.size(); ++i) {
        if (prices[i] < 0) {
            file.Fail(DataFileReader::ItemPath(key, i) + " is " + std::to_string(prices[i]) +
                      ", but a price cannot be negative");
        }
    }
    return prices;
}

// A single price has an upper limit as well as a lower one, unlike the entries of a list.
int ItemPrice(const DataFileReader& file, const json& document, const char* key) {
    constexpr int kLargest = 100000000;
    return file.WholeBetween(DataFileReader::Field(document, key), key, 0, kLargest);
}

std::vector<int> LevelPrices(const DataFileReader& file, const json& document, const char* key) {
    std::vector<int> prices = Prices(file, document, key);
    // With exactly four entries, level - 1 is a valid index for levels 1 to 4.
    if (prices.size() != kTuningLevels) {
        file.Fail(std::string(key) + " lists " + std::to_string(prices.size()) +
                  " prices, but there is one for each of the " + std::to_string(kTuningLevels) +
                  " tuning levels");
    }
    return prices;
}

}  // namespace

GamePrices GamePrices::LoadFromFile(const std::filesystem::path& path) {
    const std::string origin = path.string();
    const DataFileReader file("Prices", origin);
    return FromJsonText(file.ReadFile(path, "price file"), origin);
}

GamePrices GamePrices::FromJsonText(std::string_view text, std::string_view origin) {
    const DataFileReader file("Prices", origin);
    return file.Guarded([&] {
        const json document = file.Parse(text);
        // A new price needs its key in this list and a read below, both spelt as in the file.
        file.CheckFields(
            document, "",
            {"engineTuninigPrices", "brakesTuninigPrices", "controlTuninigPrices", "placeBonus",
             "wheelsPrice", "paintPrice", "bodyPartPrice", "bumperPrice", "armouredBumperGold"},
            true);
        GamePrices prices;
        prices.engineTuninigPrices = LevelPrices(file, document, "engineTuninigPrices");
        prices.brakesTuninigPrices = LevelPrices(file, document, "brakesTuninigPrices");
        prices.controlTuninigPrices = LevelPrices(file, document, "controlTuninigPrices");
        prices.placeBonus = Prices(file, document, "placeBonus");
        // The number of places is left open, but an empty list would not even have an entry for
        // the winner.
        if (prices.placeBonus.empty()) {
            file.Fail("placeBonus is empty, but it needs an entry for every finishing place");
        }
        prices.wheelsPrice = ItemPrice(file, document, "wheelsPrice");
        prices.paintPrice = ItemPrice(file, document, "paintPrice");
        prices.bodyPartPrice = ItemPrice(file, document, "bodyPartPrice");
        prices.bumperPrice = ItemPrice(file, document, "bumperPrice");
        prices.armouredBumperGold = ItemPrice(file, document, "armouredBumperGold");
        return prices;
    });
}

/*
 * Checks that GamePrices reads each price from its own field and refuses unusable price lists with
 * a CatalogueError that names the source and the fault. Prices assembles the JSON texts given to
 * FromJsonText, while LoadFromFile is tried on the shipped file and on a path where no file
 * exists. The shipped amounts are compared exactly, so changing a price in that asset means
 * changing it here too.
 */
#include "game/foundation/GamePrices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

const std::string kAssets = RUSTWING_ASSET_DIR;

// The arguments are pasted in as raw JSON, which lets a caller pass a wrong type or a broken list.
// placeBonus comes last, so its text can carry further fields: [1], "bonus": 2 closes the list and
// adds a field named bonus. The fixed body shop prices all differ, so a mix-up between two fields
// shows.
std::string Prices(const std::string& placeBonus, const std::string& engine = "[1, 2, 3, 4]",
                   const std::string& wheels = "10") {
    return R"({"engineTuninigPrices": )" + engine +
           R"(, "brakesTuninigPrices": [1, 2, 3, 4], "controlTuninigPrices": [1, 2, 3, 4],)" +
           R"( "wheelsPrice": )" + wheels +
           R"(, "paintPrice": 11, "bodyPartPrice": 12, "bumperPrice": 13,)" +
           R"( "armouredBumperGold": 2, "placeBonus": )" + placeBonus + "}";
}

}  // namespace

TEST(GamePricesTest, TheShippedPricesRiseLevelByLevelAndPayBetterPlacesMore) {
    const GamePrices prices = GamePrices::LoadFromFile(kAssets + "/" + GamePrices::kFileName);
    // Pointers let one loop check the three lists without copying them.
    for (const std::vector<int>* levels :
         {&prices.engineTuninigPrices, &prices.brakesTuninigPrices, &prices.controlTuninigPrices}) {
        ASSERT_EQ(levels->size(), 4u);
        EXPECT_LT((*levels)[0], (*levels)[1]);
        EXPECT_LT((*levels)[1], (*levels)[2]);
    }
    EXPECT_EQ(prices.placeBonus, (std::vector<int>{6000, 4000, 2500, 1500, 800}));
    EXPECT_EQ(prices.wheelsPrice, 1000);
    EXPECT_EQ(prices.paintPrice, 1000);
    EXPECT_EQ(prices.bodyPartPrice, 1500);
    EXPECT_EQ(prices.bumperPrice, 2500);
    EXPECT_EQ(prices.armouredBumperGold, 4);
}

TEST(GamePricesTest, EveryBodyShopPriceIsReadFromItsOwnField) {
    // A single place bonus is enough to be accepted; the list has no fixed length of five.
    const GamePrices prices = GamePrices::FromJsonText(Prices("[1]"), "prices.json");
    EXPECT_EQ(prices.wheelsPrice, 10);
    EXPECT_EQ(prices.paintPrice, 11);
    EXPECT_EQ(prices.bodyPartPrice, 12);
    EXPECT_EQ(prices.bumperPrice, 13);
    EXPECT_EQ(prices.armouredBumperGold, 2);
}

TEST(GamePricesTest, PricesTheGameCannotUseAreRefusedNamingTheFileAndTheField) {
    // Each text is meant to fail for one reason. The lone placeBonus reports engineTuninigPrices
    // as missing, and the last case gives placeBonus twice through the pasted argument.
    const struct {
        std::string text;
        std::vector<std::string> mentions;
    } cases[] = {
        {"{", {"JSON"}},
        {R"({"placeBonus": [1]})", {"missing the field", "\"engineTuninigPrices\""}},
        {Prices("[1]", "[1, 2, 3]"), {"engineTuninigPrices lists 3 prices"}},
        {Prices("[1, -2]"), {"placeBonus[1]", "negative"}},
        {Prices("[]"), {"placeBonus is empty"}},
        {Prices("[1.5]"), {"placeBonus[0]", "whole number"}},
        {Prices("[1]", "[1, 2, 3, 4]", "-1"), {"wheelsPrice is -1", "between 0 and"}},
        {Prices("[1]", "[1, 2, 3, 4]", "\"free\""), {"wheelsPrice must be a whole number"}},
        {Prices(R"([1], "bonus": 2)"), {"unknown field", "\"bonus\""}},
        {Prices(R"([1], "placeBonus": [2])"), {"\"placeBonus\" appears twice in the top level"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The path is only a label for the message; the text comes from memory and no file is
            // opened.
            GamePrices::FromJsonText(c.text, "assets/prices.json");
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can match only at the very start, so this tests
            // the beginning of the message.
            EXPECT_EQ(message.rfind("Prices assets/prices.json: ", 0), 0u) << message;
            for (const std::string& part : c.mentions) {
                EXPECT_NE(message.find(part), std::string::npos) << message;
            }
            EXPECT_EQ(message.back(), '.') << message;
        }
    }
    // Nothing is written to this directory, so the path below names a file that does not exist,
    // which must raise the same exception type as bad content.
    testsupport::TempDir dir;
    EXPECT_THROW(GamePrices::LoadFromFile(dir.path() / "prices.json"), CatalogueError);
}

/*
 * Checks what upgrades and body parts cost, whether a player can pay, and under which key suffix
 * each tuning type is stored. Prices reach the shop by two routes: a level is looked up in a list
 * of amounts, while body shop prices are converted from a GamePrices value by ItemPrices::From. A
 * Price pairs an amount with a currency flag, and CanAfford weighs it against the matching balance
 * alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/foundation/GamePrices.h"
#include "game/tuning/TuningPrices.h"

namespace {

// Entry n - 1 prices level n. The last amount is in gold, which only its fourth position tells.
const std::vector<int> kPrices = {2000, 5000, 9000, 5};

// The body shop's prices as the game ships them.
ItemPrices ShippedItemPrices() {
    // Reads the real price file from the asset folder, so the tests that use these prices also
    // depend on the amounts in it.
    return ItemPrices::From(
        GamePrices::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/" + GamePrices::kFileName));
}

}  // namespace

TEST(TuningPricesTest, LevelsOneToThreeCostMoneyAndLevelFourCostsGold) {
    EXPECT_EQ(LevelPrice(kPrices, 1), (Price{2000, false}));
    EXPECT_EQ(LevelPrice(kPrices, 3), (Price{9000, false}));
    EXPECT_EQ(LevelPrice(kPrices, 4), (Price{5, true}));
}

TEST(TuningPricesTest, LevelsOutsideTheListAreNotForSale) {
    EXPECT_EQ(LevelPrice(kPrices, 0), std::nullopt);
    EXPECT_EQ(LevelPrice(kPrices, 5), std::nullopt);
    EXPECT_EQ(LevelPrice(kPrices, -1), std::nullopt);
    // A list too short to price level 4 sells levels 1..3 only.
    EXPECT_EQ(LevelPrice({100, 200, 300}, 3), (Price{300, false}));
    EXPECT_EQ(LevelPrice({100, 200, 300}, 4), std::nullopt);
    EXPECT_EQ(LevelPrice({}, 1), std::nullopt);
}

TEST(TuningPricesTest, BumpersUpToNineCostMoneyAndTheArmouredOnesGold) {
    const ItemPrices prices = ShippedItemPrices();
    struct Case {
        int variant;
        Price price;
    };
    // Both ends of each range: 9 is the last variant sold for money and 10 the first for gold.
    for (const Case& c : {Case{0, {2500, false}}, Case{9, {2500, false}}, Case{10, {4, true}},
                          Case{18, {4, true}}}) {
        EXPECT_EQ(BumperPrice(prices, c.variant), c.price) << "variant " << c.variant;
    }
}

TEST(TuningPricesTest, TheBodyShopChargesThePriceFilesAmountsInMoneyButArmourInGold) {
    // Made up amounts, all different, so a price taken from the wrong field shows up.
    GamePrices file;
    file.wheelsPrice = 11;
    file.paintPrice = 12;
    file.bodyPartPrice = 13;
    file.bumperPrice = 14;
    file.armouredBumperGold = 3;
    const ItemPrices prices = ItemPrices::From(file);
    EXPECT_EQ(prices.wheels, (Price{11, false}));
    EXPECT_EQ(prices.paint, (Price{12, false}));
    EXPECT_EQ(prices.bodyPart, (Price{13, false}));
    // Tested through the constant, so the change of currency is checked right at the border
    // wherever it lies.
    EXPECT_EQ(BumperPrice(prices, kLastMoneyBumper), (Price{14, false}));
    EXPECT_EQ(BumperPrice(prices, kLastMoneyBumper + 1), (Price{3, true}));
}

TEST(TuningPricesTest, AnItemIsJudgedByItsOwnCurrencyAndExactlyEnoughIsEnough) {
    struct Case {
        Price price;
        int money;
        int gold;
        bool affordable;
    };
    // Each currency is tried at the price and just under it, with the other balance often large
    // enough to expose a mix-up.
    const Case cases[] = {
        {{2000, false}, 2000, 0, true},    // exactly the price
        {{2000, false}, 1999, 99, false},  // gold does not pay money prices
        {{5, true}, 1000000, 4, false},    // nor money gold ones
        {{5, true}, 0, 5, true},
        {ShippedItemPrices().goldBumper, 0, 3, false},
        {ShippedItemPrices().goldBumper, 0, 4, true},
        {ShippedItemPrices().wheels, 1000, 0, true},
        {ShippedItemPrices().bodyPart, 1499, 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanAfford(c.price, c.money, c.gold), c.affordable)
            << c.price.amount << (c.price.inGold ? " gold" : " money") << " with " << c.money
            << " money, " << c.gold << " gold";
    }
}

TEST(TuningPricesTest, EveryTuningTypeWritesItsOwnPerCarKey) {
    const std::vector<std::string> suffixes = {
        "engineTuningIndex", "brakesTuningIndex", "controlTuningIndex", "frontBumperIndex",
        "rearBumperIndex",   "wheelIndex",        "bodyTextureIndex",   "hoodIndex",
        "trunkIndex",        "LDoorIndex",        "RDoorIndex"};
    for (int type = 0; type < static_cast<int>(suffixes.size()); ++type) {
        // Must stop the test here on null, because the next line compares the text with a
        // std::string and would read through the pointer.
        ASSERT_NE(TuningKeySuffix(type), nullptr) << type;
        EXPECT_EQ(TuningKeySuffix(type), suffixes[static_cast<size_t>(type)]) << type;
    }
    // The valid types are 0 to 10, so these are the nearest values outside on either side.
    EXPECT_EQ(TuningKeySuffix(-1), nullptr);
    EXPECT_EQ(TuningKeySuffix(11), nullptr);
}

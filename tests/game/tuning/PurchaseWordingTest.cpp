/*
 * Checks the words a player reads when buying an upgrade, and which of the four stages is on sale.
 * An item's name comes from its type and index, the price text from the amount and its currency
 * flag, and both the question and the refusal are built from name, price and the two balances. The
 * functions take plain values and hand back results to compare, so no engine, store or scene is
 * set up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/tuning/PurchaseWording.h"
#include "game/tuning/TuningPrices.h"

TEST(PurchaseWordingTest, EveryKindOfItemHasItsOwnName) {
    struct Case {
        int type;
        // The meaning depends on the type: a stage number for engine, brakes and control, a
        // variant for the rest. For bumpers 0 is none, 9 is still plain and 10 is the first
        // armoured one.
        int index;
        const char* name;
    };
    const Case cases[] = {
        {TuningType::Engine, 2, "Engine stage 2"},
        {TuningType::Brakes, 1, "Brakes stage 1"},
        {TuningType::Control, 4, "Handling stage 4"},
        {TuningType::FrontBumper, 0, "No front bumper"},
        {TuningType::FrontBumper, 9, "Front bumper"},
        {TuningType::FrontBumper, 10, "Armoured front bumper"},
        {TuningType::RearBumper, 3, "Rear bumper"},
        {TuningType::RearBumper, 18, "Armoured rear bumper"},
        {TuningType::Wheels, 7, "Wheel set"},
        {TuningType::Paint, 2, "Paint"},
        {TuningType::Hood, 1, "Hood"},
        {TuningType::Trunk, 1, "Trunk"},
        {TuningType::LDoor, 1, "Left door"},
        {TuningType::RDoor, 1, "Right door"},
        {11, 1, "Item"},
    };
    for (const Case& c : cases) {
        // Type 11 is one past the last real type and must fall back to the plain word instead of
        // failing.
        EXPECT_EQ(TuningItemName(c.type, c.index), c.name) << c.type << " " << c.index;
    }
}

TEST(PurchaseWordingTest, PricesReadInTheirOwnCurrency) {
    EXPECT_EQ(PriceText({5000, false}), "$5000");
    EXPECT_EQ(PriceText({5, true}), "5 gold");
    EXPECT_EQ(PriceText({0, false}), "$0");
}

TEST(PurchaseWordingTest, TheQuestionNamesTheItemItsPriceAndWhatIsLeft) {
    struct Case {
        const char* item;
        Price price;
        int money;
        int gold;
        // The price field holds bare digits; the flag after the detail text carries the currency.
        PurchaseWording wording;
    };
    const Case cases[] = {
        {"Engine stage 2",
         {5000, false},
         7000,
         3,
         {"BUY ENGINE STAGE 2?", "5000", "You have $7000, leaving $2000.", false}},
        {"Engine stage 4",
         {5, true},
         90000,
         8,
         {"BUY ENGINE STAGE 4?", "5", "You have 8 gold, leaving 3 gold.", true}},
        {"Armoured front bumper",
         {4, true},
         0,
         4,
         {"BUY ARMOURED FRONT BUMPER?", "4", "You have 4 gold, leaving 0 gold.", true}},
        {"Rattler",
         {5000, false},
         5000,
         0,
         {"BUY RATTLER?", "5000", "You have $5000, leaving $0.", false}},
    };
    for (const Case& c : cases) {
        // Only the balance in the price's own currency is quoted: 7000 money less 5000 leaves
        // 2000, and the 3 gold go unmentioned. Paying with the exact sum has to read as leaving 0.
        EXPECT_EQ(AskToBuy(c.item, c.price, c.money, c.gold), c.wording) << c.item;
    }
}

TEST(PurchaseWordingTest, TheNoticeSaysWhatIsMissingInTheItemsCurrency) {
    const PurchaseWording gold = NotEnoughFor("Engine stage 4", {5, true}, 100000, 2);
    EXPECT_EQ(gold.title, "NOT ENOUGH GOLD");
    EXPECT_EQ(gold.price, "5");
    EXPECT_TRUE(gold.gold);
    EXPECT_EQ(gold.detail, "Engine stage 4 needs 5 gold; you have 2 gold. Win races to earn more.");

    // One short of the price, with plenty of gold that must not appear in the text.
    const PurchaseWording money = NotEnoughFor("Hood", {1500, false}, 1499, 50);
    EXPECT_EQ(money.title, "NOT ENOUGH MONEY");
    EXPECT_EQ(money.price, "1500");
    EXPECT_FALSE(money.gold);
    EXPECT_EQ(money.detail, "Hood needs $1500; you have $1499. Win races to earn more.");
}

TEST(PurchaseWordingTest, LevelsUpToTheBoughtOneAreOwnedAndOnlyTheNextIsOnSale) {
    struct Case {
        int level;
        StageState stages[4];
    };
    using S = StageState;
    const Case cases[] = {
        {0, {S::OnOffer, S::Locked, S::Locked, S::Locked}},
        {1, {S::Owned, S::OnOffer, S::Locked, S::Locked}},
        {3, {S::Owned, S::Owned, S::Owned, S::OnOffer}},
        {4, {S::Owned, S::Owned, S::Owned, S::Owned}},
    };
    for (const Case& c : cases) {
        for (int stage = 1; stage <= 4; ++stage) {
            // Stages count from 1 and the array from 0, hence the shift by one.
            EXPECT_EQ(StageStateOf(stage, c.level), c.stages[stage - 1])
                << "stage " << stage << " at level " << c.level;
        }
    }
}

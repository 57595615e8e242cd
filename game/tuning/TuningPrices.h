#pragma once

#include <optional>
#include <vector>

struct GamePrices;

// What the tuning shop sells and what each item costs.

// The kinds of purchase, as the commit numbers them.
namespace TuningType {
enum : int {
    Engine = 0,
    Brakes = 1,
    Control = 2,
    FrontBumper = 3,
    RearBumper = 4,
    Wheels = 5,
    Paint = 6,
    Hood = 7,
    Trunk = 8,
    LDoor = 9,
    RDoor = 10,
};
}

// An amount of money or of gold.
struct Price {
    int amount = 0;
    bool inGold = false;
    bool operator==(const Price&) const = default;
};

// What the body shop charges, the same for every car (assets/prices.json).
struct ItemPrices {
    Price wheels;
    Price paint;
    Price bodyPart;  // a hood, trunk or door
    Price moneyBumper;
    Price goldBumper;  // the armoured ones
    static ItemPrices From(const GamePrices& prices);
    bool operator==(const ItemPrices&) const = default;
};

// Bumper variants 0..9 (0 is none) cost money; 10..18 are armoured and cost gold.
inline constexpr int kLastMoneyBumper = 9;
inline constexpr int kLastBumper = 18;
inline constexpr int kTopLevel = 4;

// Level 1..4 from a price list whose entry level - 1 is that level's price: levels 1..3 in money,
// level 4 in gold. Nothing for a level outside 1..4 or a list too short to price it.
std::optional<Price> LevelPrice(const std::vector<int>& prices, int level);
Price BumperPrice(const ItemPrices& prices, int variant);
bool CanAfford(const Price& price, int money, int gold);

// How a level button stands: bought, the next one on sale, or beyond the next.
enum class StageState { Owned, OnOffer, Locked };
// Level stage (1..4) of an upgrade bought up to level (0..4).
StageState StageStateOf(int stage, int level);

// The per-car store key suffix a purchase of that type writes; nullptr for an unknown type.
const char* TuningKeySuffix(int tuningType);

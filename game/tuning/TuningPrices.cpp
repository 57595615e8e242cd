/*
 * Holds the shop's pricing and stage rules as functions of their arguments alone. A Price carries
 * its own currency, so CanAfford can pick the matching balance from it, and TuningKeySuffix links
 * a purchase type to the key it is stored under.
 */
#include "game/tuning/TuningPrices.h"

#include <iterator>

#include "game/foundation/GamePrices.h"
#include "game/foundation/PrefKeys.h"

ItemPrices ItemPrices::From(const GamePrices& prices) {
    return {{prices.wheelsPrice, false},
            {prices.paintPrice, false},
            {prices.bodyPartPrice, false},
            {prices.bumperPrice, false},
            {prices.armouredBumperGold, true}};
}

std::optional<Price> LevelPrice(const std::vector<int>& prices, int level) {
    if (level < 1 || level > kTopLevel) return std::nullopt;
    // A list of three prices still sells levels 1 to 3; only level 4 comes back empty.
    if (static_cast<int>(prices.size()) < level) return std::nullopt;
    return Price{prices[static_cast<size_t>(level - 1)], level == kTopLevel};
}

Price BumperPrice(const ItemPrices& prices, int variant) {
    return variant > kLastMoneyBumper ? prices.goldBumper : prices.moneyBumper;
}

bool CanAfford(const Price& price, int money, int gold) {
    return (price.inGold ? gold : money) >= price.amount;
}

StageState StageStateOf(int stage, int level) {
    // With level 2 bought, stages 1 and 2 are owned, 3 is on offer and 4 is locked.
    if (stage <= level) return StageState::Owned;
    return stage == level + 1 ? StageState::OnOffer : StageState::Locked;
}

const char* TuningKeySuffix(int tuningType) {
    namespace car = PrefKeys::car;
    // In tuning type order, 0..10.
    constexpr const char* kSuffixes[] = {
        car::engineTuningIndex, car::brakesTuningIndex, car::controlTuningIndex,
        car::frontBumperIndex,  car::rearBumperIndex,   car::wheelIndex,
        car::bodyTextureIndex,  car::hoodIndex,         car::trunkIndex,
        car::LDoorIndex,        car::RDoorIndex,
    };
    // Checks the count only. The order must be kept by hand, since two swapped entries would store
    // one part's purchase under another's key.
    static_assert(std::size(kSuffixes) == TuningType::RDoor + 1);
    if (tuningType < 0 || tuningType > TuningType::RDoor) return nullptr;
    return kSuffixes[tuningType];
}

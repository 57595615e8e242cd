/*
 * Answers the garage's price questions: what a tuning item costs and in which currency, whether
 * the player can pay, how an upgrade stage stands, and which key suffix belongs to a tuning type.
 * Each function works from its arguments and fixed constants, so prices, balances and levels must
 * be read beforehand.
 */
#include "game/garage/TuningPrices.h"

#include "game/foundation/GamePrices.h"
#include "game/foundation/PrefKeys.h"

ItemPrices ItemPrices::From(const GamePrices& prices) {
    return {{prices.wheelsPrice, false},
            {prices.paintPrice, false},
            {prices.bodyPartPrice, false},
            {prices.bumperPrice, false},
            {prices.armouredBumperGold, true}};
}

// Levels count from 1 and entries from 0, so level 2 reads entry 1. A list shorter than the level
// gives no price.
std::optional<Price> LevelPrice(const std::vector<int>& prices, int level) {
    if (level < 1 || level > kTopLevel) return std::nullopt;
    if (static_cast<int>(prices.size()) < level) return std::nullopt;
    return Price{prices[static_cast<size_t>(level - 1)], level == kTopLevel};
}

Price BumperPrice(const ItemPrices& prices, int variant) {
    return variant > kLastMoneyBumper ? prices.goldBumper : prices.moneyBumper;
}

bool CanAfford(const Price& price, int money, int gold) {
    return (price.inGold ? gold : money) >= price.amount;
}

// With level 1 fitted, stage 1 is owned, stage 2 is on offer and stage 3 stays locked.
StageState StageStateOf(int stage, int level) {
    if (stage <= level) return StageState::Owned;
    return stage == level + 1 ? StageState::OnOffer : StageState::Locked;
}

// An unknown type gives null, so test the result before building a key from it.
const char* TuningKeySuffix(int tuningType) {
    namespace car = PrefKeys::car;
    switch (tuningType) {
        case TuningType::Engine: return car::engineTuningIndex;
        case TuningType::Brakes: return car::brakesTuningIndex;
        case TuningType::Control: return car::controlTuningIndex;
        case TuningType::FrontBumper: return car::frontBumperIndex;
        case TuningType::RearBumper: return car::rearBumperIndex;
        case TuningType::Wheels: return car::wheelIndex;
        case TuningType::Paint: return car::bodyTextureIndex;
        case TuningType::Hood: return car::hoodIndex;
        case TuningType::Trunk: return car::trunkIndex;
        case TuningType::LDoor: return car::LDoorIndex;
        case TuningType::RDoor: return car::RDoorIndex;
        default: return nullptr;
    }
}

/*
 * Builds the texts of the purchase dialogs from plain values, touching neither the scene nor the
 * store. TuningItemName turns a type and index into a name, and AskToBuy or NotEnoughFor sets such
 * a name beside the price and the balance held in that price's currency.
 */
#include "game/tuning/PurchaseWording.h"

#include <cctype>

namespace {

std::string Capitals(std::string text) {
    // toupper is only defined for unsigned char values and EOF, so a negative char has to be cast
    // first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Level(const char* upgrade, int level) {
    return std::string(upgrade) + " stage " + std::to_string(level);
}

std::string Bumper(bool front, int variant) {
    const char* end = front ? "front" : "rear";
    if (variant == 0) return std::string("No ") + end + " bumper";
    // Variant 9 is still a plain bumper and 10 the first armoured one, the same split BumperPrice
    // makes between money and gold.
    if (variant > kLastMoneyBumper) return std::string("Armoured ") + end + " bumper";
    return std::string(front ? "Front" : "Rear") + " bumper";
}

int Held(const Price& price, int money, int gold) {
    return price.inGold ? gold : money;
}

}  // namespace

std::string TuningItemName(int tuningType, int tuningIndex) {
    // The items that come in one kind only, from the wheel set (type 5) on.
    constexpr const char* kSingleItems[] = {"Wheel set", "Paint",     "Hood",
                                            "Trunk",     "Left door", "Right door"};
    switch (tuningType) {
        case TuningType::Engine:
            return Level("Engine", tuningIndex);
        case TuningType::Brakes:
            return Level("Brakes", tuningIndex);
        case TuningType::Control:
            return Level("Handling", tuningIndex);
        case TuningType::FrontBumper:
            return Bumper(true, tuningIndex);
        case TuningType::RearBumper:
            return Bumper(false, tuningIndex);
        default:
            break;
    }
    // Keeps the subtraction below inside the table; types 0 to 4 have already returned from the
    // switch. Type 9 reads entry 9 - 5 = 4, "Left door".
    if (tuningType < TuningType::Wheels || tuningType > TuningType::RDoor) return "Item";
    return kSingleItems[tuningType - TuningType::Wheels];
}

std::string PriceText(const Price& price) {
    const std::string amount = std::to_string(price.amount);
    return price.inGold ? amount + " gold" : "$" + amount;
}

PurchaseWording AskToBuy(const std::string& item, const Price& price, int money, int gold) {
    const int held = Held(price, money, gold);
    // Expects a balance that covers the price, or the remainder would be negative. Holding 7000
    // against a price of 5000 gives "You have $7000, leaving $2000."
    return {"BUY " + Capitals(item) + "?", std::to_string(price.amount),
            "You have " + PriceText({held, price.inGold}) + ", leaving " +
                PriceText({held - price.amount, price.inGold}) + ".",
            price.inGold};
}

PurchaseWording NotEnoughFor(const std::string& item, const Price& price, int money, int gold) {
    const int held = Held(price, money, gold);
    return {price.inGold ? "NOT ENOUGH GOLD" : "NOT ENOUGH MONEY", std::to_string(price.amount),
            item + " needs " + PriceText(price) + "; you have " + PriceText({held, price.inGold}) +
                ". Win races to earn more.",
            price.inGold};
}

#pragma once

#include <string>

#include "game/tuning/TuningPrices.h"

// What the purchase dialogs say: which item, what it costs in its own currency, and what the
// player has of that currency.

// The item a purchase of that type buys, as a sentence would name it: "Engine stage 2",
// "Armoured front bumper", "Wheel set", "Left door". Paint is named by its scheme, which only
// the car knows ("Paint" here); an unknown type is "Item".
std::string TuningItemName(int tuningType, int tuningIndex);

// A price as a sentence writes it: "$5000" in money, "5 gold" in gold.
std::string PriceText(const Price& price);

// The texts of one opening of a purchase dialog.
struct PurchaseWording {
    std::string title;   // the question or the refusal, in capitals
    std::string price;   // the amount beside its currency icon, digits only
    std::string detail;  // the sentence under it
    bool gold = false;   // which currency icon shows

    bool operator==(const PurchaseWording&) const = default;
};

// The question for an item the player can pay: "BUY ENGINE STAGE 2?", with what is left after.
PurchaseWording AskToBuy(const std::string& item, const Price& price, int money, int gold);
// The notice for one the player cannot: what it needs and what the player has.
PurchaseWording NotEnoughFor(const std::string& item, const Price& price, int money, int gold);

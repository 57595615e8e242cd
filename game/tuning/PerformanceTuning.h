#pragma once

#include <vector>

#include "game/foundation/GarageHub.h"

class CarControl;
class PurchaseConfirmation;

// The tuning menu and its engine, brakes and handling panels: four levels each, bought in
// order for the car on show, levels 1..3 in money and level 4 in gold.
class PerformanceTuning : public GaragePart {
  public:
    PerformanceTuning(GarageHub& hub, PurchaseConfirmation& confirmation)
        : GaragePart(hub), confirmation_(confirmation) {}

    // Panels, set by the scene.
    engine::GameObject* generalTuning = nullptr;  // the tuning menu
    engine::GameObject* engineTuning = nullptr;
    engine::GameObject* brakesTuning = nullptr;
    engine::GameObject* controlTuning = nullptr;

    // Entry s - 1 is level s; levels 1..3 in money, level 4 (entry 3) in gold.
    std::vector<int> engineTuninigPrices;
    std::vector<int> brakesTuninigPrices;
    std::vector<int> controlTuninigPrices;

    void ShowMenu(bool visible) const { MoveMenu(generalTuning, visible); }
    // Shows the panel of one upgrade (engine, brakes or handling) and hides the other two.
    void ShowPanel(int tuningType) const;
    void HidePanels() const;
    // The camera viewpoint on the part an upgrade changes.
    const char* Pivot(int tuningType) const { return UpgradeOf(tuningType).pivot; }

    // The purchase confirmation for level of upgrade tuningType; its OK commits through Buy.
    void TryBuyLevel(int tuningType, int level);
    // Charges level's price, fits it to the car on show and refreshes the level buttons.
    void Buy(int tuningType, int level);
    // The level buttons and prices of the three panels, for the car on show.
    void CheckTuning() const;

  private:
    // One upgrade's panel, price list and viewpoint.
    struct Upgrade {
        engine::GameObject* panel;
        const std::vector<int>& prices;
        const char* pivot;
    };
    Upgrade UpgradeOf(int tuningType) const;

    PurchaseConfirmation& confirmation_;
};

#pragma once

#include <string>
#include <unordered_map>

#include "game/foundation/GarageHub.h"
#include "game/tuning/TuningPrices.h"

class CarControl;
class PurchaseConfirmation;

// The body panel (bumpers, wheels, paint: browse a preview on the car on show, buy the one on
// preview) and the body parts panel (hood, trunk and doors).
class BodyTuning : public GaragePart {
  public:
    BodyTuning(GarageHub& hub, PurchaseConfirmation& confirmation)
        : GaragePart(hub), confirmation_(confirmation) {}

    // Panels, set by the scene.
    engine::GameObject* bodyTuning = nullptr;
    engine::GameObject* PartsTuning = nullptr;
    // The name the body panel and the purchase question give each paint scheme, by the skin
    // picture it puts on the car; a skin without one is called "Paint".
    std::unordered_map<std::string, std::string> paintNames;
    // What the body shop charges (assets/prices.json), set by the scene.
    ItemPrices itemPrices;
    // The body option on preview (not the fitted one).
    int frontBumperIndex = 0;
    int rearBumperIndex = 0;
    int wheelIndex = 0;
    int bodyTextureIndex = 0;

    void ShowBody(bool visible) const { MoveMenu(bodyTuning, visible); }
    void ShowParts(bool visible) const { MoveMenu(PartsTuning, visible); }
    // Hides both panels; the ones a scene does not hold are skipped.
    void HidePanels() const;
    // The parts panel's buttons: only a part the car on show lacks is for sale.
    void OfferParts() const;
    // Rebuilds the car on show from the store, dropping every preview.
    void ReassembleShownCar() const;

    // The body panel's modes; each points the camera at what it changes.
    void OnPaintTuningClick();
    void OnWheelsTuningClick();
    void OnFrontBumperTuningClick();
    void OnRearBumperTuningClick();
    // Browse steps: -1 previous, +1 next, 0 show the current choice again.
    void ChangePaint(int index);
    void ChangeWheel(int index);
    void ChangeFrontBumper(int index) { ChangeBumper(frontBumperIndex, index, true); }
    void ChangeRearBumper(int index) { ChangeBumper(rearBumperIndex, index, false); }

    // Purchases of the option on preview; each OK commits through Buy.
    void TryBuyBumper(int index);  // 0 front, 1 rear
    void TryBuyWheels();
    void TryBuyPaint();
    void TryBuyParts(int index);  // tuning type 7..10
    // Charges the item of that type (3..10), fits it to the car on show and shows it owned.
    void Buy(int tuningType, int tuningIndex);

  private:
    CarControl* Car() const;
    // What a purchase of that type and index buys, as the dialogs name it.
    std::string ItemName(int tuningType, int tuningIndex) const;
    // The paint scheme skin of the car on show is called by.
    std::string PaintName(int skin) const;
    // The child "Panel" of the body panel and of the body parts panel.
    engine::GameObject* BodyPanel() const;
    engine::GameObject* PartsPanel() const;
    void ShowOptionOwned() const;
    // The body panel's price, or "OWNED" with a tick in place of the currency icon.
    void ShowPrice(const std::string& price, bool owned) const;
    // Shows the body panel's price, description and currency icon in one style.
    void ShowLabels(const std::string& price, const std::string& description, bool gold) const;
    // Binds the browse arrows to change and points the camera at pivot.
    void EnterMode(const char* pivot, void (BodyTuning::*change)(int));
    // Binds the body panel's buy button to tryBuy; shows "OWNED" instead when the option on
    // preview is the one fitted.
    void OfferOption(void (BodyTuning::*tryBuy)(), bool fitted);
    void ChangeBumper(int& variant, int step, bool front);
    void TryBuyFrontBumper() { TryBuyBumper(0); }
    void TryBuyRearBumper() { TryBuyBumper(1); }

    PurchaseConfirmation& confirmation_;
};

// The name of the body parts panel's button for tuning type 7..10; "" for any other type.
const char* BodyPartButton(int tuningType);

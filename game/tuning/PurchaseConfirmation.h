#pragma once

#include <functional>
#include <string>

#include "game/foundation/GarageHub.h"

struct Price;
struct PurchaseWording;

// The two dialogs every purchase of the garage goes through, found by name in the scene:
// "NotEnoughMoney" when the player cannot pay, otherwise "SureBuyMenu" whose OK commits.
class PurchaseConfirmation : public GaragePart {
  public:
    using GaragePart::GaragePart;

    // Opens the confirmation for item at price: the notice when the player cannot pay it,
    // otherwise the yes/no question whose yes runs commit. Both name the item and its price.
    void Open(const std::string& item, const Price& price, std::function<void()> commit);
    // Hides the question once its purchase is done.
    void CloseQuestion();

  private:
    void ShowWording(engine::GameObject* dialog, const PurchaseWording& wording);
};

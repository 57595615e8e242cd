/*
 * Decides between the two purchase dialogs by holding the price against the hub's current
 * balances, then words the chosen dialog, shows it and binds its buttons. Nothing is charged here:
 * the purchase lives in the commit callback, which runs when OK is clicked. This code does not
 * hide the question after OK, so the code that commits has to call CloseQuestion.
 */
#include "game/tuning/PurchaseConfirmation.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/foundation/GarageUi.h"
#include "game/tuning/PurchaseWording.h"
#include "game/tuning/TuningPrices.h"

void PurchaseConfirmation::Open(const std::string& item, const Price& price,
                                std::function<void()> commit) {
    // The same two dialogs serve every purchase: each opening binds its own item, so only the
    // latest one is ever bought.
    const int money = hub().money();
    const int gold = hub().gold();
    if (!CanAfford(price, money, gold)) {
        engine::Log::Info("NotEnough");
        engine::GameObject* notice = engine().Find("NotEnoughMoney");
        ShowWording(notice, NotEnoughFor(item, price, money, gold));
        MoveMenu(notice, true);
        GarageUi::Bind(GarageUi::ButtonBelow(notice, "OK"),
                       [this, notice] { MoveMenu(notice, false); });
        return;
    }
    engine::GameObject* question = engine().Find("SureBuyMenu");
    ShowWording(question, AskToBuy(item, price, money, gold));
    MoveMenu(question, true);
    engine::Button* ok = GarageUi::ButtonBelow(question, "OK");
    engine::Button* no = GarageUi::ButtonBelow(question, "NO");
    // Listeners go before the new ones are bound; one left from an earlier opening would commit
    // that earlier item on the same click.
    if (ok) ok->onClick.RemoveAllListeners();
    if (no) no->onClick.RemoveAllListeners();
    GarageUi::Bind(ok, std::move(commit));
    GarageUi::Bind(no, [this, question] { MoveMenu(question, false); });
}

void PurchaseConfirmation::CloseQuestion() {
    MoveMenu(engine().Find("SureBuyMenu"), false);
}

void PurchaseConfirmation::ShowWording(engine::GameObject* dialog, const PurchaseWording& wording) {
    GarageUi::SetText(GarageUi::TextBelow(dialog, "Title"), wording.title);
    // Set by hand because the price needs a colour as well as words; a dialog without this text
    // skips both.
    if (engine::Text* price = GarageUi::TextBelow(dialog, "Price")) {
        price->text = wording.price;
        price->color = GarageUi::CurrencyColour(wording.gold);
    }
    GarageUi::SetText(GarageUi::TextBelow(dialog, "Detail"), wording.detail);
    // Only the currency the item costs.
    GarageUi::SetActiveBelow(dialog, "MoneyIcon", !wording.gold);
    GarageUi::SetActiveBelow(dialog, "GoldIcon", wording.gold);
}

/*
 * Runs the car shop: entering and leaving its room, browsing the catalogue and buying the car on
 * view. carShopCarIndex is the shared state; it counts from 0, while the stored ownership keys and
 * the specs panel count cars from 1. OnCarShopChangeCarClick does all the redrawing, and a step of
 * 0 refreshes the current car, which entering and buying both rely on. A purchase goes from
 * OnCarBuyClick through the confirmation to BuyCar.
 */
#include "game/garage/CarShop.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GarageUi.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/tuning/PurchaseConfirmation.h"
#include "game/tuning/TuningPrices.h"

namespace {

void PlaceAt(engine::GameObject* object, const engine::GameObject* at) {
    if (!object || !at) return;
    object->transform().SetPositionAndRotation(at->transform().position(),
                                               at->transform().rotation());
}

// Wraps an index round a list of count entries: below 0 is the last, past the last is 0.
int Wrap(int index, int count) {
    // Made for steps of one, since it does not carry the remainder: with 10 cars, -1 gives 9 and
    // 10 gives 0, but 12 also gives 0. An empty catalogue gives 0, so callers still check the
    // count before indexing.
    if (count <= 0) return 0;
    if (index < 0) return count - 1;
    if (index > count - 1) return 0;
    return index;
}

}  // namespace

int CarShop::CatalogueCarCount() const {
    const GameConstants* constants = hub().catalogue();
    return constants ? static_cast<int>(constants->vehicles.size()) : 0;
}

void CarShop::SetOverlay(bool shown) const {
    if (!fadeEffect) return;
    fadeEffect->SetActive(shown);
    if (!shown) return;
    // The colour is reset to opaque black on every showing, whatever it was left at.
    if (auto* overlay = fadeEffect->GetComponent<engine::Image>()) {
        overlay->color = engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void CarShop::EnterRoom() {
    SetOverlay(true);
    MoveMenu(carShopMenu, true);
    if (garage) garage->SetActive(false);
    if (carShop) carShop->SetActive(true);
    OnCarShopChangeCarClick(0);
    // Comes after the refresh above, which may already have set the hub's target to the current
    // car's pivot; the camera itself starts from the first pivot.
    if (!carCameraPivots.empty()) PlaceAt(engine().Find("MainCamera"), carCameraPivots.front());
    SetOverlay(false);
}

void CarShop::LeaveRoom() {
    SetOverlay(true);
    MoveMenu(carShopMenu, false);
    if (garage) garage->SetActive(true);
    if (carShop) carShop->SetActive(false);
    PlaceAt(engine().Find("MainCamera"), engine().Find("PaintPivot"));
    SetOverlay(false);
}

// -1 means no price. A price of 0 is still a sale, so callers test for below 0.
int CarShop::ShopPrice() const {
    if (carShopCarIndex < 0 || carShopCarIndex >= static_cast<int>(carPrices.size())) return -1;
    return carPrices[static_cast<size_t>(carShopCarIndex)];
}

// index is a step, not a position: -1 goes back, 1 goes on, and 0 redraws the same car.
void CarShop::OnCarShopChangeCarClick(int index) {
    const int count = CatalogueCarCount();
    carShopCarIndex = Wrap(carShopCarIndex + index, count);
    const int carNumber = carShopCarIndex + 1;

    engine::Button* buy = GarageUi::ButtonNamed(engine(), "BuyCar");
    // Ownership is tested before the price, so an owned car reads OWNED even when the shop has no
    // price for it.
    const bool owned =
        SavedProgress::Of(engine()).store().GetInt(PrefKeys::CarTemplate(carNumber)) == 1;
    if (owned) {
        GarageUi::SetTextNamed(engine(), "carPrice", "OWNED");
        GarageUi::SetInteractable(buy, false);
    } else if (ShopPrice() < 0) {
        // A car the shop has no price for is not for sale.
        GarageUi::SetTextNamed(engine(), "carPrice", "");
        GarageUi::SetInteractable(buy, false);
    } else {
        GarageUi::SetTextNamed(engine(), "carPrice", "$" + std::to_string(ShopPrice()));
        GarageUi::SetInteractable(buy, true);
    }
    if (const GameConstants* constants = hub().catalogue(); constants && carShopCarIndex < count) {
        GarageUi::SetTextNamed(engine(), "CarShopName",
                               constants->vehicles[static_cast<size_t>(carShopCarIndex)].name);
    }

    // A refresh with step 0 leaves the hub's routines running; only a real change of car stops
    // them.
    if (index != 0) hub().StopAll();
    if (carShopCarIndex < static_cast<int>(carCameraPivots.size())) {
        hub().SetTarget(carCameraPivots[static_cast<size_t>(carShopCarIndex)]);
    }
    if (showSpecs_) showSpecs_(carNumber);
}

// Only asks the question. The name falls back to the car number when there is no catalogue entry,
// and nothing is charged until the callback runs BuyCar.
void CarShop::OnCarBuyClick() {
    const int price = ShopPrice();
    if (price < 0) return;
    const GameConstants* constants = hub().catalogue();
    const std::string name = constants && carShopCarIndex < CatalogueCarCount()
                                 ? constants->vehicles[static_cast<size_t>(carShopCarIndex)].name
                                 : "Car " + std::to_string(carShopCarIndex + 1);
    confirmation_.Open(name, Price{price, false}, [this] { BuyCar(); });
}

// The price is looked up again for the car on view at the moment of confirming, not carried over
// from the question.
void CarShop::BuyCar() {
    const int price = ShopPrice();
    if (price < 0) return;
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    {
        // The charge and the car reach the file together or not at all.
        engine::PreferenceStore::Transaction purchase(store);
        hub().Spend(price, false);
        store.SetInt(PrefKeys::CarTemplate(carShopCarIndex + 1), 1);
    }
    // Runs after the transaction's scope has closed, and rereads ownership so that the price turns
    // to OWNED and the buy button is disabled.
    OnCarShopChangeCarClick(0);
    confirmation_.CloseQuestion();
}

// The car shop: the room switch, browsing the catalogue's cars and buying one.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/GarageUi.h"
#include "game/garage/TuningPrices.h"
#include "game/garage/carSpecsScript.h"
#include "game/garage/garageScript.h"

namespace {

// Copies position and rotation only. If either object is missing the first one stays where it is.
void PlaceAt(engine::GameObject* object, const engine::GameObject* at) {
    if (!object || !at) return;
    object->transform().SetPositionAndRotation(at->transform().position(),
                                               at->transform().rotation());
}

// Wraps an index round a list of count entries: below 0 is the last, past the last is 0.
int Wrap(int index, int count) {
    // An empty list gives 0, which is not a valid entry, so callers still compare the result with
    // the count. With 5 entries, 5 becomes 0 and -1 becomes 4.
    if (count <= 0) return 0;
    if (index < 0) return count - 1;
    if (index > count - 1) return 0;
    return index;
}

}  // namespace

int garageScript::CatalogueCarCount() const {
    return constants ? static_cast<int>(constants->vehicles.size()) : 0;
}

// The camera stops orbiting while the shop is open; OnCarShopBackClick turns the orbit on again.
void garageScript::OnCarShopClick() {
    StartRoutine(OpenShop());
    isOrbit = false;
}

void garageScript::OnCarShopBackClick() {
    StartRoutine(ShopBack());
    isOrbit = true;
}

// Swaps the garage room for the shop. There is no co_await in the body, so the swap is not spread
// over several frames. The car on show is destroyed here, and ShopBack gets one back through
// CheckOpenedCars.
engine::Routine garageScript::OpenShop() {
    if (fadeEffect) fadeEffect->SetActive(true);
    MoveMenu(garageMenu, false);
    MoveMenu(engine().Find("BuyFirstCar"), false);
    if (fadeEffect) {
        if (auto* overlay = fadeEffect->GetComponent<engine::Image>()) {
            overlay->color = engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    MoveMenu(carShopMenu, true);
    if (garage) garage->SetActive(false);
    if (currentVehicle) engine().Destroy(currentVehicle.get());
    // The reference is cleared along with the object, so ShownCar returns null while the player is
    // in the shop.
    currentVehicle.reset();
    if (carShop) carShop->SetActive(true);
    // A step of 0 keeps the car last looked at and just fills in its price, name and specs.
    OnCarShopChangeCarClick(0);
    if (!carCameraPivots.empty()) PlaceAt(engine().Find("MainCamera"), carCameraPivots.front());
    if (fadeEffect) fadeEffect->SetActive(false);
    co_return;
}

// The reverse of OpenShop. The garage room is active again before CheckOpenedCars runs, as that
// call puts a car into it.
engine::Routine garageScript::ShopBack() {
    if (fadeEffect) fadeEffect->SetActive(true);
    MoveMenu(carShopMenu, false);
    if (fadeEffect) {
        if (auto* overlay = fadeEffect->GetComponent<engine::Image>()) {
            overlay->color = engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    MoveMenu(garageMenu, true);
    if (garage) garage->SetActive(true);
    if (carShop) carShop->SetActive(false);
    PlaceAt(engine().Find("MainCamera"), engine().Find("PaintPivot"));
    if (fadeEffect) fadeEffect->SetActive(false);
    // A car bought in the shop is owned now; the highest owned car goes on show.
    CheckOpenedCars();
    co_return;
}

// Returns -1 when the price list does not reach the car, which the callers treat as not for sale.
// With 3 prices, index 2 has a price and index 3 gives -1.
int garageScript::ShopPrice() const {
    if (carShopCarIndex < 0 || carShopCarIndex >= static_cast<int>(carPrices.size())) return -1;
    return carPrices[static_cast<size_t>(carShopCarIndex)];
}

// Moves the choice by index, wrapping at both ends, and redraws the shop for it. Catalogue
// positions count from 0 but the store keys and spec sheets count cars from 1, so position 4 is
// car 5. Owned is tested before the price, so an owned car reads OWNED even when it has no price.
void garageScript::OnCarShopChangeCarClick(int index) {
    const int count = CatalogueCarCount();
    carShopCarIndex = Wrap(carShopCarIndex + index, count);
    const int carNumber = carShopCarIndex + 1;

    engine::Button* buy = GarageUi::ButtonNamed(engine(), "BuyCar");
    const bool owned =
        SavedProgress::Of(engine()).store().GetInt(PrefKeys::CarTemplate(carNumber)) == 1;
    if (owned) {
        SetText("carPrice", "OWNED");
        GarageUi::SetInteractable(buy, false);
    } else if (ShopPrice() < 0) {
        // A car the shop has no price for is not for sale.
        SetText("carPrice", "");
        GarageUi::SetInteractable(buy, false);
    } else {
        SetText("carPrice", "$" + std::to_string(ShopPrice()));
        GarageUi::SetInteractable(buy, true);
    }
    // The count is compared again because Wrap returns 0 for an empty catalogue, where there is no
    // first entry to read.
    if (constants && carShopCarIndex < count) {
        SetText("CarShopName", constants->vehicles[static_cast<size_t>(carShopCarIndex)].name);
    }

    // Running routines are stopped only when the player really steps to another car. OpenShop and
    // BuyCar pass 0 for a redraw, and OpenShop is itself a routine at that moment.
    if (index != 0) StopAll();
    if (carShopCarIndex < static_cast<int>(carCameraPivots.size())) {
        currentTarget = carCameraPivots[static_cast<size_t>(carShopCarIndex)];
    }
    if (carSpecsMenu) {
        for (carSpecsScript* specs : carSpecsMenu->GetComponentsInChildren<carSpecsScript>(true)) {
            specs->CarShopSpecs(carNumber);
        }
    }
}

// Shop cars are always paid in money, never gold, hence the false in Price. The name falls back to
// the car number when the catalogue has no such entry: position 2 becomes "Car 3".
void garageScript::OnCarBuyClick() {
    const int price = ShopPrice();
    if (price < 0) return;
    const std::string name =
        constants && carShopCarIndex < CatalogueCarCount()
            ? constants->vehicles[static_cast<size_t>(carShopCarIndex)].name
            : "Car " + std::to_string(carShopCarIndex + 1);
    OpenPurchase(name, Price{price, false}, [this] { BuyCar(); });
}

// Runs from the OK button, so the price is read again for the car now chosen and a car without one
// is left alone.
void garageScript::BuyCar() {
    const int price = ShopPrice();
    if (price < 0) return;
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    {
        // The charge and the car reach the file together or not at all.
        engine::PreferenceStore::Transaction purchase(store);
        playerMoney -= price;
        store.SetInt(PrefKeys::playerMoney, playerMoney);
        // Ownership is the value 1 under the car's own key, the same test OnCarShopChangeCarClick
        // and the garage use.
        store.SetInt(PrefKeys::CarTemplate(carShopCarIndex + 1), 1);
    }
    // Called after the transaction's block has closed. It reads the ownership just written and
    // turns the price into OWNED with the buy button off.
    OnCarShopChangeCarClick(0);
    MoveMenu(engine().Find("SureBuyMenu"), false);
}

#pragma once

#include <functional>
#include <vector>

#include "game/foundation/GarageHub.h"

class PurchaseConfirmation;

// The car shop: a room of its own with every catalogue car on display, browsed one car at a
// time with its price and its performance bars, and bought through the purchase confirmation.
class CarShop : public GaragePart {
  public:
    // showSpecs fills the performance bars for car number N (catalogue position + 1).
    CarShop(GarageHub& hub, PurchaseConfirmation& confirmation,
            std::function<void(int carNumber)> showSpecs)
        : GaragePart(hub), confirmation_(confirmation), showSpecs_(std::move(showSpecs)) {}

    // Set by the scene.
    engine::GameObject* carShopMenu = nullptr;
    engine::GameObject* garage = nullptr;   // the garage room
    engine::GameObject* carShop = nullptr;  // the shop room
    // One camera pivot and one price per catalogue car, in catalogue order.
    std::vector<engine::GameObject*> carCameraPivots;
    std::vector<int> carPrices;
    int carShopCarIndex = 0;  // the car viewed in the shop; kept between visits
    // A full-screen overlay shown around the switch between the rooms.
    engine::GameObject* fadeEffect = nullptr;

    // The room switches, behind the overlay: the shop's panel and room for the garage's, and
    // back.
    void EnterRoom();
    void LeaveRoom();
    void OnCarShopChangeCarClick(int index);
    void OnCarBuyClick();
    void BuyCar();

  private:
    int CatalogueCarCount() const;
    // The shop's price of the car it shows; -1 when the price list has no entry for it.
    int ShopPrice() const;
    void SetOverlay(bool shown) const;

    PurchaseConfirmation& confirmation_;
    std::function<void(int)> showSpecs_;
};

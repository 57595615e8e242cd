/*
 * Builds the car shop's screen over the showroom and stores its root in the garage's carShopMenu
 * field. Presses on the buttons go to the garage's handlers through lambdas that hold it by
 * reference, so the garage must outlive the buttons. The name and price labels are seeded here
 * from the garage's own lists, which therefore have to be filled beforehand if the first car is to
 * show.
 */
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// What the panel shows before the garage has written to it: the first car of the line.
std::string FirstCarName(const garageScript& g) {
    // Null constants and an empty vehicle list both give an empty name, so front() is never called
    // on an empty list.
    if (!g.constants || g.constants->vehicles.empty()) return "";
    return g.constants->vehicles.front().name;
}
std::string FirstCarPrice(const garageScript& g) {
    // With no prices the label starts blank; a first price of 500 gives "$500".
    return g.carPrices.empty() ? "" : "$" + std::to_string(g.carPrices.front());
}

}  // namespace

namespace GarageParts {

void BuildCarShopMenu(Engine& e, Transform* canvas, garageScript& g) {
    // Over the showroom: the car stands in the middle between the name at the top, the price
    // bar at the foot and its figures at the right.
    g.carShopMenu = Widgets::HiddenPanel(e, canvas, "carShopMenu", Style::Fill(), Style::clear);
    // The panel fills the screen, so with raycastTarget on it would catch the presses and drags
    // that miss its buttons.
    g.carShopMenu->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &g.carShopMenu->transform();
    Widgets::Button(
        e, panel, "OnCarShopBackClick", Style::At(0, 1, 40, -130, 260, 120), "BACK",
        [&g] { g.OnCarShopBackClick(); }, Style::panelLight);
    Label(e, panel, "CarShopCaption", Style::At(0.5f, 1, 0, -50, 400, 50), "CAR SHOP", 34,
          Style::accent)
        ->bold = true;
    Label(e, panel, "CarShopName", Style::At(0.5f, 1, 0, -100, 900, 100), FirstCarName(g),
          Style::titleSize, Style::text)
        ->bold = true;

    // The arrows stand clear of the price bar: their inner edges are at 560 - 75 = 485 from the
    // middle, and the 900 wide bar ends at 450.
    Widgets::Button(
        e, panel, "OnCarShopChangeCarClick(-1)", Style::At(0.5f, 0, -560, 40, 150, 150), "<",
        [&g] { g.OnCarShopChangeCarClick(-1); }, Style::panelLight);
    Widgets::Button(
        e, panel, "OnCarShopChangeCarClick(1)", Style::At(0.5f, 0, 560, 40, 150, 150), ">",
        [&g] { g.OnCarShopChangeCarClick(1); }, Style::panelLight);

    GameObject* bar =
        CreateImage(e, panel, "PriceBar", Style::At(0.5f, 0, 0, 40, 900, 150), "", Style::panel);
    bar->GetComponent<Image>()->raycastTarget = false;
    Transform* b = &bar->transform();
    Icon(e, b, "MoneyIcon", Style::At(0, 0.5f, 40, 0, 80, 80), "money");
    // The icon ends at 40 + 80 = 120, so the price starts 20 further on and may run to 520, short
    // of the buy button's left edge at 900 - 20 - 340 = 540.
    Text* price = Label(e, b, "carPrice", Style::At(0, 0.5f, 140, 0, 380, 100), FirstCarPrice(g),
                        56, Style::money, Text::Align::Left);
    price->bold = true;
    GameObject* buy = Widgets::Button(
        e, b, "BuyCar", Style::At(1, 0.5f, -20, 0, 340, 120), "BUY", [&g] { g.OnCarBuyClick(); },
        Style::accent);
    DimWhenLocked(buy);
}

}  // namespace GarageParts

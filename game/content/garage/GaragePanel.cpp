#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildGarageMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.garageMenu = Widgets::HiddenPanel(e, canvas, "garageMenu", Style::Fill(), Style::clear);
    // Between its buttons the player drags the camera round the car.
    g.garageMenu->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &g.garageMenu->transform();
    Widgets::Button(
        e, panel, "OnGarageBackClick", Style::At(0, 1, 40, -130, 260, 120), "BACK",
        [&g] { g.OnGarageBackClick(); }, Style::panelLight);
    GameObject* tuning = Widgets::Button(e, panel, "Tuning", Style::At(0, 0, 40, 40, 420, 150),
                                         "TUNING", nullptr, Style::panelLight);
    Icon(e, &tuning->transform(), "Icon", Style::At(0, 0.5f, 20, 0, 80, 80), "wrench");
    Widgets::Button(
        e, panel, "Race", Style::At(1, 0, -40, 40, 420, 150), "RACE", [&g] { g.OnRaceClick(); },
        Style::accent);
    // The arrows flank the car on show.
    g.garagePrev = Widgets::Button(e, panel, "garagePrev", Style::Centered(-400, -60, 140, 140),
                                   "<", nullptr, Style::panelLight);
    g.garageNext = Widgets::Button(e, panel, "garageNext", Style::Centered(400, -60, 140, 140), ">",
                                   nullptr, Style::panelLight);

    GameObject* buyFirst = Widgets::HiddenPanel(e, canvas, "BuyFirstCar",
                                                Style::Centered(0, 0, 900, 420), Style::panel);
    Label(e, &buyFirst->transform(), "Text", Style::At(0.5f, 1, 0, -60, 820, 200),
          "BUY YOUR FIRST CAR IN THE CAR SHOP", Style::titleSize - 16, Style::text)
        ->bold = true;

    // The car's figures stand at the right of the car; the specs panel fills this frame.
    g.carSpecsMenu = Widgets::HiddenPanel(e, canvas, "carSpecsMenu",
                                          Style::At(1, 0, -40, 230, 420, 640), Style::panel);
    Label(e, &g.carSpecsMenu->transform(), "Title", Style::At(0.5f, 1, 0, -20, 380, 70), "SPECS",
          Style::labelSize + 4, Style::money)
        ->bold = true;
}

}  // namespace GarageParts

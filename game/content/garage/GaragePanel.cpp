#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// A button with its icon at the left and the label in the room that is left.
GameObject* IconButton(Engine& e, Transform* parent, std::string name, const UiRect& rect,
                       std::string label, std::string icon, std::function<void()> action,
                       Color color) {
    GameObject* button = Widgets::Button(e, parent, std::move(name), rect, std::move(label),
                                         std::move(action), color);
    GarageParts::Icon(e, &button->transform(), "Icon", Style::At(0, 0.5f, 20, 0, 76, 76),
                      std::move(icon));
    if (Transform* text = button->transform().Find("Text")) {
        if (auto* textRect = text->gameObject().GetComponent<RectTransform>()) {
            ApplyUiRect(*textRect, Style::At(1, 0.5f, -10, 0, rect.size.x - 116, rect.size.y));
        }
    }
    return button;
}

}  // namespace

namespace GarageParts {

void BuildGarageMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.garageMenu = Widgets::HiddenPanel(e, canvas, "garageMenu", Style::Fill(), Style::clear);
    // Between its buttons the player drags the camera round the car.
    g.garageMenu->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &g.garageMenu->transform();
    Widgets::Button(
        e, panel, "OnGarageBackClick", Style::At(0, 1, 40, -130, 260, 120), "BACK",
        [&g] { g.OnGarageBackClick(); }, Style::panelLight);

    // Along the foot: the shop, the two tuning shops and the race.
    IconButton(
        e, panel, "OnCarShopClick", Style::At(0, 0, 40, 40, 400, 150), "CAR SHOP", "money",
        [&g] { g.OnCarShopClick(); }, Style::panelLight);
    DimWhenLocked(IconButton(
        e, panel, "Tuning", Style::At(0, 0, 520, 40, 400, 150), "TUNING", "wrench",
        [&g] { g.OnGeneralTuningClick(); }, Style::panelLight));
    DimWhenLocked(IconButton(
        e, panel, "OnBodyPartsClick", Style::At(1, 0, -520, 40, 400, 150), "BODY PARTS", "bodyPart",
        [&g] { g.OnBodyPartsClick(); }, Style::panelLight));
    DimWhenLocked(IconButton(
        e, panel, "Race", Style::At(1, 0, -40, 40, 400, 150), "RACE", "flag",
        [&g] { g.OnRaceClick(); }, Style::accent));
    // The arrows flank the car on show.
    g.garagePrev = Widgets::Button(
        e, panel, "garagePrev", Style::Centered(-400, -60, 140, 140), "<",
        [&g] { g.OnGarageChangeCarClick(-1); }, Style::panelLight);
    g.garageNext = Widgets::Button(
        e, panel, "garageNext", Style::Centered(400, -60, 140, 140), ">",
        [&g] { g.OnGarageChangeCarClick(1); }, Style::panelLight);

    // With no car yet, a note over the shop button points the way.
    GameObject* buyFirst = Widgets::HiddenPanel(e, canvas, "BuyFirstCar",
                                                Style::At(0, 0, 40, 250, 700, 300), Style::panel);
    Transform* note = &buyFirst->transform();
    Label(e, note, "Text", Style::At(0.5f, 1, 0, -40, 640, 220),
          "BUY YOUR FIRST CAR IN THE CAR SHOP", Style::titleSize - 16, Style::text)
        ->bold = true;
    Icon(e, note, "Pointer", Style::At(0, 0, 160, -60, 80, 60), "pointerDown", Style::panel);

    // The car's figures stand at the right of the car; the specs panel fills this frame.
    g.carSpecsMenu = Widgets::HiddenPanel(e, canvas, "carSpecsMenu",
                                          Style::At(1, 0, -40, 230, 420, 640), Style::panel);
    Label(e, &g.carSpecsMenu->transform(), "Title", Style::At(0.5f, 1, 0, -20, 380, 70), "SPECS",
          Style::labelSize + 4, Style::money)
        ->bold = true;
}

}  // namespace GarageParts

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildPurchaseDialogs(Engine& e, Transform* canvas, garageScript&) {
    // Both stay switched on, hidden by their opacity alone: the garage finds them by name for
    // every purchase and binds their buttons then, so they carry no action of their own.
    GameObject* sure = ModalPanel(e, canvas, "SureBuyMenu", {1000, 520});
    Transform* box = sure->transform().Find("Box");
    PanelTitle(e, box, "BUY IT?");
    Icon(e, box, "MoneyIcon", Style::Centered(-60, 65, 90, 90), "money");
    Icon(e, box, "GoldIcon", Style::Centered(60, 65, 90, 90), "gold");
    Label(e, box, "Text", Style::At(0.5f, 1, 0, -262, 900, 60), "The price is paid at once.",
          Style::labelSize, Style::money);
    Widgets::Button(e, box, "OK", Style::At(0.5f, 0, -230, 50, 420, 140), "YES", nullptr,
                    Style::accent);
    Widgets::Button(e, box, "NO", Style::At(0.5f, 0, 230, 50, 420, 140), "NO", nullptr,
                    Style::panelLight);

    GameObject* notEnough = ModalPanel(e, canvas, "NotEnoughMoney", {1100, 520});
    box = notEnough->transform().Find("Box");
    PanelTitle(e, box, "NOT ENOUGH MONEY OR GOLD");
    Icon(e, box, "MoneyIcon", Style::Centered(-60, 65, 90, 90), "money");
    Icon(e, box, "GoldIcon", Style::Centered(60, 65, 90, 90), "gold");
    Label(e, box, "Text", Style::At(0.5f, 1, 0, -262, 1000, 60),
          "Win races to earn more, then come back.", Style::labelSize, Style::money);
    Widgets::Button(e, box, "OK", Style::At(0.5f, 0, 0, 50, 420, 140), "OK", nullptr,
                    Style::accent);
}

void BuildFadeEffect(Engine& e, Transform* canvas, garageScript& g) {
    // Over everything; the room switch shows it for a moment, in the colour it gives it.
    g.fadeEffect = CreateImage(e, canvas, "fadeEffect", Style::Fill(), "", Color{0, 0, 0, 0});
    g.fadeEffect->SetActive(false);
}

}  // namespace GarageParts

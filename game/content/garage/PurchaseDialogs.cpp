#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// What both dialogs show, filled by the garage for the item on hand: the question or refusal
// ("Title"), the price beside the icon of its own currency ("MoneyIcon" or "GoldIcon", the other
// one switched off, and "Price"), and a sentence about the player's money ("Detail").
Transform* PurchaseBox(Engine& e, Transform* canvas, const char* name) {
    GameObject* dialog = GarageParts::ModalPanel(e, canvas, name, {1000, 600});
    Transform* box = dialog->transform().Find("Box");
    Text* title = GarageParts::Label(e, box, "Title", Style::At(0.5f, 1, 0, -30, 920, 100), "",
                                     Style::titleSize, Style::text);
    title->bold = true;
    title->bestFit = true;
    title->minFontSize = 40;
    GarageParts::Icon(e, box, "MoneyIcon", Style::At(0.5f, 1, -90, -150, 100, 100), "money");
    GarageParts::Icon(e, box, "GoldIcon", Style::At(0.5f, 1, -90, -150, 100, 100), "gold");
    Text* price = GarageParts::Label(e, box, "Price", Style::At(0.5f, 1, 115, -150, 270, 100), "",
                                     Style::titleSize, Style::money, Text::Align::Left);
    price->bold = true;
    price->bestFit = true;
    Text* detail = GarageParts::Label(e, box, "Detail", Style::At(0.5f, 1, 0, -268, 920, 110), "",
                                      Style::labelSize, Style::text);
    detail->bestFit = true;
    detail->minFontSize = 28;
    return box;
}

}  // namespace

namespace GarageParts {

void BuildPurchaseDialogs(Engine& e, Transform* canvas, garageScript&) {
    // Both stay switched on, hidden by their opacity alone: the garage finds them by name for
    // every purchase, writes what the item is and costs, and binds their buttons then, so they
    // carry no action of their own.
    Transform* box = PurchaseBox(e, canvas, "SureBuyMenu");
    Widgets::Button(e, box, "OK", Style::At(0.5f, 0, -230, 50, 420, 140), "YES", nullptr,
                    Style::accent);
    Widgets::Button(e, box, "NO", Style::At(0.5f, 0, 230, 50, 420, 140), "NO", nullptr,
                    Style::panelLight);

    box = PurchaseBox(e, canvas, "NotEnoughMoney");
    Widgets::Button(e, box, "OK", Style::At(0.5f, 0, 0, 50, 420, 140), "OK", nullptr,
                    Style::accent);
}

void BuildFadeEffect(Engine& e, Transform* canvas, garageScript& g) {
    // Over everything; the room switch shows it for a moment, in the colour it gives it.
    g.fadeEffect = CreateImage(e, canvas, "fadeEffect", Style::Fill(), "", Color{0, 0, 0, 0});
    g.fadeEffect->SetActive(false);
}

}  // namespace GarageParts

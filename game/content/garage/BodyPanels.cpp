#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarSkins.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// A part button that cannot be pressed is a part the car has: it shows a tick and "OWNED" in
// place of its price (the garage only enables the parts still to buy).
class PartOwnership : public Component {
  public:
    const engine::Button* button = nullptr;
    Text* price = nullptr;
    GameObject* currency = nullptr;
    GameObject* tick = nullptr;
    std::string priceText;

    void LateUpdate() override {
        if (!button || !price || !currency || !tick) return;
        const int has = button->interactable ? 0 : 1;
        if (has == shown_) return;
        shown_ = has;
        price->text = has ? "OWNED" : priceText;
        price->color = has ? GarageParts::kOwned : Style::money;
        currency->SetActive(!has);
        tick->SetActive(has);
    }

  private:
    int shown_ = -1;  // nothing shown yet
};

// A mode button of the body panel's bar; it lights up while the camera looks at its part,
// which is how the garage marks the mode it is in.
void ModeTab(Engine& e, Transform* bar, std::string name, int slot, std::string label,
             std::function<void()> action, const garageScript& g, const char* pivotName) {
    const float x = 240.0f + static_cast<float>(slot) * 290.0f;
    GameObject* tab = Widgets::Button(e, bar, std::move(name), Style::At(0, 0.5f, x, 0, 270, 130),
                                      std::move(label), std::move(action), Style::panelLight);
    if (auto* text = tab->GetComponentInChildren<Text>(true)) text->fontSize = 34;
    tab->AddComponent<TabHighlight>()->isOn = [&g, pivotName] {
        return g.currentTarget && g.currentTarget->name() == pivotName;
    };
}

// A body part for sale: its name, what it adds, and its price in money.
void PartButton(Engine& e, Transform* holder, garageScript& g, const char* name, int row,
                const char* label, int tuningType) {
    const float top = -136.0f - static_cast<float>(row) * 154.0f;
    GameObject* button = Widgets::Button(
        e, holder, name, Style::At(0.5f, 1, 0, top, 520, 140), "",
        [&g, tuningType] { g.TryBuyParts(tuningType); }, Style::panelLight);
    Transform* b = &button->transform();
    Text* partName = GarageParts::Label(e, b, "Name", Style::At(0, 1, 24, -16, 280, 56), label, 40,
                                        Style::text, Text::Align::Left);
    partName->bold = true;
    partName->bestFit = true;
    GarageParts::Label(e, b, "Bonus", Style::At(0, 0, 24, 16, 300, 48), "+5 HP", 32, Style::accent,
                       Text::Align::Left)
        ->bold = true;
    auto* ownership = button->AddComponent<PartOwnership>();
    ownership->button = button->GetComponent<engine::Button>();
    ownership->priceText = std::to_string(g.itemPrices.bodyPart.amount);
    ownership->price = GarageParts::PriceTag(e, b, Style::At(1, 0.5f, -16, 0, 190, 60),
                                             ownership->priceText, false);
    ownership->price->bestFit = true;
    ownership->currency = &b->Find("MoneyIcon")->gameObject();
    ownership->tick = &b->Find("OwnedIcon")->gameObject();
}

// What each paint scheme of the catalogue's cars is called, by the picture it puts on the car.
void NamePaints(Engine& e, garageScript& g) {
    const CarShapes::Library* shapes = e.Get<CarShapes::Library>();
    const int cars = g.constants ? static_cast<int>(g.constants->vehicles.size()) : 0;
    for (int carNumber = 1; shapes && carNumber <= cars; ++carNumber) {
        const CarShapes::CarShape* shape = shapes->Find(carNumber);
        if (!shape) continue;
        int index = 0;
        for (CarSkins::Scheme scheme : CarSkins::kSchemes) {
            g.paintNames[CarSkins::Name(carNumber, index++)] = CarSkins::SchemeName(*shape, scheme);
        }
    }
}

}  // namespace

namespace GarageParts {

void BuildBodyTuning(Engine& e, Transform* canvas, garageScript& g) {
    NamePaints(e, g);
    g.bodyTuning = Widgets::HiddenPanel(e, canvas, "bodyTuning", Style::Fill(), Style::clear);
    g.bodyTuning->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &g.bodyTuning->transform();

    // The modes along the top, where the tuning bar was.
    GameObject* modes =
        CreateImage(e, panel, "Modes", Style::At(0, 1, 40, -130, 1400, 130), "", Style::clear);
    modes->GetComponent<Image>()->raycastTarget = false;
    Transform* bar = &modes->transform();
    Widgets::Button(
        e, bar, "OnBodyTuningBackClick", Style::At(0, 0.5f, 0, 0, 220, 130), "BACK",
        [&g] { g.OnBodyTuningBackClick(); }, Style::panelLight);
    ModeTab(
        e, bar, "OnPaintTuningClick", 0, "PAINT", [&g] { g.OnPaintTuningClick(); }, g,
        "PaintPivot");
    ModeTab(
        e, bar, "OnWheelsTuningClick", 1, "WHEELS", [&g] { g.OnWheelsTuningClick(); }, g,
        "WheelsPivot");
    ModeTab(
        e, bar, "OnFrontBumperTuningClick", 2, "FRONT\nBUMPER",
        [&g] { g.OnFrontBumperTuningClick(); }, g, "FBPivot");
    ModeTab(
        e, bar, "OnRearBumperTuningClick", 3, "REAR\nBUMPER", [&g] { g.OnRearBumperTuningClick(); },
        g, "RBPivot");

    // The browser along the foot, under the car: previous, the option's price and what it
    // gives, buy, next. The garage binds the browse and buy buttons for the mode.
    GameObject* browser =
        CreateImage(e, panel, "Panel", Style::At(0.5f, 0, 0, 40, 1000, 170), "", Style::panel);
    browser->GetComponent<Image>()->raycastTarget = false;
    Transform* b = &browser->transform();
    Widgets::Button(e, b, "BodyTuningPrev", Style::At(0, 0.5f, 15, 0, 140, 140), "<", nullptr,
                    Style::panelLight);
    Text* description = Label(e, b, "Description", Style::At(0, 1, 180, -20, 420, 60), "Paint", 40,
                              Style::money, Text::Align::Left);
    description->bold = true;
    description->bestFit = true;
    PriceTag(e, b, Style::At(0, 0, 180, 20, 420, 70), "OWNED", false, 48)->bestFit = true;
    GameObject* buy = Widgets::Button(e, b, "Buy", Style::At(1, 0.5f, -175, 0, 300, 130), "BUY",
                                      nullptr, Style::accent);
    DimWhenLocked(buy);
    Widgets::Button(e, b, "BodyTuningNext", Style::At(1, 0.5f, -15, 0, 140, 140), ">", nullptr,
                    Style::panelLight);
}

void BuildPartsTuning(Engine& e, Transform* canvas, garageScript& g) {
    g.PartsTuning = Widgets::HiddenPanel(e, canvas, "PartsTuning", Style::Fill(), Style::clear);
    g.PartsTuning->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &g.PartsTuning->transform();
    Widgets::Button(
        e, panel, "OnBodyPartsBackClick", Style::At(0, 1, 40, -130, 260, 120), "BACK",
        [&g] { g.OnBodyPartsBackClick(); }, Style::panelLight);

    // A column at the left, as the performance panels.
    GameObject* column =
        CreateImage(e, panel, "Panel", Style::At(0, 1, 40, -290, 560, 750), "", Style::panel);
    column->GetComponent<Image>()->raycastTarget = false;
    Transform* c = &column->transform();
    Label(e, c, "Title", Style::At(0.5f, 1, 0, -16, 520, 70), "BODY PARTS", 44, Style::text)->bold =
        true;
    Label(e, c, "Hint", Style::At(0.5f, 1, 0, -80, 520, 44), "Each part makes the car tougher", 28,
          Style::money);
    // The part buttons sit straight in "Panel", where the garage looks for them.
    PartButton(e, c, g, "Hood", 0, "HOOD", 7);
    PartButton(e, c, g, "Trunk", 1, "TRUNK", 8);
    PartButton(e, c, g, "LDoor", 2, "LEFT DOOR", 9);
    PartButton(e, c, g, "RDoor", 3, "RIGHT DOOR", 10);
}

}  // namespace GarageParts

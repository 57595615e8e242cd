#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

constexpr int kStages = 4;
constexpr float kStageHeight = 150.0f;
constexpr float kStageGap = 16.0f;

// What each level does to the car, shown on its button.
using StageLines = std::array<const char*, kStages>;
constexpr StageLines kEngineLines = {"+10% POWER & SPEED", "+20% POWER & SPEED",
                                     "+40% POWER & SPEED\n+ NITRO",
                                     "+70% POWER & SPEED\n+ NITRO & TURBO"};
constexpr StageLines kBrakeLines = {"+10% BRAKING", "+20% BRAKING", "+40% BRAKING", "+70% BRAKING"};
constexpr StageLines kHandlingLines = {"SPORT SETUP", "RACE SETUP", "PRO SETUP", "ELITE SETUP"};

bool Shown(const GameObject* panel) {
    const auto* group = panel ? panel->GetComponent<FadeGroup>() : nullptr;
    return group && group->alpha >= 0.5f;
}

// A tab of the bar along the top; it lights up while isOn holds.
GameObject* Tab(Engine& e, Transform* bar, std::string name, int slot, std::string label,
                std::function<void()> action, std::function<bool()> isOn) {
    const float x = 240.0f + static_cast<float>(slot) * 290.0f;
    GameObject* tab = Widgets::Button(e, bar, std::move(name), Style::At(0, 0.5f, x, 0, 270, 130),
                                      std::move(label), std::move(action), Style::panelLight);
    if (auto* text = tab->GetComponentInChildren<Text>(true)) text->fontSize = 38;
    tab->AddComponent<TabHighlight>()->isOn = std::move(isOn);
    return tab;
}

// How a level button looks by where it stands, which the garage marks on it: a bought level
// shows a tick and "OWNED" in green at full strength, a level beyond the next one is dimmed
// under its lock, and the level on sale shows its price in its currency's colour.
class StageLook : public Component {
  public:
    FadeGroup* group = nullptr;
    Image* background = nullptr;
    Text* price = nullptr;
    Color priceColour;
    const GameObject* ownedIcon = nullptr;
    const GameObject* lockIcon = nullptr;

    void LateUpdate() override {
        const bool owned = ownedIcon && ownedIcon->activeSelf();
        const bool locked = lockIcon && lockIcon->activeSelf();
        if (group) group->alpha = locked ? kLockedAlpha : 1.0f;
        if (background) background->color = owned ? kOwnedBackground : Style::panelLight;
        if (price) price->color = owned ? GarageParts::kOwned : priceColour;
    }

  private:
    static constexpr float kLockedAlpha = 0.35f;
    inline static const Color kOwnedBackground = Color::FromHex(0x1B2E24, 0.94f);
};

// Level button s: which level and its price ("Price", written by the garage) along the top,
// what it does to the car under them, and the lock ("LockIcon") the garage shows on a level
// beyond the next.
void StageButton(Engine& e, Transform* holder, int stage, const char* line, int price,
                 std::function<void()> buy) {
    const float top = -static_cast<float>(stage - 1) * (kStageHeight + kStageGap);
    GameObject* button = Widgets::Button(e, holder, "Stage" + std::to_string(stage),
                                         Style::At(0.5f, 1, 0, top, 520, kStageHeight), "",
                                         std::move(buy), Style::panelLight);
    Transform* b = &button->transform();
    GarageParts::Label(e, b, "Level", Style::At(0, 1, 24, -14, 240, 50),
                       "STAGE " + std::to_string(stage), 32, Style::accent, Text::Align::Left)
        ->bold = true;
    const bool gold = stage == kStages;
    Text* priceLabel = GarageParts::PriceTag(e, b, Style::At(1, 1, -20, -12, 190, 54),
                                             price >= 0 ? std::to_string(price) : "", gold);
    priceLabel->bestFit = true;
    GarageParts::Label(e, b, "Effect", Style::At(0, 0, 24, 10, 420, 80), line, 30, Style::text,
                       Text::Align::Left)
        ->bold = true;
    GameObject* lock =
        GarageParts::Icon(e, b, "LockIcon", Style::At(1, 0, -20, 16, 48, 48), "lock", Style::text);
    lock->SetActive(false);

    auto* look = button->AddComponent<StageLook>();
    look->group = button->AddComponent<FadeGroup>();
    look->background = button->GetComponent<Image>();
    look->price = priceLabel;
    look->priceColour = priceLabel->color;
    look->ownedIcon = &b->Find("OwnedIcon")->gameObject();
    look->lockIcon = lock;
}

// A performance panel at the left, under the tuning bar: its title and, in its child
// "Panel", the four level buttons.
GameObject* PerformancePanel(Engine& e, Transform* canvas, const char* name, const char* title,
                             const std::vector<int>& prices, const StageLines& lines,
                             const std::function<void(int)>& buy) {
    GameObject* panel =
        Widgets::HiddenPanel(e, canvas, name, Style::At(0, 1, 40, -290, 560, 750), Style::panel);
    Transform* p = &panel->transform();
    GarageParts::Label(e, p, "Title", Style::At(0.5f, 1, 0, -16, 520, 70), title, 44, Style::text)
        ->bold = true;
    GameObject* holder =
        CreateImage(e, p, "Panel", Style::At(0.5f, 1, 0, -96, 520, 640), "", Style::clear);
    holder->GetComponent<Image>()->raycastTarget = false;
    for (int s = 1; s <= kStages; ++s) {
        const int price = static_cast<size_t>(s - 1) < prices.size() ? prices[s - 1] : -1;
        StageButton(e, &holder->transform(), s, lines[s - 1], price, [buy, s] { buy(s); });
    }
    return panel;
}

}  // namespace

namespace GarageParts {

void BuildTuningMenu(Engine& e, Transform* canvas, garageScript& g) {
    // A bar along the top of the screen: the car stays in view below it.
    g.generalTuning = Widgets::HiddenPanel(e, canvas, "generalTuning",
                                           Style::At(0, 1, 40, -130, 1400, 130), Style::clear);
    g.generalTuning->GetComponent<Image>()->raycastTarget = false;
    Transform* bar = &g.generalTuning->transform();
    Widgets::Button(
        e, bar, "OnGeneralTuningBackClick", Style::At(0, 0.5f, 0, 0, 220, 130), "BACK",
        [&g] { g.OnGeneralTuningBackClick(); }, Style::panelLight);
    Tab(
        e, bar, "OnEngineTuningClick", 0, "ENGINE", [&g] { g.OnEngineTuningClick(); },
        [&g] { return Shown(g.engineTuning); });
    Tab(
        e, bar, "OnBrakeTuningClick", 1, "BRAKES", [&g] { g.OnBrakeTuningClick(); },
        [&g] { return Shown(g.brakesTuning); });
    Tab(
        e, bar, "OnControlTuningClick", 2, "HANDLING", [&g] { g.OnControlTuningClick(); },
        [&g] { return Shown(g.controlTuning); });
    Tab(
        e, bar, "OnBodyTuningClick", 3, "BODY", [&g] { g.OnBodyTuningClick(); },
        [&g] { return Shown(g.bodyTuning); });
}

void BuildPerformancePanels(Engine& e, Transform* canvas, garageScript& g) {
    g.engineTuning = PerformancePanel(e, canvas, "engineTuning", "ENGINE", g.engineTuninigPrices,
                                      kEngineLines, [&g](int s) { g.TryBuyEngineTuning(s); });
    g.brakesTuning = PerformancePanel(e, canvas, "brakesTuning", "BRAKES", g.brakesTuninigPrices,
                                      kBrakeLines, [&g](int s) { g.TryBuyBrakesTuning(s); });
    g.controlTuning =
        PerformancePanel(e, canvas, "controlTuning", "HANDLING", g.controlTuninigPrices,
                         kHandlingLines, [&g](int s) { g.TryBuyControlTuning(s); });
}

}  // namespace GarageParts

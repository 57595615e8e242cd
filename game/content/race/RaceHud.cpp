#include "game/content/race/RaceHud.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/controls/DrivingControlsLayout.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/foundation/MoveMenu.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/HitPointsDisplay.h"
#include "game/race/mainSceneScript.h"

using namespace engine;

namespace {

constexpr int kControlSchemeCount = 4;

Text* Label(Engine& e, Transform* parent, std::string name, const UiRect& rect, std::string text,
            int size, Color color, Text::Align align = Text::Align::Center) {
    auto* label = CreateText(e, parent, std::move(name), rect, std::move(text), size)
                      ->GetComponent<Text>();
    label->color = color;
    label->alignment = align;
    label->bold = true;
    label->raycastTarget = false;
    return label;
}

void Picture(Engine& e, Transform* parent, std::string name, const UiRect& rect,
             std::string sprite) {
    CreateImage(e, parent, std::move(name), rect, std::move(sprite), Color{})
        ->GetComponent<Image>()
        ->raycastTarget = false;
}

void BuildTopBar(Engine& e, Transform* canvas, mainSceneScript& scene) {
    // Lap and position at the top left, big enough to read at a glance while driving.
    GameObject* info =
        CreatePanel(e, canvas, "RaceInfo", Style::At(0, 1, 30, -30, 420, 190), Style::panel);
    info->GetComponent<Image>()->raycastTarget = false;
    Label(e, &info->transform(), "LapText", Style::At(0, 1, 30, -20, 380, 70), "", 56,
          Style::text, Text::Align::Left);
    Label(e, &info->transform(), "PosText", Style::At(0, 1, 30, -100, 380, 70), "", 56,
          Style::accent, Text::Align::Left);

    // The player's hit points, top middle.
    GameObject* bar = Widgets::ProgressBar(e, canvas, "HitPoints", Style::At(0.5f, 1, 0, -50, 600, 44));
    auto* display = bar->AddComponent<HitPointsDisplay>();
    display->scene = &scene;
    Transform* fillObject = bar->transform().Find("Fill");
    display->fill = fillObject ? fillObject->gameObject().GetComponent<Image>() : nullptr;
    if (display->fill) {
        display->fill->color = Color::FromHex(0x3FD46B);
        display->fill->SetFillAmount(1.0f);
    }
    display->label = Label(e, canvas, "HitPointsText", Style::At(0.5f, 1, 0, -100, 400, 50), "",
                           36, Style::text);

    Widgets::Button(
        e, canvas, "OnPauseClick", Style::At(1, 1, -30, -30, 140, 140), "II",
        [&scene] { scene.OnPauseClick(); }, Style::panelLight);
}

void BuildCountdown(Engine& e, Transform* canvas) {
    GameObject* countdown = CreatePanel(e, canvas, "Countdown", Style::Centered(0, 120, 700, 320),
                                        Style::clear);
    countdown->GetComponent<Image>()->raycastTarget = false;
    countdown->GetComponent<FadeGroup>()->blocksRaycasts = false;
    Label(e, &countdown->transform(), "CountDownText", Style::Fill(), "5", 220, Style::accent);
}

GameObject* BuildPauseMenu(Engine& e, Transform* canvas, mainSceneScript& scene) {
    // Shown and hidden as a whole: the race controller switches it on and off.
    GameObject* menu = CreatePanel(e, canvas, "PauseMenu", Style::Fill(), Color{0, 0, 0, 0.55f});
    GameObject* box =
        CreatePanel(e, &menu->transform(), "Box", Style::Centered(0, 0, 1000, 760), Style::panel);
    Transform* b = &box->transform();
    Label(e, b, "PauseText", Style::At(0.5f, 1, 0, -40, 900, 110), "PAUSE", Style::titleSize,
          Style::text);
    Widgets::Button(
        e, b, "OnPauseResumeClick", Style::At(0.5f, 1, 0, -190, 760, 140), "RESUME",
        [&scene] { scene.OnPauseResumeClick(); }, Style::accent);
    Widgets::Button(
        e, b, "OnPauseExitClick(1)", Style::At(0.5f, 1, 0, -360, 760, 140), "EXIT: WATCH AD, x2",
        [&scene] { scene.OnPauseExitClick(true); }, Style::panelLight);
    Widgets::Button(
        e, b, "OnPauseExitClick(0)", Style::At(0.5f, 1, 0, -530, 760, 140), "EXIT RACE",
        [&scene] { scene.OnPauseExitClick(false); }, Style::panelLight);
    auto* keys = menu->AddComponent<DialogKeys>();
    keys->cancelButton = b->Find("OnPauseResumeClick")->gameObject().GetComponent<Button>();
    return menu;
}

void BuildResultPanel(Engine& e, Transform* canvas, mainSceneScript& scene) {
    // Slid in from above when the race ends for the player.
    GameObject* result = CreatePanel(e, canvas, "PlayerPlaceInfo", Style::Fill(), Style::clear);
    result->GetComponent<Image>()->raycastTarget = false;
    result->transform().SetLocalPosition({0.0f, kSlideHiddenHeight, 0.0f});
    GameObject* box =
        CreatePanel(e, &result->transform(), "Box", Style::Centered(0, 0, 1000, 700), Style::panel);
    Transform* b = &box->transform();
    Label(e, b, "Title", Style::At(0.5f, 1, 0, -30, 900, 90), "RACE OVER", Style::titleSize,
          Style::text);
    Label(e, b, "PlaceCaption", Style::At(0.5f, 1, -200, -150, 360, 60), "PLACE", 40,
          Style::money);
    Label(e, b, "PlaceText", Style::At(0.5f, 1, -200, -210, 360, 150), "", 140, Style::accent);
    Label(e, b, "RewardCaption", Style::At(0.5f, 1, 220, -150, 420, 60), "REWARD", 40,
          Style::money);
    Picture(e, b, "MoneyIcon", Style::At(0.5f, 1, 70, -235, 80, 80), "money");
    Label(e, b, "RewardText", Style::At(0.5f, 1, 250, -220, 320, 100), "", 80, Style::text,
          Text::Align::Left);
    Picture(e, b, "GoldIcon", Style::At(0.5f, 1, 70, -335, 64, 64), "gold");
    Label(e, b, "GoldRewardText", Style::At(0.5f, 1, 250, -325, 320, 80), "", 56, Style::gold,
          Text::Align::Left);
    Widgets::Button(
        e, b, "OnPauseExitClick(1)", Style::At(0.5f, 0, -235, 50, 440, 150), "x2: WATCH AD",
        [&scene] { scene.OnPauseExitClick(true); }, Style::accent);
    Widgets::Button(
        e, b, "OnPauseExitClick(0)", Style::At(0.5f, 0, 235, 50, 440, 150), "CONTINUE",
        [&scene] { scene.OnPauseExitClick(false); }, Style::panelLight);
}

}  // namespace

namespace RaceHud {

void Build(Engine& e, Transform* canvas, mainSceneScript& scene) {
    const PreferenceStore* store = e.Get<PreferenceStore>();
    int scheme = store ? store->GetInt(PrefKeys::controller) : 0;
    if (scheme < 0 || scheme >= kControlSchemeCount) scheme = 0;
    CreateDrivingControls(e, canvas, scheme);
    BuildTopBar(e, canvas, scene);
    BuildCountdown(e, canvas);
    scene.pauseMenu = BuildPauseMenu(e, canvas, scene);
    BuildResultPanel(e, canvas, scene);
}

}  // namespace RaceHud

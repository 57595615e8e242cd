/*
 * Builds the boot screen: a canvas with background, title, subtitle and progress bar, then a
 * FirstScene object outside the canvas to do the loading. The two halves meet in one pointer, the
 * bar's fill image, which the loader is given.
 */
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/content/Scenes.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/foundation/FirstScene.h"

using namespace engine;

void BuildBootScene(SceneBuild& build) {
    Engine& e = build.engine();
    GameObject* canvas = CreateCanvas(e, "Canvas");
    Transform* root = &canvas->transform();
    CreateImage(e, root, "Background", Style::Fill(), "", Color::FromHex(0x0B0E12));
    GameObject* title =
        CreateText(e, root, "Title", Style::Centered(0, 120, 1400, 200), "RUSTWING", 150);
    title->GetComponent<Text>()->bold = true;
    title->GetComponent<Text>()->color = Style::accent;
    CreateText(e, root, "Subtitle", Style::Centered(0, -10, 1400, 80), "CAR COMBAT RACING",
               Style::labelSize)
        ->GetComponent<Text>()
        ->color = Style::money;
    GameObject* bar =
        Widgets::ProgressBar(e, root, "progressBar", Style::Centered(0, -250, 1200, 40));

    auto* loader = e.CreateObject("FirstScene")->AddComponent<FirstScene>();
    // The child must be named "Fill": the result of Find is dereferenced unchecked, so renaming it
    // in the widget breaks this line.
    loader->progressImage = bar->transform().Find("Fill")->gameObject().GetComponent<Image>();
}

/*
 * Shows and hides panels with two coroutines, one changing opacity and one height, a step per
 * frame. Both hold the panel through a Ref and test it after each wait, since it may be destroyed
 * between frames. A fade goes on from the current opacity, while a slide starts at its end
 * position.
 */
#include "game/foundation/MoveMenu.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"

using engine::NextFrame;
using engine::Ref;

engine::Routine FadeMenu(engine::GameObject* menu, bool visible) {
    auto* group = menu ? menu->GetComponent<engine::FadeGroup>() : nullptr;
    if (!group) {
        engine::Log::Warning("Cannot fade " +
                             (menu ? menu->name() : std::string("a missing panel")) +
                             ": it has no FadeGroup");
        co_return;
    }
    Ref<engine::FadeGroup> panel(group);
    panel->interactable = visible;
    panel->blocksRaycasts = visible;
    const float target = visible ? 1.0f : 0.0f;
    const float step = visible ? 0.1f : -0.1f;
    // A panel destroyed mid-fade ends the fade.
    while (panel && panel->alpha != target) {
        // Ten steps of 0.1f need not add up to exactly 1, and the loop ends only on an exact
        // match; clamping lands on it.
        panel->alpha = std::clamp(panel->alpha + step, 0.0f, 1.0f);
        co_await NextFrame{};
    }
}

float SlideHiddenHeight(const engine::Engine& engine) {
    return std::max(kSlideHiddenHeight, engine::CanvasScreen::Of(engine).size.y);
}

engine::Routine SlideMenu(engine::GameObject* menu, bool visible) {
    if (!menu) co_return;
    Ref<engine::GameObject> panel(menu);
    // Measured once, so the goal stays fixed during the slide.
    const float hidden = SlideHiddenHeight(menu->engine());
    const float from = visible ? hidden : 0.0f;
    const float to = visible ? 0.0f : hidden;
    float elapsed = 0.0f;
    while (panel && panel->transform().localPosition().y != to) {
        elapsed += panel->engine().time().unscaledDeltaTime;
        // Showing from 1500, the panel stands at 750 after 0.15 s.
        const float y = engine::Lerp(from, to, elapsed / kSlideSeconds);
        panel->transform().SetLocalPosition({0.0f, y, 0.0f});
        co_await NextFrame{};
    }
}

/*
 * Wraps the engine's UI factory calls and then restyles what they return, so screens share one
 * look. Each builder hands back the outer object, still owned by the engine's scene, and callers
 * reach inner parts through its components or children.
 */
#include "game/content/Widgets.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/content/Style.h"

namespace Widgets {

engine::GameObject* HiddenPanel(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect, engine::Color background) {
    engine::GameObject* panel = engine::CreatePanel(e, parent, std::move(name), rect, background);
    // The group comes from CreatePanel and is used unchecked, so that factory must keep attaching
    // one. The panel stays active while hidden; whoever shows it must restore all three values,
    // since opacity alone would leave it deaf to input.
    auto* group = panel->GetComponent<engine::FadeGroup>();
    group->alpha = 0.0f;
    group->interactable = false;
    group->blocksRaycasts = false;
    return panel;
}

engine::GameObject* Button(engine::Engine& e, engine::Transform* parent, std::string name,
                           const engine::UiRect& rect, std::string label,
                           std::function<void()> action, engine::Color color) {
    engine::GameObject* object =
        engine::CreateButton(e, parent, std::move(name), rect, std::move(label));
    object->GetComponent<engine::Image>()->color = color;
    if (auto* text = object->GetComponentInChildren<engine::Text>(true)) {
        text->fontSize = Style::buttonTextSize;
        text->bold = true;
        text->color = Style::text;
    }
    // An empty action is not registered, because calling an empty std::function throws.
    if (action) object->GetComponent<engine::Button>()->onClick.AddListener(std::move(action));
    return object;
}

engine::GameObject* ProgressBar(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect) {
    engine::GameObject* bar =
        engine::CreateImage(e, parent, std::move(name), rect, "", Style::field);
    bar->GetComponent<engine::Image>()->raycastTarget = false;
    engine::GameObject* fill =
        engine::CreateImage(e, &bar->transform(), "Fill", Style::Fill(), "", Style::accent);
    auto* image = fill->GetComponent<engine::Image>();
    // The fill is stretched over the whole track and the fill amount decides how much of it shows:
    // 0.25 draws a quarter of the width. The returned object is the track, so progress has to be
    // set on its "Fill" child.
    image->type = engine::Image::Type::Filled;
    image->fillMethod = engine::Image::FillMethod::Horizontal;
    image->SetFillAmount(0.0f);
    image->raycastTarget = false;
    return bar;
}

}  // namespace Widgets

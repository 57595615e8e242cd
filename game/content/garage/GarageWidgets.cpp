/*
 * Holds the pieces the garage's panels are put together from: functions that create labels, icons,
 * price tags, sliders and toggles, and small components that keep a look in step with some state.
 * The components poll: on each LateUpdate they read the state and write the look again, so nobody
 * has to notify them, but a colour, alpha, text or position set elsewhere on the same target is
 * overwritten. Children get fixed names such as "Box", by which other code finds them.
 */
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"

using namespace engine;

namespace {

// Shows a slider's value in a text beside it, whoever moved it.
class SliderReadout : public Component {
  public:
    Ref<Slider> slider;
    Text* text = nullptr;
    std::function<std::string(float)> format;

    void LateUpdate() override {
        // An empty format is skipped because calling an empty std::function throws.
        if (slider && text && format) text->text = format(slider->value());
    }
};

// A piece of rect: `left` in from its left edge, `width` wide, `height` high and centred
// across it, placed on the same anchor as rect.
UiRect SubRect(const UiRect& rect, float left, float width, float height) {
    UiRect piece = rect;
    // Position refers to the point of the piece that lies at the anchor's fraction of its width,
    // so the sum finds rect's left edge, steps in by left, then goes on to that point. With anchor
    // 0.5, position 0 and size 400, a piece with left 52 and width 348 lands at -200 + 52 + 174 =
    // 26 and spans -148 to 200.
    piece.position.x = rect.position.x - rect.anchor.x * rect.size.x + left + rect.anchor.x * width;
    // Splits the spare height evenly for any anchor. A piece 40 high in a rect 100 high moves down
    // 30 when anchored at the top, up 30 at the bottom and not at all in the middle.
    piece.position.y = rect.position.y + (rect.size.y - height) * (0.5f - rect.anchor.y);
    piece.size = {width, height};
    return piece;
}

}  // namespace

void CentredRow::LateUpdate() {
    std::vector<RectTransform*> shown;
    for (Transform* child : transform().children()) {
        // Children that are off are left out before counting, so the others close up with no gap.
        // A child without a RectTransform takes no place either.
        if (!child->gameObject().activeSelf()) continue;
        if (auto* rect = child->gameObject().GetComponent<RectTransform>()) shown.push_back(rect);
    }
    // The index that falls on the centre. Three children at spacing 340 have middle 1 and go to
    // -340, 0 and 340; two have middle 0.5 and go to -170 and 170. Converting to float before
    // subtracting keeps an empty row from wrapping round.
    const float middle = (static_cast<float>(shown.size()) - 1.0f) * 0.5f;
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i]->SetAnchoredPosition({(static_cast<float>(i) - middle) * spacing, 0.0f});
    }
}

void LockedDimmer::LateUpdate() {
    auto* button = GetComponent<engine::Button>();
    auto* group = GetComponent<FadeGroup>();
    // Only the look follows interactable here; whoever locks or unlocks the button sets that flag.
    // Without a FadeGroup nothing is dimmed.
    if (button && group) group->alpha = button->interactable ? 1.0f : lockedAlpha;
}

void TabHighlight::LateUpdate() {
    auto* image = GetComponent<Image>();
    // With no isOn set the image keeps the colour it was given.
    if (image && isOn) image->color = isOn() ? Style::accent : Style::panelLight;
}

namespace GarageParts {

Text* Label(Engine& e, Transform* parent, std::string name, const UiRect& rect, std::string text,
            int size, Color color, Text::Align align) {
    auto* label =
        CreateText(e, parent, std::move(name), rect, std::move(text), size)->GetComponent<Text>();
    label->color = color;
    label->alignment = align;
    // Labels often lie on buttons, where a text that caught the pointer would take the press.
    label->raycastTarget = false;
    return label;
}

Text* PanelTitle(Engine& e, Transform* panel, std::string text) {
    Text* title = Label(e, panel, "Title", Style::At(0.5f, 1, 0, -30, 1200, 100), std::move(text),
                        Style::titleSize, Style::text);
    title->bold = true;
    return title;
}

GameObject* Icon(Engine& e, Transform* parent, std::string name, const UiRect& rect,
                 std::string sprite, Color tint) {
    GameObject* icon = CreateImage(e, parent, std::move(name), rect, std::move(sprite), tint);
    auto* image = icon->GetComponent<Image>();
    image->raycastTarget = false;
    image->preserveAspect = true;
    return icon;
}

GameObject* ModalPanel(Engine& e, Transform* canvas, std::string name, Vector2 boxSize) {
    // The backdrop is an image over the whole canvas: shown, it hides the menus behind and
    // swallows the presses meant for them.
    GameObject* panel = Widgets::HiddenPanel(e, canvas, std::move(name), Style::Fill(),
                                             Color{0.0f, 0.0f, 0.0f, 0.84f});
    // Callers look this child up by name and put their content in it, so renaming it breaks them.
    CreateImage(e, &panel->transform(), "Box", Style::Centered(0, 0, boxSize.x, boxSize.y), "",
                kDialogBox);
    return panel;
}

// The tick shares its rect with the money icon, so code that switches one on has to switch the
// other off.
GameObject* OwnedTick(Engine& e, Transform* parent, const UiRect& rect) {
    GameObject* tick = Icon(e, parent, "OwnedIcon", rect, "tick", kOwned);
    tick->SetActive(false);
    return tick;
}

Text* PriceTag(Engine& e, Transform* parent, const UiRect& rect, std::string price, bool gold,
               int size) {
    // The icon is a little taller than the text but never taller than the row: size 40 gives 52,
    // cut to 45 in a row 45 high.
    const float iconSize = std::min(rect.size.y, static_cast<float>(size) * 1.3f);
    const UiRect iconRect = SubRect(rect, 0, iconSize, iconSize);
    Icon(e, parent, "MoneyIcon", iconRect, gold ? "gold" : "money");
    OwnedTick(e, parent, iconRect);
    const float textLeft = iconSize + 12.0f;
    // The label takes what the icon and a gap of 12 leave. In a rect 300 wide with a 52 icon it
    // starts at 64 and is 236 wide.
    Text* label =
        Label(e, parent, "Price", SubRect(rect, textLeft, rect.size.x - textLeft, rect.size.y),
              std::move(price), size, gold ? Style::gold : Style::money, Text::Align::Left);
    label->bold = true;
    return label;
}

void DimWhenLocked(GameObject* button) {
    if (!button) return;
    // A FadeGroup the button already has is reused, since LockedDimmer needs one to write its
    // alpha to.
    if (!button->GetComponent<FadeGroup>()) button->AddComponent<FadeGroup>();
    button->AddComponent<LockedDimmer>();
}

Slider* CaptionedSlider(Engine& e, Transform* parent, std::string name, const UiRect& rect,
                        std::string caption, float min, float max,
                        std::function<std::string(float)> format) {
    GameObject* object = CreateSlider(e, parent, name, rect, min, max, min);
    object->GetComponent<Image>()->color = Style::field;
    // The results of Find are used untested, so this relies on CreateSlider naming its children
    // "Fill" and "Handle".
    object->transform().Find("Fill")->gameObject().GetComponent<Image>()->color = Style::accent;
    object->transform().Find("Handle")->gameObject().GetComponent<Image>()->color = Style::text;
    auto* slider = object->GetComponent<Slider>();
    Transform* sliderTransform = &object->transform();
    Label(e, sliderTransform, "Caption", Style::At(0, 1, 0, 70, rect.size.x, 60),
          std::move(caption), Style::labelSize, Style::money, Text::Align::Left);
    // Stays empty until the first LateUpdate of the SliderReadout added below.
    Text* value = Label(e, sliderTransform, "Value", Style::At(1, 1, 0, 70, 300, 60), "",
                        Style::labelSize, Style::text, Text::Align::Right);
    value->bold = true;
    auto* readout = object->AddComponent<SliderReadout>();
    readout->slider = slider;
    readout->text = value;
    readout->format = std::move(format);
    return slider;
}

Toggle* CaptionedToggle(Engine& e, Transform* parent, std::string name, const UiRect& rect,
                        std::string caption) {
    GameObject* object = CreateToggle(e, parent, std::move(name), rect, false);
    object->GetComponent<Image>()->color = Style::field;
    // Anchored to the box's right edge with its own right end 500 beyond it; being 460 wide, the
    // caption starts 40 from the box.
    Label(e, &object->transform(), "Caption", Style::At(1, 0.5f, 500, 0, 460, rect.size.y),
          std::move(caption), Style::labelSize, Style::text, Text::Align::Left);
    return object->GetComponent<Toggle>();
}

}  // namespace GarageParts

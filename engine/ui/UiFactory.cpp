/*
 * Builds ready-made UI elements out of objects and components. The builders start from
 * CreateElement, which makes the object and applies its UiRect, and then add the graphics,
 * behaviour and child elements of their control. Composite controls connect their children to the
 * behaviour component before setting the initial state, because that state is shown through those
 * references. Initial states are set without notifying. The returned object is the control's root,
 * so callers reach its components from there.
 */
#include "engine/ui/UiFactory.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {

// Neutral defaults; screens restyle what they build.
const Color kControlBackground{0.92f, 0.92f, 0.92f, 1};
const Color kControlText{0.1f, 0.1f, 0.1f, 1};
const Color kPlaceholderText{0.5f, 0.5f, 0.5f, 1};
// Marks the active part of a control: the slider's fill and the toggle's checkmark.
const Color kAccent{0.2f, 0.55f, 0.95f, 1};

GameObject* CreateElement(Engine& engine, Transform* parent, std::string name,
                          const UiRect& layout) {
    // A null parent makes a root object, which CreateCanvas relies on.
    GameObject* object = engine.CreateObject(std::move(name), parent);
    ApplyUiRect(*object->AddComponent<RectTransform>(), layout);
    return object;
}

UiRect Filling() {
    UiRect layout;
    layout.stretch = true;
    return layout;
}

// The label covers its whole parent, so its alignment decides where in the control the text
// appears.
Text* AddLabel(Engine& engine, Transform& parent, std::string name, std::string text, Color color) {
    GameObject* object = CreateElement(engine, &parent, std::move(name), Filling());
    auto* label = object->AddComponent<Text>();
    label->text = std::move(text);
    label->color = color;
    label->raycastTarget = false;  // the control under it takes the pointer
    return label;
}

}  // namespace

void ApplyUiRect(RectTransform& rect, const UiRect& layout) {
    if (layout.stretch) {
        rect.Stretch();
        // Scaling a stretched element works around its centre, whatever anchor the layout holds.
        rect.pivot = {0.5f, 0.5f};
        return;
    }
    // Equal anchors tie the element to one point, so sizeDelta is its actual size. With the pivot
    // at the same fraction, anchor {1, 0} and position {-10, 10} put the bottom-right corner 10
    // units in from the parent's.
    rect.SetAnchors(layout.anchor, layout.anchor);
    rect.pivot = layout.anchor;
    rect.sizeDelta = layout.size;
    rect.SetAnchoredPosition(layout.position);
}

GameObject* CreateCanvas(Engine& engine, std::string name, int sortOrder) {
    // With no UI parent, filling means covering the whole window.
    GameObject* object = CreateElement(engine, nullptr, std::move(name), Filling());
    object->AddComponent<Canvas>()->sortOrder = sortOrder;
    return object;
}

GameObject* CreatePanel(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                        Color background) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    object->AddComponent<Image>()->color = background;
    object->AddComponent<FadeGroup>();
    return object;
}

GameObject* CreateText(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                       std::string text, int fontSize) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    // Unlike AddLabel, this leaves colour, alignment and raycastTarget at the component's
    // defaults.
    auto* label = object->AddComponent<Text>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    return object;
}

GameObject* CreateImage(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                        std::string sprite, Color color) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    auto* image = object->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    return object;
}

GameObject* CreateButton(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                         std::string label) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    // The label ignores the pointer, so this image is the graphic that presses land on.
    object->AddComponent<Image>()->color = kControlBackground;
    object->AddComponent<Button>();
    AddLabel(engine, object->transform(), "Text", std::move(label), kControlText);
    return object;
}

GameObject* CreateInputField(Engine& engine, Transform* parent, std::string name,
                             const UiRect& rect, std::string placeholder) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    object->AddComponent<Image>()->color = kControlBackground;
    auto* field = object->AddComponent<InputField>();
    // The text and the hint occupy the same area with the same alignment, so typed text appears
    // where the hint was.
    Text* text = AddLabel(engine, object->transform(), "Text", "", kControlText);
    text->alignment = Text::Align::Left;
    Text* hint = AddLabel(engine, object->transform(), "Placeholder", std::move(placeholder),
                          kPlaceholderText);
    hint->alignment = Text::Align::Left;
    field->textComponent = text;
    field->placeholder = &hint->gameObject();
    // Comes after both references are set, so the field has its text and placeholder when the
    // initial state is applied.
    field->SetTextWithoutNotify("");
    return object;
}

GameObject* CreateSlider(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                         float min, float max, float value) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    object->AddComponent<Image>()->color = kControlBackground;
    auto* slider = object->AddComponent<Slider>();

    // The filling layout matters for its zero size delta: once UpdateVisuals moves the right
    // anchor to the value, the fill ends exactly there.
    GameObject* fill = CreateElement(engine, &object->transform(), "Fill", Filling());
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->color = kAccent;
    fillImage->raycastTarget = false;

    UiRect handleLayout;
    // UpdateVisuals later anchors the handle from bottom to top at the value, so height 0 adds
    // nothing to the full span. A slider laid out at 300 by 40 gets a handle 40 wide, and at half
    // its range the handle sits 150 from the left.
    handleLayout.size = {rect.size.y, 0};  // as wide as the slider is high, full height
    GameObject* handle = CreateElement(engine, &object->transform(), "Handle", handleLayout);
    // A centred pivot puts the middle of the handle on the value, so half of it extends past the
    // track at either end.
    handle->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    handle->AddComponent<Image>()->color = kControlText;

    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = handle->GetComponent<RectTransform>();
    // The range is written directly and must precede the value, which would otherwise be clamped
    // to the default 0..1. With 10..20, a value of 25 is stored as 20 and the fill covers the
    // whole track.
    slider->minValue = min;
    slider->maxValue = max;
    slider->SetValueWithoutNotify(value);
    return object;
}

GameObject* CreateToggle(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                         bool isOn) {
    GameObject* object = CreateElement(engine, parent, std::move(name), rect);
    object->AddComponent<Image>()->color = kControlBackground;
    auto* toggle = object->AddComponent<Toggle>();

    UiRect markLayout;
    markLayout.stretch = true;
    GameObject* mark = CreateElement(engine, &object->transform(), "Checkmark", markLayout);
    auto* markRect = mark->GetComponent<RectTransform>();
    // Set after creation because a stretched layout ignores its size. On stretched anchors a
    // negative delta shrinks the element: a 40 by 40 box gives -12, so the mark is 28 by 28 with a
    // margin of 6 on each side.
    markRect->sizeDelta = {-rect.size.x * 0.3f, -rect.size.y * 0.3f};  // inset in the box
    auto* markImage = mark->AddComponent<Image>();
    markImage->color = kAccent;
    markImage->raycastTarget = false;

    // Connected before the state is set, so a toggle built as off starts with its checkmark
    // hidden.
    toggle->checkmark = mark;
    toggle->SetIsOnWithoutNotify(isOn);
    return object;
}

}  // namespace engine

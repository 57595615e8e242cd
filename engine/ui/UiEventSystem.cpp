/*
 * Routes each frame's input to the UI controls. Pointer events run first, in their order of
 * arrival: a press records its target in pressed_, and later moves and the release of that pointer
 * act on the recorded target. Text then goes to the field in focused_, and the dialog keys come
 * last. Focus changes go through SetFocus, except when a field can no longer take input and
 * TypeIntoFocused drops it.
 */
#include "engine/ui/UiEventSystem.h"

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {

void Drag(Slider& slider, Vector2 position) {
    const RectTransform* rect = slider.GetComponent<RectTransform>();
    if (!rect) return;
    const Rect area = rect->CanvasRect();
    if (area.width <= 0) return;
    // With the rect at x 100 and 200 wide, a pointer at x 150 gives 0.25. Positions beyond the
    // edges are clamped by SetNormalizedValue.
    slider.SetNormalizedValue((position.x - area.x) / area.width);
}

}  // namespace

void UiEventSystem::SetFocus(InputField* field) {
    InputField* previous = focused_.get();
    if (previous == field) return;
    // Replaced before EndEdit runs, so code called from there already sees the new focus.
    focused_ = field;
    if (previous) previous->EndEdit();
    if (field) field->focused_ = true;
}

Selectable* UiEventSystem::pressedBy(int pointerId) const {
    auto it = pressed_.find(pointerId);
    return it == pressed_.end() ? nullptr : it->second.get();
}

void UiEventSystem::OnInput() {
    Input* input = engine_.Get<Input>();
    if (!input) return;
    // A copy: a click may load a scene or change the UI, never the list being walked.
    const std::vector<PointerEvent> events = input->pointerEvents();
    for (const PointerEvent& event : events) {
        switch (event.type) {
            case PointerEvent::Type::Down:
                PointerDown(event.pointerId, event.position);
                break;
            case PointerEvent::Type::Move:
                PointerMove(event.pointerId, event.position);
                break;
            case PointerEvent::Type::Up:
                PointerUp(event.pointerId, event.position);
                break;
        }
    }
    // Typing precedes the dialog keys, so when "return" does both, the field's edit ends before
    // the confirm button is pressed.
    TypeIntoFocused();
    PressDialogKeys(*input);
}

void UiEventSystem::PressDialogKeys(const Input& input) {
    const bool confirm = input.GetKeyDown("return") || input.GetKeyDown("keypad enter");
    const bool cancel = input.GetKeyDown("escape");
    if (!confirm && !cancel) return;
    DialogKeys* dialog = TopmostDialog(engine_);
    if (!dialog) return;
    // Confirm wins when both keys go down in the same frame.
    Button* button = confirm ? dialog->confirmButton : dialog->cancelButton;
    if (button) button->Press();
}

void UiEventSystem::PointerDown(int pointerId, Vector2 position) {
    Selectable* target = InputTargetAt(engine_, position);
    // Stored even when null, which replaces any earlier target of this pointer.
    pressed_[pointerId] = target;
    // Pressing anywhere but the field being edited ends its edit.
    if (focused_ && target != focused_.get()) SetFocus(nullptr);
    if (auto* slider = dynamic_cast<Slider*>(target)) Drag(*slider, position);
}

void UiEventSystem::PointerMove(int pointerId, Vector2 position) {
    // The slider keeps following the pointer that pressed it, even outside its rect.
    auto* slider = dynamic_cast<Slider*>(pressedBy(pointerId));
    if (slider && slider->IsInteractableNow()) Drag(*slider, position);
}

void UiEventSystem::PointerUp(int pointerId, Vector2 position) {
    Selectable* pressed = pressedBy(pointerId);
    // Forgotten before the click is acted on, and also when the release lands elsewhere and no
    // click follows.
    pressed_.erase(pointerId);
    if (!pressed || InputTargetAt(engine_, position) != pressed) return;
    if (auto* button = dynamic_cast<Button*>(pressed)) {
        button->Press();
    } else if (auto* toggle = dynamic_cast<Toggle*>(pressed)) {
        toggle->SetIsOn(!toggle->isOn());
    } else if (auto* field = dynamic_cast<InputField*>(pressed)) {
        SetFocus(field);
    }
}

void UiEventSystem::TypeIntoFocused() {
    InputField* field = focused_.get();
    if (!field) return;
    // A field that was hidden, disabled or switched off stops taking text at once.
    if (!field->IsInteractableNow() || !field->focused()) {
        // This path calls Unfocus instead of the EndEdit that SetFocus uses.
        field->Unfocus();
        focused_.reset();
        return;
    }
    Input& input = *engine_.Get<Input>();
    if (!input.textThisFrame().empty()) field->Type(input.textThisFrame());
    // The focus is compared again because it may have moved during Type; "return" must not end the
    // edit of another field.
    if (input.GetKeyDown("return") && focused_.get() == field) SetFocus(nullptr);
}

}  // namespace engine

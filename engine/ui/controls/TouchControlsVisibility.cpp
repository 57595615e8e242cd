/*
 * Chooses shown or hidden from the last input kind on each Update and writes it to the FadeGroup,
 * which Awake finds or adds first.
 */
#include "engine/ui/controls/TouchControlsVisibility.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/FadeGroup.h"

namespace engine {

void TouchControlsVisibility::Awake() {
    group_ = GetComponent<FadeGroup>();
    if (!group_) group_ = gameObject().AddComponent<FadeGroup>();
    Update();
}

void TouchControlsVisibility::Update() {
    const Input* input = engine().Get<Input>();
    const InputKind kind = input ? input->lastInputKind() : InputKind::None;
    // Hidden only for these two kinds, so None, and with it a missing Input, shows the controls.
    shown_ = kind != InputKind::Keyboard && kind != InputKind::Gamepad;
    Apply();
}

void TouchControlsVisibility::Apply() {
    FadeGroup* group = group_.get();
    if (!group) return;
    group->alpha = shown_ ? 1.0f : 0.0f;
    group->interactable = shown_;
    group->blocksRaycasts = shown_;
}

}  // namespace engine

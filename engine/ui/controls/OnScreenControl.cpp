/*
 * Follows one pointer from press to release and reports the subclass's wish. ReadDriving replays
 * the frame's pointer events into OnPress, OnDrag and Release, then runs Step before Wish so the
 * answer already reflects this frame.
 */
#include "engine/ui/controls/OnScreenControl.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/HitTest.h"

namespace engine {

DrivingInput OnScreenControl::ReadDriving(const Input& input) {
    if (!IsInteractableNow()) {
        // Step and Wish still run after this, so a steering wheel let go here goes on turning
        // back.
        Release();
    } else {
        for (const PointerEvent& event : input.pointerEvents()) {
            if (event.type == PointerEvent::Type::Down) {
                // The first pointer to land holds the control; another finger going down on it is
                // ignored until the release.
                if (!pressed_ && InputTargetAt(engine(), event.position) == this) {
                    pressed_ = true;
                    pointerId_ = event.pointerId;
                    OnPress(event.position);
                }
            } else if (pressed_ && event.pointerId == pointerId_) {
                if (event.type == PointerEvent::Type::Move) {
                    OnDrag(event.position);
                } else {
                    Release();
                }
            }
        }
        // A pointer whose release never came (input cleared when the window lost focus).
        if (pressed_ && !input.IsPointerHeld(pointerId_)) Release();
    }
    Step(engine().time().unscaledDeltaTime);
    return Wish();
}

void OnScreenControl::OnEnable() {
    Register();
}

void OnScreenControl::Update() {
    // DrivingControls may have been added after this control came alive.
    if (!registeredWith_) Register();
}

void OnScreenControl::OnDisable() {
    if (registeredWith_) registeredWith_->RemoveSource(this);
    registeredWith_ = nullptr;
    Release();
}

Rect OnScreenControl::CanvasRect() const {
    const auto* rect = GetComponent<RectTransform>();
    return rect ? rect->CanvasRect() : Rect{};
}

void OnScreenControl::Register() {
    registeredWith_ = engine().Get<DrivingControls>();
    if (registeredWith_) registeredWith_->AddSource(this);
}

void OnScreenControl::Release() {
    // Several paths lead here, and this check keeps OnRelease to one call per hold.
    if (!pressed_) return;
    pressed_ = false;
    pointerId_ = -1;
    OnRelease();
}

}  // namespace engine

#pragma once

#include "engine/core/Math.h"
#include "engine/input/DrivingControls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

// An on-screen driving control: a UI element that follows the one pointer that pressed it, so
// several controls can be held by several fingers at once, and tells DrivingControls what it
// asks for. A press counts only where this control is the UI's input target, so panels above
// it and fade groups are honoured as for any other element; it never takes a pointer that
// went down elsewhere. It lets go when its pointer is released or lost (input cleared), and
// when it stops being interactable, active or enabled.
class OnScreenControl : public Selectable, public DrivingSource {
  public:
    bool pressed() const { return pressed_; }
    // The pointer holding it, or -1.
    int pointerId() const { return pressed_ ? pointerId_ : -1; }

    DrivingInput ReadDriving(const Input& input) final;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

  protected:
    virtual void OnPress(Vector2 /*position*/) {}
    virtual void OnDrag(Vector2 /*position*/) {}
    virtual void OnRelease() {}
    // Every frame after the pointer events, held or not.
    virtual void Step(float /*deltaSeconds*/) {}
    virtual DrivingInput Wish() const = 0;

    // The control's rect in canvas units (empty without a RectTransform).
    Rect CanvasRect() const;

  private:
    void Register();
    void Release();

    bool pressed_ = false;
    int pointerId_ = -1;
    DrivingControls* registeredWith_ = nullptr;
};

}  // namespace engine

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class RectTransform;

// A window onto content taller than itself, scrolled up and down by dragging inside it or by
// turning the wheel over it, never past either end of the content. The content is a child
// whose top is tied to the window's top (SetContent ties it); a ClipRect on the window keeps
// the rest out of sight. With followEnd, a window that rests at the end of its content stays
// at the end while the content grows: the newest line of a chat stays in view.
class ScrollRect : public Component {
  public:
    Ref<RectTransform> content;
    float wheelStep = 90;  // canvas units per wheel notch
    bool followEnd = false;

    // Ties the content's top to the window's top, spanning its width.
    void SetContent(RectTransform* rect);

    // How far the content is scrolled up from its top, 0 .. maxScroll.
    float scrollPosition() const { return position_; }
    float maxScroll() const;
    void SetScrollPosition(float position);
    void ScrollToEnd() { SetScrollPosition(maxScroll()); }

    void Update() override;
    void LateUpdate() override;

  private:
    // Whether a press or the wheel at this point belongs to the window (nothing drawn over it
    // takes it first).
    bool Owns(Vector2 point) const;
    void Apply();

    float position_ = 0;
    int dragPointer_ = -1;
    bool atEnd_ = true;
};

}  // namespace engine

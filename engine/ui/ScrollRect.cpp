/*
 * Keeps a content rect scrolled within its window. Drags, the wheel and LateUpdate all go through
 * SetScrollPosition, which clamps position_, notes in atEnd_ whether the end is reached and moves
 * the content. Update turns input into scrolling; LateUpdate arranges the content and clamps
 * again, since its height may have changed.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VerticalLayout.h"

namespace engine {

void ScrollRect::SetContent(RectTransform* rect) {
    content = rect;
    if (!rect) return;
    rect->SetAnchors({0, 1}, {1, 1});
    rect->pivot = {0.5f, 1};
    rect->sizeDelta.x = 0;
    rect->SetAnchoredPosition({0, 0});
}

float ScrollRect::maxScroll() const {
    const auto* window = GetComponent<RectTransform>();
    if (!window || !content) return 0;
    // Content 1000 high in a window 300 high gives 700; content shorter than the window gives 0
    // and cannot scroll.
    return std::max(0.0f, content->sizeDelta.y - window->CanvasRect().height);
}

void ScrollRect::SetScrollPosition(float position) {
    position_ = std::clamp(position, 0.0f, maxScroll());
    atEnd_ = position_ >= maxScroll() - 0.5f;
    Apply();
}

void ScrollRect::Apply() {
    if (content) content->SetAnchoredPosition({0, position_});
}

bool ScrollRect::Owns(Vector2 point) const {
    const auto* window = GetComponent<RectTransform>();
    if (!window || !window->CanvasRect().Contains(point)) return false;
    // A hit on a descendant, such as a button in the content, counts as the window's own.
    for (GameObject* hit = RaycastUi(engine(), point); hit; hit = hit->parentObject()) {
        if (hit == &gameObject()) return true;
    }
    return false;
}

void ScrollRect::Update() {
    const Input* input = engine().Get<Input>();
    if (!input) return;
    if (dragPointer_ < 0) {
        for (const PointerEvent& event : input->pointerEvents()) {
            if (event.type == PointerEvent::Type::Down && Owns(event.position)) {
                dragPointer_ = event.pointerId;
                break;
            }
        }
    } else if (input->IsPointerHeld(dragPointer_) || input->PointerWentUp(dragPointer_)) {
        // Dragging up pulls the lower content into view.
        SetScrollPosition(position_ + input->PointerDelta(dragPointer_).y);
    }
    // Tested after the move above, so the motion of the release frame still scrolls.
    if (dragPointer_ >= 0 && !input->IsPointerHeld(dragPointer_)) dragPointer_ = -1;
    // Turned away from the player, the wheel scrolls towards the top.
    if (input->wheelDelta() != 0 && Owns(input->pointerPosition())) {
        SetScrollPosition(position_ - input->wheelDelta() * wheelStep);
    }
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    // Read before SetScrollPosition overwrites atEnd_: when content grows from 500 to 540 in a
    // window of 300, the position follows from 200 to 240.
    const bool stayAtEnd = followEnd && atEnd_;
    if (auto* layout = content->GetComponent<VerticalLayout>()) layout->Arrange();
    SetScrollPosition(stayAtEnd ? maxScroll() : position_);
}

}  // namespace engine

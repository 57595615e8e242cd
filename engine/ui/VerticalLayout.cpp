#include "engine/ui/VerticalLayout.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void VerticalLayout::Arrange() {
    float y = padding;
    bool first = true;
    for (Transform* child : transform().children()) {
        GameObject& row = child->gameObject();
        // A row on its way out (destroyed this frame) no longer takes room.
        if (!row.activeSelf() || row.destroyRequested()) continue;
        auto* rect = row.GetComponent<RectTransform>();
        if (!rect) continue;
        if (!first) y += spacing;
        first = false;
        const float height = rect->sizeDelta.y;
        rect->SetAnchors({0, 1}, {1, 1});
        rect->pivot = {0.5f, 1};
        rect->sizeDelta = {-2 * padding, height};
        rect->SetAnchoredPosition({0, -y});
        y += height;
    }
    y += padding;
    if (!fitHeight) return;
    // The object's height is its size delta while its top and bottom share an anchor, as a
    // scroll window's content does.
    if (auto* own = GetComponent<RectTransform>()) own->sizeDelta.y = y;
}

}  // namespace engine

#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

// Maps a point of an element's layout space (where its rect is laid out unscaled) to canvas
// space: per axis, canvas = layout * scale + offset.
struct AxisMap {
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};

    Vector2 Apply(Vector2 p) const { return p * scale + offset; }
};

struct Layout {
    Rect rect;         // unscaled, in the layout space of the element's parent
    AxisMap toCanvas;  // from the element's own layout space (its children's rects) to canvas
};

// The whole window in canvas units.
Rect ScreenRect(const GameObject& object) {
    const Vector2 size = CanvasScreen::Of(object.engine()).size;
    return {0, 0, size.x, size.y};
}

// The nearest ancestor with a RectTransform, stopping at a Canvas.
const RectTransform* UiParent(const GameObject& object) {
    if (object.GetComponent<Canvas>()) return nullptr;
    for (GameObject* p = object.parentObject(); p; p = p->parentObject()) {
        if (auto* rect = p->GetComponent<RectTransform>()) return rect;
        if (p->GetComponent<Canvas>()) return nullptr;
    }
    return nullptr;
}

Layout Compute(const RectTransform& element) {
    const GameObject& object = element.gameObject();
    Layout layout;
    if (object.GetComponent<Canvas>()) {
        layout.rect = ScreenRect(object);
        return layout;
    }
    Rect parentRect;
    AxisMap parentToCanvas;
    if (const RectTransform* parent = UiParent(object)) {
        const Layout parentLayout = Compute(*parent);
        parentRect = parentLayout.rect;
        parentToCanvas = parentLayout.toCanvas;
    } else {
        parentRect = ScreenRect(object);
    }

    const Vector2 parentMin = parentRect.min();
    const Vector2 parentSize{parentRect.width, parentRect.height};
    const Vector2 cornerMin = parentMin + element.anchorMin * parentSize;
    const Vector2 cornerMax = parentMin + element.anchorMax * parentSize;
    const Vector2 size = (cornerMax - cornerMin) + element.sizeDelta;
    const Vector2 reference = cornerMin + (cornerMax - cornerMin) * element.pivot;
    const Vector3& local = object.transform().localPosition();
    const Vector2 pivotPoint = reference + Vector2(local.x, local.y);
    layout.rect = {pivotPoint.x - element.pivot.x * size.x, pivotPoint.y - element.pivot.y * size.y,
                   size.x, size.y};

    // The element's scale works around its pivot, for itself and everything below it.
    const Vector3& scale = object.transform().localScale();
    AxisMap own;
    own.scale = {scale.x, scale.y};
    own.offset = pivotPoint - pivotPoint * own.scale;
    layout.toCanvas.scale = parentToCanvas.scale * own.scale;
    layout.toCanvas.offset = parentToCanvas.Apply(own.offset);
    return layout;
}

}  // namespace

bool Rect::Contains(Vector2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

Rect RectTransform::CanvasRect() const {
    const Layout layout = Compute(*this);
    if (gameObject().GetComponent<Canvas>()) return layout.rect;
    const Vector2 a = layout.toCanvas.Apply(layout.rect.min());
    const Vector2 b = layout.toCanvas.Apply(layout.rect.max());
    // A negative scale mirrors the rect; keep x, y the bottom-left corner.
    const Vector2 lo = glm::min(a, b);
    const Vector2 hi = glm::max(a, b);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3& p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    const Vector3& p = transform().localPosition();
    transform().SetLocalPosition({position.x, position.y, p.z});
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
}

void RectTransform::Stretch() {
    SetAnchors({0, 0}, {1, 1});
    sizeDelta = {0, 0};
    SetAnchoredPosition({0, 0});
}

}  // namespace engine

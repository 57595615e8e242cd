#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// An axis-aligned rectangle in canvas units; x, y is the bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    // Half-open: the left and bottom edges belong to the rect, the right and top do not, so an
    // empty rect contains nothing and neighbours never share a point.
    bool Contains(Vector2 point) const;
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    bool operator==(const Rect&) const = default;
};

// Layout of a UI element relative to its parent's rect.
//   anchorMin / anchorMax: where in the parent's rect (0..1 on each axis) the element's corners
//     are tied; equal anchors tie it to a point, differing anchors stretch it with the parent.
//   sizeDelta: the size added to the span between the anchors (the size itself for point
//     anchors).
//   pivot: the point of the element (0..1) that the offset moves and that scale works around.
//   offset: the pivot's distance from the anchors' reference point is the object's
//     transform().localPosition() x and y, so sliding a panel is setting its local position.
// The object's local scale x, y scales the element and its children around the pivot.
class RectTransform : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};

    // The rect in canvas space through the parents' RectTransforms up to the Canvas (a Canvas's
    // own rect is the whole window, 0, 0 to CanvasScreen's size, 1920×1080 at 16:9; so is the
    // parent rect of an element with no UI parent).
    Rect CanvasRect() const;

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    void SetAnchors(Vector2 min, Vector2 max);
    // Fills the parent: anchors 0..1, size delta 0, offset 0.
    void Stretch();
};

}  // namespace engine

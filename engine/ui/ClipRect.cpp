/*
 * Overlaps two rects by pairing the larger of their lower edges with the smaller of their upper
 * ones.
 */
#include "engine/ui/ClipRect.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace engine {

Rect Intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that merely touch count as apart too.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine

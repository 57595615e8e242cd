#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine {

CanvasFit FitCanvas(int windowWidth, int windowHeight) {
    CanvasFit fit;
    if (windowWidth <= 0 || windowHeight <= 0) return fit;
    const float width = static_cast<float>(windowWidth);
    const float height = static_cast<float>(windowHeight);
    fit.scale = std::min(width / Canvas::kReferenceWidth, height / Canvas::kReferenceHeight);
    fit.offset = {(width - Canvas::kReferenceWidth * fit.scale) * 0.5f,
                  (height - Canvas::kReferenceHeight * fit.scale) * 0.5f};
    return fit;
}

Vector2 WindowToCanvas(Vector2 windowPixel, int windowWidth, int windowHeight) {
    const CanvasFit fit = FitCanvas(windowWidth, windowHeight);
    const float x = (windowPixel.x - fit.offset.x) / fit.scale;
    const float yDown = (windowPixel.y - fit.offset.y) / fit.scale;
    return {x, Canvas::kReferenceHeight - yDown};
}

}  // namespace engine

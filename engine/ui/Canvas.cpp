/*
 * Converts between window pixels and canvas units through one uniform scale. FitCanvas derives the
 * scale and canvas size from the window; both point conversions recompute that fit and flip y,
 * since the two spaces measure height from opposite edges.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

float CanvasFit::touchScale() const {
    return std::max(1.0f, std::min(size.x, size.y) / Canvas::kReferenceHeight);
}

CanvasFit FitCanvas(int windowWidth, int windowHeight) {
    CanvasFit fit;
    // A window without area keeps scale 1, so WindowToCanvas has no zero to divide by.
    if (windowWidth <= 0 || windowHeight <= 0) return fit;
    const float width = static_cast<float>(windowWidth);
    const float height = static_cast<float>(windowHeight);
    const float byWidth = width / Canvas::kReferenceWidth;
    const float byHeight = height / Canvas::kReferenceHeight;
    // The fitting axis keeps its reference length exactly; the other reaches to the window's.
    if (byWidth <= byHeight) {
        fit.scale = byWidth;
        // A 1280×960 window gives scale 2/3 and size 1920×1440; max keeps rounding from leaving
        // the height just under 1080.
        fit.size = {Canvas::kReferenceWidth, std::max(Canvas::kReferenceHeight, height / byWidth)};
    } else {
        fit.scale = byHeight;
        fit.size = {std::max(Canvas::kReferenceWidth, width / byHeight), Canvas::kReferenceHeight};
    }
    return fit;
}

Vector2 WindowToCanvas(Vector2 windowPixel, int windowWidth, int windowHeight) {
    const CanvasFit fit = FitCanvas(windowWidth, windowHeight);
    return {windowPixel.x / fit.scale, fit.size.y - windowPixel.y / fit.scale};
}

Vector2 CanvasToWindow(Vector2 canvasPoint, int windowWidth, int windowHeight) {
    const CanvasFit fit = FitCanvas(windowWidth, windowHeight);
    return {canvasPoint.x * fit.scale, (fit.size.y - canvasPoint.y) * fit.scale};
}

const CanvasFit& CanvasScreen::Of(const Engine& engine) {
    // Static, because callers get a reference that must outlive this call.
    static const CanvasFit reference;
    const auto* screen = engine.Get<CanvasScreen>();
    return screen ? screen->fit() : reference;
}

}  // namespace engine

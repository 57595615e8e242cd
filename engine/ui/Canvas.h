#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Root of a UI tree. Canvas space: origin bottom-left, x right, y up, 1920×1080 units, scaled to
// fit the window. Canvases with a higher sortOrder are drawn and hit on top.
class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1920;
    static constexpr float kReferenceHeight = 1080;

    int sortOrder = 0;
};

// How the reference canvas sits in a window of some pixel size: scaled uniformly to fit and
// centred, leaving bars on the longer side.
struct CanvasFit {
    float scale = 1;       // window pixels per canvas unit
    Vector2 offset{0, 0};  // window pixel (top-left origin) of the canvas's top-left corner
};
CanvasFit FitCanvas(int windowWidth, int windowHeight);
// A window pixel (origin top-left, y down) to canvas units (origin bottom-left, y up).
Vector2 WindowToCanvas(Vector2 windowPixel, int windowWidth, int windowHeight);

}  // namespace engine

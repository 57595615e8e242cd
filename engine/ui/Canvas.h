#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Root of a UI tree. Canvas space: origin bottom-left, x right, y up, in units of the 1920×1080
// reference layout. A canvas covers the whole window: the reference fits inside it and the
// canvas reaches further along the window's longer side (see FitCanvas), so elements anchored to
// its edges and corners sit at the window's. Canvases with a higher sortOrder are drawn and hit
// on top.
class Canvas : public Component {
  public:
    static constexpr float kReferenceWidth = 1920;
    static constexpr float kReferenceHeight = 1080;

    int sortOrder = 0;
};

// How the canvas fills a window of some pixel size: scaled uniformly so the reference just fits,
// with the canvas then as large in units as the window's shape asks (2520×1080 at 21:9,
// 1920×1440 at 4:3). No bars: canvas unit 0, 0 is the window's bottom-left pixel corner.
struct CanvasFit {
    float scale = 1;  // window pixels per canvas unit
    Vector2 size{Canvas::kReferenceWidth, Canvas::kReferenceHeight};  // the canvas in units

    // How much larger than its drawn rect a touch target is taken, so that it keeps the share
    // of the screen's shorter side it has at the reference shape (1 at 16:9 and wider; 4/3 at
    // 4:3; 16/9 in portrait).
    float touchScale() const;
};
CanvasFit FitCanvas(int windowWidth, int windowHeight);
// A window pixel (origin top-left, y down) to canvas units (origin bottom-left, y up).
Vector2 WindowToCanvas(Vector2 windowPixel, int windowWidth, int windowHeight);
// The reverse: canvas units to a window pixel (origin top-left, y down).
Vector2 CanvasToWindow(Vector2 canvasPoint, int windowWidth, int windowHeight);

// The window the canvases are shown in, a service the renderer keeps up to date
// (engine.Provide / engine.Get). Without it, as headless, every canvas is the reference size.
class CanvasScreen {
  public:
    void SetWindowSize(int width, int height) { fit_ = FitCanvas(width, height); }
    const CanvasFit& fit() const { return fit_; }

    // The fit of the engine's screen, or the reference one when there is none.
    static const CanvasFit& Of(const Engine& engine);

  private:
    CanvasFit fit_;
};

}  // namespace engine

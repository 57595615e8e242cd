#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/TextCache.h"
#include "engine/render/UiBatch.h"

namespace engine {

class Canvas;
class Engine;
class GameObject;
class Image;
class Text;
struct Rect;

// Draws the retained UI: every active Canvas of the active scene and of the kept objects, by
// sortOrder (ties in scene order), each tree depth first in child order, so later siblings draw
// on top. Images are rounded panels of their colour (or their sprite), Texts are rendered
// strings; both are faded by the fade groups above them and cut by the clip rects above them.
class UiRenderer {
  public:
    // Corner radius of plain panels, canvas units.
    static constexpr float kPanelCornerRadius = 18;

    static std::unique_ptr<UiRenderer> Create(GlApi api, std::string& error);

    // Gathers this frame's UI for a canvas of canvasSize units at pixelsPerUnit framebuffer
    // pixels per canvas unit; Draw then draws it into the current viewport, which shows the
    // whole canvas.
    void Prepare(Engine& engine, Vector2 canvasSize, float pixelsPerUnit);
    void Draw();
    // After Prepare: an opaque plain panel covers the whole canvas, so nothing drawn before
    // the UI can show (a boot or loading screen over no world).
    bool coversCanvas() const { return coversCanvas_; }

    SpriteRegistry& sprites() { return sprites_; }
    TextCache& text() { return text_; }
    const UiBatch& batch() const { return *batch_; }

  private:
    struct CanvasEntry {
        const Canvas* canvas;
        size_t order;  // discovery order, to keep ties stable
    };

    UiRenderer() = default;
    void CollectCanvases(const GameObject& object);
    // alpha: the fade groups above the object; scale: the UI scale its parents apply; clip:
    // what the clip rects above it leave of the canvas (nullptr: all of it).
    void DrawTree(const GameObject& object, float alpha, Vector2 scale, const Rect* clip);
    void AddImage(const Image& image, const Rect& rect, float alpha, Vector2 scale,
                  const Rect* clip);
    void AddText(const Text& text, const Rect& rect, float alpha, Vector2 scale, const Rect* clip);
    void Add(UiQuad& quad, const Rect* clip);

    std::unique_ptr<UiBatch> batch_;
    SpriteRegistry sprites_;
    TextCache text_;
    float pixelsPerUnit_ = 1;
    Vector2 canvasSize_{0, 0};
    bool coversCanvas_ = false;
    std::vector<CanvasEntry> canvases_;
    std::set<std::string, std::less<>> missingSprites_;  // reported once each
};

}  // namespace engine

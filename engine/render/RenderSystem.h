#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/SkyGradient.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/Window.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Pixels read back from a drawn frame: 8-bit RGBA, rows top first.
struct FrameCapture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The pixel at x from the left and y from the top; {0, 0, 0, 0} outside.
    Color At(int x, int y) const;
};

// Draws each frame over the whole window, whatever its shape: the world as Camera::main sees it
// (a plain sky gradient when there is no camera), then the UI, whose canvas it fits to the
// window (CanvasScreen, provided to the engine while this system exists). The window must stay
// open as long as this system exists.
class RenderSystem : public EngineSystem {
  public:
    static constexpr Color kSkyTop{0.07f, 0.10f, 0.18f, 1};
    static constexpr Color kSkyBottom{0.20f, 0.23f, 0.32f, 1};

    // When the renderer cannot be set up (a shader the driver refuses), ready() is false, the
    // reason is logged and in error(), and frames show only the sky. Without the world
    // renderer (world() nullptr, logged) the UI still draws over the plain sky. The sky is built
    // the first time a frame shows it; if the driver refuses it, that is logged once and the
    // window's plain clear colour shows instead.
    RenderSystem(Engine& engine, Window& window);
    ~RenderSystem() override;

    // Draws the frame (unless the window is minimised or drawing is off) and presents it.
    void OnRender() override;
    // Off, frames go by undrawn (a test fast-forwarding to the moment it looks at); captures
    // and screenshots still draw the state they show.
    bool drawEveryFrame = true;
    // Draws the current state into the back buffer without presenting it.
    void DrawFrame();
    // Draws the current state and reads it back before anything is presented.
    bool CaptureFrame(FrameCapture& capture, std::string& error);
    // The current state as a PNG file the size of the window's framebuffer.
    bool SaveScreenshot(const std::string& pngFile, std::string& error);

    bool ready() const { return ui_ != nullptr; }
    const std::string& error() const { return error_; }
    Window& window() { return window_; }
    UiRenderer* ui() { return ui_.get(); }
    WorldRenderer* world() { return world_.get(); }
    // nullptr when not ready.
    SpriteRegistry* sprites() { return ui_ ? &ui_->sprites() : nullptr; }

    // Fits the canvas to the window's size now. Drawing does it too; a window loop calls it
    // after the window's events, so a resized window's pointer input meets the layout it sees.
    void FollowWindowSize();

    // Told after the window's clear and after the UI (see PassProbe; the world renderer has
    // its own); empty by default.
    PassProbe passProbe;

  private:
    void DrawSky();

    Engine& engine_;
    Window& window_;
    CanvasScreen screen_;
    std::unique_ptr<SkyGradient> sky_;
    bool skyFailed_ = false;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<WorldRenderer> world_;
    std::string error_;
};

}  // namespace engine

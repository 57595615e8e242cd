#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/render/FramesInFlight.h"
#include "engine/render/GameDevices.h"
#include "engine/render/Gl.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
    int width = 1280, height = 720;
    // Draws into memory through SDL's offscreen video driver (Mesa's software renderer over
    // EGL): no display needed, for tests, the automation harness and screenshots.
    bool offscreen = false;
    std::string title = "Rustwing";
    // Skips the OpenGL 3.3 core context and asks for the GLES 3.0 fallback at once, to try
    // that path on a machine that has both.
    bool forceGles = false;
};

// The game's window and its OpenGL context: resizable, high-DPI aware, F11 toggles fullscreen.
// The context is OpenGL 3.3 core, or GLES 3.0 where core 3.3 is refused; it stays current on
// the thread that opened the window. Only one window is open at a time.
class Window {
  public:
    // nullptr with a one-line reason in error when there is no display (and offscreen is not
    // set) or no usable context.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands this frame's window events to input: mouse and touch as pointer events in canvas
    // units, keys by lower-case SDL name, typed text. False once the window has been closed.
    bool PumpEvents(Input& input);
    // Shows the drawn frame. Paced by vsync, or held to 60 frames a second where vsync is
    // refused (and while minimised, when nothing is shown); offscreen frames are not paced.
    // At most two frames are left unfinished in the driver: the third waits for the first.
    void Present();
    const FramesInFlight& framesInFlight() const { return *framesInFlight_; }

    // Size of the framebuffer in pixels (larger than size() on high-DPI screens).
    Vector2 drawableSize() const;
    // Size in window coordinates, the units of mouse positions.
    Vector2 size() const;
    // Minimised or hidden: nothing would be seen, so the app can skip drawing.
    bool minimized() const { return minimized_; }
    bool fullscreen() const;
    void SetFullscreen(bool fullscreen);
    bool offscreen() const { return offscreen_; }
    bool vsync() const { return vsync_; }
    GlApi api() const { return api_; }
    SDL_Window* sdlWindow() const { return window_; }

  private:
    Window() = default;
    void HandleEvent(const SDL_Event& event, Input& input);
    void QueuePointer(Input& input, PointerEvent::Type type, Vector2 windowPosition, int pointerId);
    int PointerForFinger(int64_t fingerId, bool allocate);
    void ReleaseFinger(int64_t fingerId);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    GlApi api_ = GlApi::Core33;
    bool offscreen_ = false;
    bool vsync_ = false;
    bool minimized_ = false;
    bool closed_ = false;
    bool mouseHeld_ = false;
    uint64_t lastPresent_ = 0;
    std::string keyName_;                           // reused for lower-casing key names
    std::vector<std::pair<int64_t, int>> fingers_;  // SDL finger → pointer id (1, 2, ...)
    std::unique_ptr<GameDevices> devices_;
    std::unique_ptr<FramesInFlight> framesInFlight_;
};

}  // namespace engine

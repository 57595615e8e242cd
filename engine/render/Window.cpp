/*
 * Opens an SDL window with a current OpenGL or GLES context, feeds its events to Input and paces
 * the frames. Open starts SDL's video, tries the context requests in turn and settles vsync. The
 * caller then runs PumpEvents and Present each frame: PumpEvents drains SDL's queue through
 * HandleEvent and notes whether the window can be seen, and Present uses that note to swap or just
 * wait. Mouse and touch both end in QueuePointer, which converts window coordinates to canvas
 * units. The destructor takes everything down and lets Open succeed again.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/ui/Canvas.h"

namespace engine {

namespace {

// Set at the end of a successful Open and cleared by the destructor; while it is set, Open
// refuses.
bool windowOpen = false;

// How the context is asked for, best first.
struct ContextRequest {
    GlApi api;
    int profile;
    int major, minor;
};
// Open walks this in order and keeps the first request that works, so the preferred API has to
// stand first.
constexpr ContextRequest kContextRequests[] = {
    {GlApi::Core33, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
    {GlApi::Gles30, SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
};

// Has to run before SDL_CreateWindow: SDL picks the window's pixel format from these attributes.
void SetContextAttributes(const ContextRequest& request) {
    // Without the reset, the forward-compatible flag of a failed core attempt would carry over
    // into the GLES one.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, request.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor);
    if (request.api == GlApi::Core33) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The context really is what was asked for (a driver may hand out an older one).
bool ContextMatches(const ContextRequest& request) {
    // Needs the context to be current, since epoxy asks the driver. Versions come as major * 10 +
    // minor: 3.3 is 33, and a 4.6 context (46) passes too.
    const bool desktop = epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    if (request.api == GlApi::Core33) return desktop && version >= 33;
    return !desktop && version >= 30;
}

// True when SDL_VIDEODRIVER names this driver: the user asked for it.
bool DriverRequested(std::string_view driver) {
    // The variable may hold a comma-separated list, hence the search inside it: "x11,offscreen"
    // counts as asking for "offscreen".
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    return requested && std::string_view(requested).find(driver) != std::string_view::npos;
}

bool IsHeadlessDriver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy";
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    error.clear();
    if (windowOpen) {
        error = "a window is already open";
        return nullptr;
    }
    if (options.width <= 0 || options.height <= 0) {
        error = "window size " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " is not positive";
        return nullptr;
    }
    if (options.offscreen) {
        // Override priority beats the SDL_VIDEODRIVER environment variable; an ordinary hint would
        // lose to it.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else {
        // Drops the override an earlier offscreen window may have left, so that the environment
        // variable counts again.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display available: ") + SDL_GetError();
        return nullptr;
    }
    const char* driverName = SDL_GetCurrentVideoDriver();
    const std::string_view driver = driverName ? driverName : "";
    // SDL falls back to drawing into memory when it finds no display; a game nobody can see is
    // not what was asked for.
    if (!options.offscreen && IsHeadlessDriver(driver) && !DriverRequested(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display available (open the window offscreen to draw without one)";
        return nullptr;
    }

    std::unique_ptr<Window> window(new Window());
    // Taken from the driver in use, not from the option: a user who picks "dummy" through the
    // environment also gets unpaced frames.
    window->offscreen_ = IsHeadlessDriver(driver);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    std::string lastError;
    for (const ContextRequest& request : kContextRequests) {
        if (options.forceGles && request.api != GlApi::Gles30) continue;
        SetContextAttributes(request);
        // Each attempt makes its own window, because the pixel format is fixed when the window is
        // created.
        SDL_Window* sdlWindow =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
        if (!sdlWindow) {
            lastError = SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
        // The order matters: ContextMatches queries the driver, which needs the context made
        // current first.
        if (context && SDL_GL_MakeCurrent(sdlWindow, context) == 0 && ContextMatches(request)) {
            window->window_ = sdlWindow;
            window->context_ = context;
            window->api_ = request.api;
            break;
        }
        lastError = context ? "the driver gave an older OpenGL version" : SDL_GetError();
        // The context goes before the window it was made for.
        if (context) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(sdlWindow);
    }
    if (!window->window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no OpenGL 3.3 or GLES 3.0 context: " + lastError;
        return nullptr;
    }
    windowOpen = true;

    // Adaptive vsync where offered, else plain vsync; drivers may accept and still not sync.
    const bool accepted = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    // Read back instead of trusting the accepted call. When this is false, Present times the
    // frames itself.
    window->vsync_ = accepted && SDL_GL_GetSwapInterval() != 0;
    // Gives the first Present a real starting point to measure its frame from.
    window->lastPresent_ = SDL_GetPerformanceCounter();
    window->devices_ = std::make_unique<GameDevices>();
    window->framesInFlight_ = std::make_unique<FramesInFlight>(2);
    return window;
}

Window::~Window() {
    // Reset by hand: members are destroyed after this body, when the context and SDL's video would
    // already be gone.
    devices_.reset();
    framesInFlight_.reset();  // its fences go before their context
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    windowOpen = false;
}

// closed_ is never set back, so once a close was seen every later call returns false as well. The
// window flags are read after the queue is empty and so reflect the latest state.
bool Window::PumpEvents(Input& input) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event, input);
    const Uint32 flags = SDL_GetWindowFlags(window_);
    minimized_ = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    return !closed_;
}

void Window::HandleEvent(const SDL_Event& event, Input& input) {
    // The devices see each event first; what they report as handled goes no further.
    if (devices_ && devices_->Handle(event, input)) return;
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Releases that happen elsewhere never reach us: nothing stays held.
                input.Clear();
                // Until the next press, motion is no longer taken for a drag.
                mouseHeld_ = false;
                // Fingers still on the screen lose their ids: their later motion and lift find
                // none and are dropped until they touch down anew.
                fingers_.clear();
            }
            break;

        // The mouse's left button is pointer 0; events SDL made up from touches are skipped,
        // the touches come on their own.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
                break;
            }
            mouseHeld_ = event.type == SDL_MOUSEBUTTONDOWN;
            QueuePointer(input, mouseHeld_ ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                         {static_cast<float>(event.button.x), static_cast<float>(event.button.y)},
                         0);
            break;
        case SDL_MOUSEMOTION:
            // Only drags: a touch screen has no hover, and both are the same pointer.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseHeld_) break;
            QueuePointer(input, PointerEvent::Type::Move,
                         {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)},
                         0);
            break;

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The mirror case of the mouse: touches SDL made up from the mouse are skipped, as the
            // mouse events come on their own.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Only a touch-down may take a new id. Motion or a lift from an unknown finger yields
            // -1 and is ignored.
            const int pointerId =
                PointerForFinger(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (pointerId < 0) break;
            const Vector2 windowSize = size();
            // SDL gives finger positions as fractions of the window: 0.5 across a window 1280 wide
            // is 640.
            const Vector2 position{event.tfinger.x * windowSize.x, event.tfinger.y * windowSize.y};
            PointerEvent::Type type = PointerEvent::Type::Move;
            if (event.type == SDL_FINGERDOWN) type = PointerEvent::Type::Down;
            if (event.type == SDL_FINGERUP) type = PointerEvent::Type::Up;
            QueuePointer(input, type, position, pointerId);
            // After queueing, so the Up event still carries the finger's id; from here the id is
            // free for another finger.
            if (event.type == SDL_FINGERUP) ReleaseFinger(event.tfinger.fingerId);
            break;
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const SDL_Keycode key = event.key.keysym.sym;
            // Held backspace repeats, like typing does.
            if (down && key == SDLK_BACKSPACE) input.QueueText("\b");
            // Has to come after the backspace line, which wants repeats, and before F11, which
            // would otherwise flip back and forth while held.
            if (event.key.repeat) break;
            if (down && key == SDLK_F11) SetFullscreen(!fullscreen());
            const char* name = SDL_GetKeyName(key);
            if (!name || !*name) break;
            keyName_.assign(name);
            // Taken as unsigned char because tolower is undefined for negative values. "Left
            // Shift" becomes "left shift".
            std::transform(keyName_.begin(), keyName_.end(), keyName_.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            input.SetKey(keyName_, down);
            break;
        }
        case SDL_TEXTINPUT:
            input.QueueText(event.text.text);
            break;
        default:
            break;
    }
}

void Window::QueuePointer(Input& input, PointerEvent::Type type, Vector2 windowPosition,
                          int pointerId) {
    const Vector2 windowSize = size();
    PointerEvent pointer;
    pointer.type = type;
    pointer.position = WindowToCanvas(windowPosition, static_cast<int>(windowSize.x),
                                      static_cast<int>(windowSize.y));
    pointer.pointerId = pointerId;
    input.QueuePointer(pointer);
}

// A known finger keeps its id for as long as it is down. Ids are reused: with 1 and 3 taken, the
// next finger gets 2.
int Window::PointerForFinger(int64_t fingerId, bool allocate) {
    for (const auto& [finger, pointer] : fingers_) {
        if (finger == fingerId) return pointer;
    }
    if (!allocate) return -1;
    // The lowest free id from 1: the mouse is 0.
    int pointerId = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const auto& entry) { return entry.second == pointerId; })) {
        ++pointerId;
    }
    fingers_.emplace_back(fingerId, pointerId);
    return pointerId;
}

void Window::ReleaseFinger(int64_t fingerId) {
    std::erase_if(fingers_, [&](const auto& entry) { return entry.first == fingerId; });
}

void Window::Present() {
    if (!minimized_) {
        SDL_GL_SwapWindow(window_);
        // Counted only when a swap happened; a minimised frame queues nothing.
        framesInFlight_->FrameQueued();
    }
    const bool paced = minimized_ || (!vsync_ && !offscreen_);
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    if (paced) {
        const uint64_t frameTicks = frequency / 60;
        const uint64_t elapsed = SDL_GetPerformanceCounter() - lastPresent_;
        // Also keeps the unsigned subtraction below from wrapping. With a counter of 1,000,000,000
        // ticks a second a frame is 16,666,666 ticks; after 10 ms, 6,666,666 are left, which gives
        // a delay of 6 ms.
        if (elapsed < frameTicks) {
            SDL_Delay(static_cast<Uint32>((frameTicks - elapsed) * 1000 / frequency));
        }
    }
    // Taken after the wait, so a slow frame is not made up for by hurrying the next ones.
    lastPresent_ = SDL_GetPerformanceCounter();
}

Vector2 Window::drawableSize() const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

Vector2 Window::size() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

bool Window::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the mode SetFullscreen uses is
    // recognised too.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::SetFullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace engine

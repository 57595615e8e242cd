/*
 * Pushes made-up SDL events through a window into the input, tries which window options open and
 * which are refused, and checks how a square window shows the canvas. An event test fills SDL's
 * queue, calls Pump, which has the window translate the events and the input start a frame, and
 * then reads that frame's state. The opening tests use no fixture window: a second window is
 * refused while one is alive, so each must be gone before the next opens. The shape test compares
 * captured pixels with positions worked out by hand.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

// An offscreen window and the input it feeds; events are pushed into SDL's queue as the
// platform would.
class WindowEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        window = Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        // Opening a window can queue events of its own, such as a gain of focus. They are dropped
        // here so that a test's first Pump sees just what the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Pumps the window's events into input and moves them into a frame.
    bool Pump() {
        const bool open = window->PumpEvents(input);
        // This has to follow PumpEvents, so that the events just delivered belong to the frame the
        // test then reads. Each Pump is one frame: a second call replaces the pointer events of
        // the first rather than adding to them.
        input.OnInput();
        return open;
    }

    // Takes window coordinates with y growing downward, as SDL reports them. The pressed state is
    // derived from the type, so the two cannot disagree.
    void PushMouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        event.button.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&event);
    }
    void PushMouseMotion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&event);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 with y downward, not in
    // pixels. The touch device is fixed, so fingers differ by their finger id alone.
    void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 7;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        SDL_PushEvent(&event);
    }
    void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.repeat = repeat ? 1 : 0;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    std::string error;
    std::unique_ptr<Window> window;
    Input input;
};

void ExpectPointer(const PointerEvent& event, PointerEvent::Type type, Vector2 position,
                   int pointerId) {
    EXPECT_EQ(event.type, type);
    EXPECT_NEAR(event.position.x, position.x, 0.01f);
    EXPECT_NEAR(event.position.y, position.y, 0.01f);
    EXPECT_EQ(event.pointerId, pointerId);
}

TEST_F(WindowEventsTest, OpensWithTheAskedSizeAndIsNotMinimised) {
    EXPECT_EQ(window->size(), Vector2(1280, 720));
    EXPECT_EQ(window->drawableSize(), Vector2(1280, 720));
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(window->minimized());
}

TEST_F(WindowEventsTest, MouseClicksBecomePointerEventsInCanvasUnits) {
    // 1280×720 shows the canvas at two thirds: window 640, 180 is canvas 960, 810 (y up).
    PushMouseButton(SDL_MOUSEBUTTONDOWN, 640, 180);
    // Window units are scaled by 1.5 and y is turned over: 320 × 1.5 = 480 and 1080 − 360 × 1.5 =
    // 540. The motion counts as a Move because the left button is down.
    PushMouseMotion(320, 360);
    PushMouseButton(SDL_MOUSEBUTTONUP, 0, 720);
    ASSERT_TRUE(Pump());
    ASSERT_EQ(input.pointerEvents().size(), 3u);
    ExpectPointer(input.pointerEvents()[0], PointerEvent::Type::Down, {960, 810}, 0);
    ExpectPointer(input.pointerEvents()[1], PointerEvent::Type::Move, {480, 540}, 0);
    ExpectPointer(input.pointerEvents()[2], PointerEvent::Type::Up, {0, 0}, 0);
}

TEST_F(WindowEventsTest, HoverAndOtherButtonsAreNotPointerEvents) {
    PushMouseMotion(100, 100);
    PushMouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_BUTTON_RIGHT);
    PushMouseButton(SDL_MOUSEBUTTONUP, 640, 360, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(input.pointerEvents().empty());
}

TEST_F(WindowEventsTest, FingersArePointersOfTheirOwnBesideTheMouse) {
    // Pointer 0 is the mouse's, so fingers count from 1 in the order they land. The fractions span
    // the 1920 × 1080 canvas with y turned over: 0.25, 0.75 becomes 480 and 0.25 × 1080 = 270.
    PushFinger(SDL_FINGERDOWN, 1001, 0.5f, 0.5f);
    PushFinger(SDL_FINGERDOWN, 1002, 0.25f, 0.75f);
    PushFinger(SDL_FINGERMOTION, 1001, 0.75f, 0.5f);
    PushFinger(SDL_FINGERUP, 1001, 0.75f, 0.5f);
    ASSERT_TRUE(Pump());
    ASSERT_EQ(input.pointerEvents().size(), 4u);
    ExpectPointer(input.pointerEvents()[0], PointerEvent::Type::Down, {960, 540}, 1);
    ExpectPointer(input.pointerEvents()[1], PointerEvent::Type::Down, {480, 270}, 2);
    ExpectPointer(input.pointerEvents()[2], PointerEvent::Type::Move, {1440, 540}, 1);
    ExpectPointer(input.pointerEvents()[3], PointerEvent::Type::Up, {1440, 540}, 1);

    // The lifted finger's id is free again; a finger never seen going down is ignored.
    PushFinger(SDL_FINGERDOWN, 1003, 0.5f, 0.5f);
    PushFinger(SDL_FINGERMOTION, 999, 0.5f, 0.5f);
    ASSERT_TRUE(Pump());
    ASSERT_EQ(input.pointerEvents().size(), 1u);
    // Finger 1002 is still down and keeps id 2, so the new finger takes the freed 1, not 3.
    EXPECT_EQ(input.pointerEvents()[0].pointerId, 1);
}

TEST_F(WindowEventsTest, KeysUseLowerCaseSdlNamesAndIgnoreRepeats) {
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushKey(SDL_KEYDOWN, SDLK_LSHIFT);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(input.GetKeyDown("escape"));
    EXPECT_TRUE(input.GetKeyDown("a"));
    EXPECT_TRUE(input.GetKey("left shift"));

    // The repeat arrives while the key is already held, so it is no new press: GetKeyDown is false
    // though GetKey stays true.
    PushKey(SDL_KEYDOWN, SDLK_a, true);
    PushKey(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(Pump());
    EXPECT_FALSE(input.GetKeyDown("a"));
    EXPECT_TRUE(input.GetKey("a"));
    EXPECT_TRUE(input.GetKeyUp("escape"));
    EXPECT_FALSE(input.GetKey("escape"));
}

TEST_F(WindowEventsTest, TypedTextAndBackspacesReachTheInput) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The ë takes two bytes in UTF-8 and must come through whole. Backspaces do not shorten the
    // text; each is appended as a character for the reader of the text to apply.
    SDL_strlcpy(text.text.text, "Zoë", sizeof(text.text.text));
    SDL_PushEvent(&text);
    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, true);  // held: repeats delete too
    ASSERT_TRUE(Pump());
    EXPECT_EQ(input.textThisFrame(), "Zoë\b\b");
}

TEST_F(WindowEventsTest, ClosingTheWindowEndsThePump) {
    ASSERT_TRUE(Pump());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(Pump());
    // The pump before used up the quit event, so this false shows that the window remembers being
    // closed.
    EXPECT_FALSE(Pump()) << "stays closed";
}

TEST_F(WindowEventsTest, LosingFocusReleasesHeldKeysAndPointers) {
    PushKey(SDL_KEYDOWN, SDLK_UP);
    PushMouseButton(SDL_MOUSEBUTTONDOWN, 640, 360);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(input.GetKey("up"));
    ASSERT_TRUE(input.pointerHeld());

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = SDL_GetWindowID(window->sdlWindow());
    // One pump handles the loss of focus and then the motion, in queue order. The held button must
    // be dropped at once for the motion to count as a hover, and dropping it reports no Up event,
    // since the list stays empty.
    SDL_PushEvent(&focus);
    PushMouseMotion(100, 100);  // the button is no longer held: no drag
    ASSERT_TRUE(Pump());
    EXPECT_FALSE(input.GetKey("up"));
    EXPECT_FALSE(input.pointerHeld());
    EXPECT_TRUE(input.pointerEvents().empty());
}

TEST_F(WindowEventsTest, OnlyOneWindowOpensAtATime) {
    WindowOptions options;
    options.offscreen = true;
    std::string secondError;
    EXPECT_EQ(Window::Open(options, secondError), nullptr);
    EXPECT_FALSE(secondError.empty());
}

TEST(WindowOpenTest, RefusesSizesThatAreNotPositive) {
    for (auto [width, height] : {std::pair{0, 720}, std::pair{1280, -1}}) {
        WindowOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        std::string error;
        EXPECT_EQ(Window::Open(options, error), nullptr);
        EXPECT_NE(error.find("not positive"), std::string::npos) << error;
    }
}

// Restores an environment variable when it goes.
class ScopedEnv {
  public:
    // The value is copied before unsetenv, because the pointer from getenv may not be valid
    // afterwards. The name is kept as a bare pointer and must outlive the object, as a literal
    // does.
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
        unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(WindowOpenTest, WithoutADisplayAnOnScreenWindowFailsWithOneLine) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        GTEST_SKIP() << "a display is present";
    }
    // A video driver named in the environment could let the window open without a display, so the
    // variable is cleared until the test ends.
    ScopedEnv driver("SDL_VIDEODRIVER");
    std::string error;
    const auto window = Window::Open(WindowOptions{}, error);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    // The offscreen window still opens afterwards.
    WindowOptions offscreen;
    offscreen.offscreen = true;
    // The returned window is a temporary and closes at the end of this statement. That it opens
    // shows the failed attempt did not take the place of the one window allowed.
    EXPECT_NE(Window::Open(offscreen, error), nullptr) << error;
}

TEST(WindowOpenTest, BothContextKindsOpenOffscreen) {
    for (bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "core 3.3");
        WindowOptions options;
        options.offscreen = true;
        options.forceGles = gles;
        std::string error;
        // Declared inside the loop so that it closes after each pass; otherwise the second Open
        // would be refused.
        const auto window = Window::Open(options, error);
        ASSERT_NE(window, nullptr) << error;
        EXPECT_EQ(window->api(), gles ? GlApi::Gles30 : GlApi::Core33);
        EXPECT_EQ(epoxy_is_desktop_gl(), !gles);
        // epoxy gives the version as ten times the major number plus the minor, so 33 is 3.3. A
        // driver may hand out a newer context than asked for, hence "at least".
        EXPECT_GE(epoxy_gl_version(), gles ? 30 : 33);
    }
}

TEST(WindowOpenTest, ARendererMayOutliveItsClosedWindow) {
    // An app that made its engine first closes the window first; the renderer's textures and
    // buffers went with the context and must not be freed again.
    WindowOptions options;
    options.offscreen = true;
    std::string error;
    // Declared before the window and left alive until the test returns, so the engine and the
    // renderer added to it are torn down when the context is already gone.
    Engine engine;
    auto window = Window::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    auto& render = engine.AddSystem<RenderSystem>(engine, *window);
    ASSERT_TRUE(render.ready()) << render.error();
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    CreateText(engine, &canvas->transform(), "Label", UiRect{}, "GO", 40);
    engine.Frame(1.0f / 60.0f);
    window.reset();
    EXPECT_FALSE(HasCurrentGlContext());
}

// A window of another shape than the canvas's reference is covered to its edges, and the
// canvas's corners are the window's: in a square window the canvas is 1920×1920 units.
TEST(WindowShapeTest, ASquareWindowIsCoveredToItsEdgesAndTheCanvasReachesItsCorners) {
    RenderFixture fixture(GlApi::Core33, 1000, 1000);
    ASSERT_TRUE(fixture.window) << fixture.openError;
    const Color orange = Color::FromHex(0xFF8A00), blue = Color::FromHex(0x2060FF);
    // The top-left quarter of the reference layout, and a 120-unit button in the far corner.
    fixture.Panel("Corner", {0, 0}, {960, 540}, orange, nullptr, {0, 1});
    fixture.Panel("Opposite", {0, 0}, {120, 120}, blue, nullptr, {1, 0});
    const FrameCapture frame = fixture.Capture();
    ASSERT_EQ(frame.width, 1000);
    ASSERT_EQ(frame.height, 1000);
    // 1000 / 1920 pixels a unit: the quarter spans 500 × 281 pixels from the top-left (its
    // rounded corners aside), the button 62.5 pixels square in the bottom-right.
    EXPECT_TRUE(SameColor(frame.At(1, 140), orange));
    EXPECT_TRUE(SameColor(frame.At(250, 1), orange));
    EXPECT_TRUE(SameColor(frame.At(498, 140), orange));
    EXPECT_TRUE(SameColor(frame.At(250, 279), orange));
    // The samples bracket each edge: x 498 and 502 stand either side of 500, y 279 and 283 either
    // side of 281.25. The button's left edge, 1000 − 62.5 = 937.5, lies between 939 and 935 below.
    EXPECT_FALSE(SameColor(frame.At(502, 140), orange));
    EXPECT_FALSE(SameColor(frame.At(250, 283), orange));
    EXPECT_TRUE(SameColor(frame.At(998, 968), blue));
    EXPECT_TRUE(SameColor(frame.At(968, 998), blue));
    EXPECT_TRUE(SameColor(frame.At(939, 968), blue));
    EXPECT_FALSE(SameColor(frame.At(935, 968), blue));
    // Everywhere else the sky, from the top row to the bottom row: no bars.
    EXPECT_TRUE(SameColor(frame.At(750, 0), RenderSystem::kSkyTop, 8.0f / 255));
    EXPECT_TRUE(SameColor(frame.At(500, 999), RenderSystem::kSkyBottom, 8.0f / 255));
}

}  // namespace
TEST_F(WindowEventsTest, GamepadSticksTriggersButtonsAndTheWheelReachTheInput) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's stick y grows toward the player and the input's grows away, so full deflection reads
    // as −1.
    axis.caxis.value = 32767;  // pulled toward the player
    SDL_PushEvent(&axis);
    axis.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    axis.caxis.value = 16384;
    SDL_PushEvent(&axis);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SDL_PushEvent(&button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The whole-number y stays 0, so the delta must come from preciseY. The flipped direction
    // reverses its sign: 2 becomes −2.
    wheel.wheel.preciseY = 2.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&wheel);
    ASSERT_TRUE(Pump());
    EXPECT_FLOAT_EQ(input.GetGamepadAxis(GamepadAxis::LeftY), -1.0f);
    EXPECT_NEAR(input.GetGamepadAxis(GamepadAxis::RightTrigger), 0.5f, 1e-3f);
    EXPECT_TRUE(input.GetGamepadButtonDown(GamepadButton::A));
    EXPECT_FLOAT_EQ(input.wheelDelta(), -2.0f);
}

}  // namespace engine

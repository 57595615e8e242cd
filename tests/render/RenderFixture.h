#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"

namespace engine {

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << std::lround(c.r * 255) << ", " << std::lround(c.g * 255) << ", "
               << std::lround(c.b * 255) << ", " << std::lround(c.a * 255) << ")";
}

// Colours read from an 8-bit framebuffer match within a couple of steps.
inline ::testing::AssertionResult SameColor(const Color& actual, const Color& expected,
                                            float tolerance = 3.0f / 255.0f) {
    const bool same = std::abs(actual.r - expected.r) <= tolerance &&
                      std::abs(actual.g - expected.g) <= tolerance &&
                      std::abs(actual.b - expected.b) <= tolerance;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

inline Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

inline const char* ApiName(GlApi api) {
    return api == GlApi::Core33 ? "Core33" : "Gles30";
}
inline void PrintTo(GlApi api, std::ostream* out) {
    *out << ApiName(api);
}

// An offscreen window with a renderer and one canvas; the window is opened before the engine
// exists and closed after it is gone, as the game does.
class RenderFixture {
  public:
    explicit RenderFixture(GlApi api, int width = 1280, int height = 720) {
        WindowOptions options;
        options.width = width;
        options.height = height;
        options.offscreen = true;
        options.forceGles = api == GlApi::Gles30;
        window = Window::Open(options, openError);
        if (!window) return;
        engine = std::make_unique<Engine>();
        render = &engine->AddSystem<RenderSystem>(*engine, *window);
        canvas = CreateCanvas(*engine, "Canvas");
    }
    ~RenderFixture() {
        engine.reset();
        window.reset();
    }

    // A panel of a colour at a point of the canvas (its centre unless anchor says otherwise).
    GameObject* Panel(const std::string& name, Vector2 position, Vector2 size, Color color,
                      Transform* parent = nullptr, Vector2 anchor = {0.5f, 0.5f}) {
        UiRect rect;
        rect.anchor = anchor;
        rect.position = position;
        rect.size = size;
        return CreatePanel(*engine, parent ? parent : &canvas->transform(), name, rect, color);
    }

    // A see-through element over the whole canvas to build one case of a table under; hide it
    // when the case is done.
    GameObject* CaseRoot() {
        UiRect rect;
        rect.stretch = true;
        return CreatePanel(*engine, &canvas->transform(), "Case", rect, Color{0, 0, 0, 0});
    }

    // Runs a frame and reads back what it drew.
    FrameCapture Capture() {
        engine->Frame(1.0f / 60.0f);
        FrameCapture capture;
        std::string error;
        EXPECT_TRUE(render->CaptureFrame(capture, error)) << error;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return capture;
    }

    // The framebuffer pixel (origin top-left) at the centre of a canvas point.
    Vector2 PixelOf(Vector2 canvasPoint) const {
        const Vector2 drawable = window->drawableSize();
        return CanvasToWindow(canvasPoint, static_cast<int>(drawable.x),
                              static_cast<int>(drawable.y));
    }
    Color ColorAt(const FrameCapture& capture, Vector2 canvasPoint) const {
        const Vector2 pixel = PixelOf(canvasPoint);
        return capture.At(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    }
    // The sky behind a canvas point: the same row at the canvas's left edge, where the tests
    // put no UI (the sky changes only from row to row).
    Color SkyAt(const FrameCapture& capture, Vector2 canvasPoint) const {
        return ColorAt(capture, {2, canvasPoint.y});
    }

    std::string openError;
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
    GameObject* canvas = nullptr;
};

// The same tests on the desktop core context and on the GLES fallback.
class RenderTest : public ::testing::TestWithParam<GlApi> {
  protected:
    void SetUp() override {
        fixture = std::make_unique<RenderFixture>(GetParam());
        ASSERT_TRUE(fixture->window) << "no offscreen window: " << fixture->openError;
        ASSERT_TRUE(fixture->render->ready()) << fixture->render->error();
        ASSERT_EQ(fixture->window->api(), GetParam());
    }
    void TearDown() override { fixture.reset(); }

    RenderFixture& f() { return *fixture; }

    std::unique_ptr<RenderFixture> fixture;
};

#define RENDER_TEST_APIS(Suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Apis, Suite, ::testing::Values(GlApi::Core33, GlApi::Gles30), \
                             [](const auto& info) { return ApiName(info.param); })

}  // namespace engine

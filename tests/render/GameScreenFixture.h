#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/content/GameSetup.h"
#include "game/foundation/GameConstants.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

namespace gamescreens {

// How far a panel has faded in: 1 shown, 0 hidden, -1 when it is missing or never fades.
inline float Alpha(const engine::GameObject* panel) {
    const auto* group = panel ? panel->GetComponent<engine::FadeGroup>() : nullptr;
    return group ? group->alpha : -1.0f;
}

// Counts the framebuffer pixels inside a canvas rect for which the test holds.
inline int CountPixels(const engine::FrameCapture& frame, const engine::Window& window,
                       engine::Rect rect, const std::function<bool(engine::Color)>& test) {
    const engine::Vector2 drawable = window.drawableSize();
    const engine::CanvasFit fit =
        engine::FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    const int x0 = static_cast<int>(rect.x * fit.scale);
    const int x1 = static_cast<int>((rect.x + rect.width) * fit.scale);
    const int y0 = static_cast<int>((fit.size.y - rect.y - rect.height) * fit.scale);
    const int y1 = static_cast<int>((fit.size.y - rect.y) * fit.scale);
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += test(frame.At(x, y)) ? 1 : 0;
    }
    return count;
}

inline bool IsBright(engine::Color c) {
    return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
}
inline bool IsAccent(engine::Color c) {
    return c.r > 0.85f && c.g > 0.4f && c.g < 0.65f && c.b < 0.2f;
}

// The whole game in an offscreen window, started at its boot scene on an empty store.
class GameScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(windowWidth, windowHeight); }
    void TearDown() override { Close(); }

    // Starts the game afresh in a window of that size.
    void Open(int width, int height) {
        Close();
        engine::WindowOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        std::string error;
        window = engine::Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        testsupport::LoadGameServices(services);
        store = std::make_unique<engine::PreferenceStore>(dir.path() / "prefs.sqlite3");
        engine = std::make_unique<engine::Engine>(5);
        InstallGame(*engine, *store, services);
        render = &engine->AddSystem<engine::RenderSystem>(*engine, *window);
        ASSERT_TRUE(render->ready()) << render->error();
        engine->scenes().LoadScene("boot");
    }
    void Close() {
        engine.reset();
        window.reset();
    }

    engine::FrameCapture Capture() {
        engine::FrameCapture frame;
        std::string error;
        EXPECT_TRUE(render->CaptureFrame(frame, error)) << error;
        return frame;
    }
    // One frame, with the pictures drawn in code since the last one handed to the renderer
    // first, as the game's window does.
    void Step() {
        const auto* library = engine->Get<engine::SpriteLibrary>();
        engine::SpriteRegistry* registry = render->sprites();
        if (library && registry) registry->Follow(*library, &engine->scenes().activeScene());
        engine->Frame(1.0f / 60.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Frames that nobody looks at, undrawn: the game runs them all the same.
    void Advance(int n) {
        render->drawEveryFrame = false;
        Frames(n);
        render->drawEveryFrame = true;
    }
    void RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) Step();
        ASSERT_TRUE(done());
    }
    engine::Rect RectOf(const char* name) {
        engine::GameObject* object = engine->Find(name);
        EXPECT_TRUE(object) << name;
        return object ? object->GetComponent<engine::RectTransform>()->CanvasRect()
                      : engine::Rect{};
    }
    int Count(const engine::FrameCapture& frame, engine::Rect rect,
              const std::function<bool(engine::Color)>& test) {
        return CountPixels(frame, *window, rect, test);
    }
    // With RUSTWING_SCREENSHOT_DIR set, keeps a picture of the window there to look at.
    void KeepScreenshot(const std::string& name) {
        const char* folder = std::getenv("RUSTWING_SCREENSHOT_DIR");
        if (!folder || !*folder) return;
        std::string error;
        const std::filesystem::path file = std::filesystem::path(folder) / (name + ".png");
        EXPECT_TRUE(render->SaveScreenshot(file.string(), error)) << error;
    }

    // A test that needs fewer pixels sets a smaller window in its constructor.
    int windowWidth = 1280, windowHeight = 720;
    testsupport::TempDir dir{"rustwing-screens"};
    std::unique_ptr<engine::Window> window;
    GameServices services;
    std::unique_ptr<engine::PreferenceStore> store;
    std::unique_ptr<engine::Engine> engine;
    engine::RenderSystem* render = nullptr;
};

}  // namespace gamescreens

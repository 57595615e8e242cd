/*
 * Runs the game in a window, with one path for a frame whether the clock or a script drives it.
 * Frame hands over new sprites, reads the window's events, then lets the engine update and draw,
 * and that order matters. RunUntilQuit feeds it measured time, while the automation hooks feed it
 * a fixed step. The window belongs to GameWindow; the engine and the render system are borrowed.
 */
#include "app/WindowLoop.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <SDL.h>

#include "app/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"

namespace {
constexpr float kScriptFrame = 1.0f / 60.0f;
// Longer frames (a debugger stop, a dragged window) count as this much game time.
constexpr float kLongestFrame = 0.1f;
}  // namespace

bool OpenUrlWithSdl(const std::string& url, std::string& error) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
}

std::unique_ptr<GameWindow> GameWindow::Open(engine::Engine& engine, const CommandLine& line,
                                             std::filesystem::path screenshotDir,
                                             std::string& error) {
    engine::WindowOptions options;
    options.width = line.width;
    options.height = line.height;
    options.offscreen = line.offscreen;
    std::unique_ptr<engine::Window> window = engine::Window::Open(options, error);
    if (!window) return nullptr;
    return std::unique_ptr<GameWindow>(
        new GameWindow(engine, std::move(window), std::move(screenshotDir)));
}

GameWindow::GameWindow(engine::Engine& engine, std::unique_ptr<engine::Window> window,
                       std::filesystem::path screenshotDir)
    : engine_(engine), window_(std::move(window)), screenshotDir_(std::move(screenshotDir)) {
    // window_ is already set by the initialiser list, so the render system gets a live window.
    // render_ is a borrowed pointer to the system added here.
    render_ = &engine_.AddSystem<engine::RenderSystem>(engine_, *window_);
}

GameWindow::~GameWindow() = default;

void GameWindow::Frame(float seconds) {
    // Comes before engine_.Frame, which draws; pictures made during that call are handed over on
    // the next frame.
    SyncSprites();
    engine::Input& input = *engine_.Get<engine::Input>();
    // A closed window asks for the quit, but this frame still runs to its end and RunUntilQuit
    // stops at its next test.
    if (!window_->PumpEvents(input)) engine_.Quit();
    render_->FollowWindowSize();  // the pointer input just read is in the window's new shape
    engine_.Frame(seconds);       // the render system draws and presents
    // Taken after the engine's frame, so the picture shows what was just drawn.
    if (input.GetKeyDown("f12")) TakeScreenshot();
}

void GameWindow::TakeScreenshot() {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code ignored;
    // The result is ignored because the save below decides between success and a logged warning.
    std::filesystem::create_directories(screenshotDir_, ignored);
    const std::filesystem::path file = screenshotDir_ / (std::string("rustwing-") + stamp + ".png");
    std::string error;
    if (render_->SaveScreenshot(file.string(), error)) {
        engine::Log::Info("Screenshot saved: " + file.string());
    } else {
        engine::Log::Warning("Screenshot not saved: " + error);
    }
}

void GameWindow::SyncSprites() {
    const auto* library = engine_.Get<engine::SpriteLibrary>();
    engine::SpriteRegistry* registry = render_->sprites();
    // Either side may be absent, and then nothing is handed over this frame.
    if (library && registry) registry->Follow(*library, &engine_.scenes().activeScene());
}

int GameWindow::RunUntilQuit() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!engine_.quitRequested()) {
        const Clock::time_point now = Clock::now();
        const float elapsed = std::chrono::duration<float>(now - last).count();
        last = now;
        // A stall of 0.25 s advances the game by 0.1 s, and the other 0.15 s is dropped, not
        // caught up later, because last has already moved to now.
        Frame(std::min(elapsed, kLongestFrame));
    }
    return 0;
}

ScriptHooks GameWindow::AutomationHooks() {
    ScriptHooks hooks;
    // Sixty calls make one second of game time however long they really take. Both hooks capture
    // this, so they must not be used after the GameWindow is gone.
    hooks.runFrame = [this] { Frame(kScriptFrame); };
    hooks.screenshot = [this](const std::string& file, std::string& error) {
        return render_->SaveScreenshot(file, error);
    };
    return hooks;
}

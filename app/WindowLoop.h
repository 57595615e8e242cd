#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/automation/ScriptRunner.h"

namespace engine {
class Engine;
class RenderSystem;
class Window;
}  // namespace engine
struct CommandLine;

// Opens a web link in the player's browser through SDL; false with SDL's reason if it cannot.
bool OpenUrlWithSdl(const std::string& url, std::string& error);

// The game in a real (or offscreen) window: the frame loop that paces the engine by the clock,
// draws every frame, and takes screenshots.
class GameWindow {
  public:
    // nullptr with a one-line reason when no window can be opened.
    // Screenshots taken with F12 go to screenshotDir.
    static std::unique_ptr<GameWindow> Open(engine::Engine& engine, const CommandLine& line,
                                            std::filesystem::path screenshotDir,
                                            std::string& error);
    ~GameWindow();

    // Runs until the game quits or the window is closed.
    int RunUntilQuit();
    // Frames of 1/60 s that are drawn, and screenshots of them, for automation scripts.
    ScriptHooks AutomationHooks();

  private:
    GameWindow(engine::Engine& engine, std::unique_ptr<engine::Window> window,
               std::filesystem::path screenshotDir);
    // F12: a PNG named after the moment, in the screenshot folder.
    void TakeScreenshot();
    void Frame(float seconds);
    // Hands the renderer the pictures the game has drawn since the last frame.
    void SyncSprites();

    engine::Engine& engine_;
    std::unique_ptr<engine::Window> window_;
    engine::RenderSystem* render_ = nullptr;
    std::filesystem::path screenshotDir_;
};

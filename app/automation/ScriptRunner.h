#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/automation/ExpectationChecker.h"
#include "app/automation/NetProbe.h"
#include "app/automation/ScriptParser.h"
#include "app/automation/UiProbe.h"
#include "engine/core/Log.h"

namespace engine {
class Engine;
class GameObject;
class Input;
class PreferenceStore;
class Selectable;
}  // namespace engine

// What the harness needs from the app around it.
struct ScriptHooks {
    // Runs one game frame of 1/60 s frame time (the app's loop body). Empty: Engine::Frame.
    std::function<void()> runFrame;
    // Saves a PNG of the current frame; empty in a headless build.
    std::function<bool(const std::string& file, std::string& error)> screenshot;
};

// Drives the game from a script (see ScriptParser.h for the syntax): runs the commands in
// order, each completing before the next, and reports on `out`:
//   print lines, then "OK <N> commands" (exit 0) when every command ran or the game quit;
//   "FAIL <line>: <command>: <what was there>" (exit 1) at the first failed command;
//   "ERROR <line>: <why>" (exit 2) for a malformed script, of which nothing runs.
class ScriptRunner {
  public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    static constexpr int kFramesPerSecond = 60;
    // How long `load` waits for its scene.
    static constexpr int kLoadTimeoutFrames = 10 * kFramesPerSecond;

    // Starts capturing the log at once, so `expect log` sees lines from before Run, and, in a
    // game with an OnlineSession, watching its connection, so `net` sees the whole room list.
    ScriptRunner(engine::Engine& engine, engine::PreferenceStore& prefs, ScriptHooks hooks);

    // Parses the whole script first (a malformed one runs nothing), then runs it. Returns the
    // exit code.
    int Run(std::istream& script, std::ostream& out);

  private:
    // Each runs one command; false with what was there when it fails.
    using Command = automation::Command;
    bool Execute(const Command& command, std::string& failure);
    bool Load(const Command& command, std::string& failure);
    bool Click(const Command& command, std::string& failure);
    bool Tap(const Command& command, std::string& failure);
    // type, slide, toggle
    bool UseControl(const Command& command, std::string& failure);
    // drive, autopilot, key
    bool Drive(const Command& command, std::string& failure);
    // gamepad, tilt, finger: queued as the devices deliver them; run no frame.
    bool Gamepad(const Command& command, std::string& failure);
    bool Finger(const Command& command, std::string& failure);
    // The canvas point a finger command names: the control's centre plus the offset.
    bool FingerPoint(const Command& command, bool mustTakeInput, engine::Vector2& point,
                     std::string& failure);
    bool SetPref(const Command& command);
    bool Expect(const Command& command, std::string& failure);
    bool Until(const Command& command, std::string& failure);
    bool Screenshot(const Command& command, std::string& failure);
    // ad: how the next advertisement ends; runs no frame.
    bool ScriptAd(const Command& command, std::string& failure);
    // net: one request on the online connection; runs no frame.
    bool Net(const Command& command, std::string& failure);
    void PrintNet();
    void PrintText(const Command& command);
    void PrintPref(const Command& command);
    void PrintLog();
    void PrintTree(const Command& command);
    void PrintSubtree(const engine::GameObject& object, int depth);
    void PrintBody(const Command& command);
    void PrintPos(const Command& command);

    // The control of type T a command names, when it takes input now.
    template <class T>
    T* ControlAt(const std::string& path, const char* what, std::string& failure,
                 automation::InputProbe* probe = nullptr);
    engine::Input* InputOrFail(std::string& failure);
    void RunFrame();
    void RunFrames(long long count);

    engine::Engine& engine_;
    engine::PreferenceStore& prefs_;
    ScriptHooks hooks_;
    engine::MemoryLogSink log_;
    std::unique_ptr<automation::NetProbe> net_;  // null in a game without an OnlineSession
    automation::ExpectationChecker checker_;
    // When the last frame started, for keeping real time while online.
    std::chrono::steady_clock::time_point lastFrame_{};
    std::ostream* out_ = nullptr;
    // The last plugging in or out of the gamepad, and the frame it was queued in.
    bool queuedConnection_ = false;
    long long queuedConnectionFrame_ = -1;
};

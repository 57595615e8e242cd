#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiFactory.h"
#include "tests/support/TempDir.h"

namespace automation_test {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("rustwing-automation") {}
};

struct RunResult {
    int code = -1;
    std::string output;
};

inline engine::UiRect At(engine::Vector2 position, engine::Vector2 size) {
    engine::UiRect rect;
    rect.position = position;
    rect.size = size;
    return rect;
}

inline engine::UiRect Full() {
    engine::UiRect rect;
    rect.stretch = true;
    return rect;
}

// A bare engine with input and UI systems, a preference store in a temp folder and a runner
// whose frame hook steps the engine by 1/60 s, as the game's loop does.
class ScriptTest : public ::testing::Test {
  protected:
    ScriptTest() { engine::Log::SetStderrEnabled(false); }
    ~ScriptTest() override { engine::Log::SetStderrEnabled(true); }

    RunResult Run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        RunResult result;
        result.code = runner->Run(in, out);
        result.output = out.str();
        return result;
    }

    long long frames() const { return engine.time().frameCount; }

    TempDir dir;
    engine::Engine engine;
    engine::Input& input = engine.AddSystem<engine::Input>();
    engine::UiEventSystem& events = engine.AddSystem<engine::UiEventSystem>(engine);
    engine::PreferenceStore prefs{dir.path() / "prefs.sqlite3"};
    ScriptHooks hooks{[this] { engine.Frame(ScriptRunner::kFrameSeconds); }, {}};
    std::unique_ptr<ScriptRunner> runner = std::make_unique<ScriptRunner>(engine, prefs, hooks);
};

}  // namespace automation_test

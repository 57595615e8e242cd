// Rustwing: the game's executable. Sets up the engine, the saved progress and the catalogue,
// then runs the game in a window, or headless for automation scripts.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "app/CommandLine.h"
#include "app/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/ServerChoice.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/GameSetup.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GameSettings.h"
#include "game/foundation/SceneFlow.h"
#include "game/online/OnlineSession.h"
#ifdef RUSTWING_HAS_RENDER
#include "app/WindowLoop.h"
#include "engine/ads/AdPresenter.h"
#endif

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
volatile std::sig_atomic_t interrupted = 0;

std::filesystem::path AssetDirectory(const CommandLine& line) {
    if (!line.assetDir.empty()) return line.assetDir;
    if (const char* env = std::getenv("RUSTWING_ASSETS"); env && *env) return env;
    return RUSTWING_ASSET_DIR;
}

std::filesystem::path DataDirectory(const CommandLine& line) {
    if (!line.dataDir.empty()) return line.dataDir;
    return engine::DefaultDataDirectory();
}

// The room server for online play: --server, else the "server" setting (RUSTWING_SERVER or
// settings.json), else the game's own on loopback. The lobby reads it from the engine.
engine::net::ServerChoice ChooseServer(const CommandLine& line) {
    const GameSettings settings = GameSettings::Load(DataDirectory(line));
    std::string text = line.server;
    std::string origin = "--server";
    if (text.empty()) {
        text = settings.Text("server", "RUSTWING_SERVER").value_or("");
        origin = "the server setting";
    }
    if (text.empty()) {
        engine::net::ServerChoice own;
        own.hostOnLan = settings.Flag("hostOnLan", "RUSTWING_HOST_ON_LAN").value_or(false);
        return own;
    }
    std::string error;
    std::optional<engine::net::ServerChoice> choice = engine::net::ParseServerChoice(text, error);
    if (!choice) {
        engine::Log::Warning("server setting '" + text + "': " + error + "; using the default");
        return {};
    }
    choice->origin = origin;
    return *choice;
}

// Real-time loop without a window: the game runs until it quits or is interrupted.
int RunHeadless(engine::Engine& engine) {
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });
    auto next = std::chrono::steady_clock::now();
    const auto frame = std::chrono::microseconds(16667);
    while (!engine.quitRequested() && !interrupted) {
        engine.Frame(kHeadlessFrame);
        next += frame;
        std::this_thread::sleep_until(next);
    }
    return 0;
}

int RunScript(engine::Engine& engine, engine::PreferenceStore& store, const CommandLine& line,
              ScriptHooks hooks) {
    std::function<void()> frame = hooks.runFrame;
    ScriptRunner runner(engine, store, std::move(hooks));
    // The first frame puts the start scene in place before the first command.
    frame();
    if (line.script == "-") return runner.Run(std::cin, std::cout);
    std::ifstream file(line.script);
    if (!file) {
        std::cerr << "rustwing: cannot read the script " << line.script << "\n";
        return 2;
    }
    return runner.Run(file, std::cout);
}

// What a run ends with when some of its progress never reached the save file: a script or a
// headless run must not report success over lost changes.
constexpr int kProgressNotSaved = 3;

// A last try for values a failed save left in memory; the run's result otherwise.
int WithProgressSaved(engine::PreferenceStore& store, int result) {
    if (store.SaveUnsaved()) return result;
    std::cerr << "rustwing: progress of this run was not saved to \"" << store.file().string()
              << "\": " << store.saveProblem() << "\n";
    return result != 0 ? result : kProgressNotSaved;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<CommandLine> parsed = ParseCommandLine(argc, argv, error);
    if (!parsed) {
        std::cerr << "rustwing: " << error << " (see --help)\n";
        return 2;
    }
    const CommandLine& line = *parsed;
    if (line.help) {
        std::cout << kUsage;
        return 0;
    }

    // The catalogue is loaded once and shared by every scene of the run.
    GameServices services;
    try {
        services.catalogue = GameConstants::LoadFromFile(AssetDirectory(line) / "catalogue.json");
        services.carModels = CarModels::LoadFromFile(AssetDirectory(line) / CarModels::kFileName);
        services.carModels.CheckCovers(services.catalogue);
        services.carShapes =
            CarShapes::Library::LoadFromFile(AssetDirectory(line) / CarShapes::Library::kFileName);
        services.carShapes.CheckCovers(services.catalogue);
        services.prices = GamePrices::LoadFromFile(AssetDirectory(line) / GamePrices::kFileName);
    } catch (const CatalogueError& e) {
        std::cerr << "rustwing: " << e.what() << "\n";
        return 1;
    }

    std::unique_ptr<engine::PreferenceStore> store;
    try {
        store = std::make_unique<engine::PreferenceStore>(DataDirectory(line) /
                                                          engine::kPreferenceFileName);
    } catch (const engine::PreferenceStoreError& e) {
        std::cerr << "rustwing: " << e.what() << "\n";
        return 1;
    }

    const uint64_t seed = line.seed ? *line.seed : std::random_device{}();
    engine::Engine engine(seed);
    if (line.headless) services.audioOutput = engine::AudioOutput::Silent;
    InstallGame(engine, *store, services);
    engine::net::ServerChoice server = ChooseServer(line);
    engine.Provide<engine::net::ServerChoice>(&server);
    // Online play goes through one session for the whole run; it connects when asked to.
    engine.Provide<OnlineSession>(&engine.AddSystem<OnlineSession>(engine, server));

    const std::string startScene = line.startScene.empty() ? SceneNames::boot : line.startScene;
    if (!engine.scenes().Has(startScene)) {
        std::cerr << "rustwing: there is no scene '" << startScene << "'\n";
        return 2;
    }
    engine.scenes().LoadScene(startScene);

#ifdef RUSTWING_HAS_RENDER
    if (!line.headless || line.offscreen) {
        std::unique_ptr<GameWindow> window =
            GameWindow::Open(engine, line, DataDirectory(line) / "screenshots", error);
        if (!window) {
            std::cerr << "rustwing: " << error
                      << "; run with --headless --script FILE, or --offscreen\n";
            return 1;
        }
        // Offscreen and headless runs only log the links they would open.
        if (!line.headless && !line.offscreen) services.openUrl.handler = OpenUrlWithSdl;
        // A player in a window sees the test advertisements; script runs end them at once.
        if (!line.headless && !line.offscreen && line.script.empty()) {
            if (auto* ads = engine.Get<engine::AdPresenter>()) ads->SetWindowed(true);
        }
        if (!line.script.empty()) {
            return WithProgressSaved(*store,
                                     RunScript(engine, *store, line, window->AutomationHooks()));
        }
        return WithProgressSaved(*store, window->RunUntilQuit());
    }
#else
    if (!line.headless) {
        std::cerr << "rustwing: this build has no window (RUSTWING_RENDER=OFF); "
                     "run it with --headless --script FILE\n";
        return 2;
    }
#endif
    if (!line.script.empty()) {
        ScriptHooks hooks;
        hooks.runFrame = [&engine] { engine.Frame(kHeadlessFrame); };
        return WithProgressSaved(*store, RunScript(engine, *store, line, std::move(hooks)));
    }
    return WithProgressSaved(*store, RunHeadless(engine));
}

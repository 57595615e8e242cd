#pragma once

// The whole game with its renderer in an offscreen window, as the drawing benches run it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/BareLitBoxes.h"
#include "bench/support/FrameStats.h"
#include "bench/support/SideBySide.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/content/GameSetup.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

namespace benchsupport {

// A 1280×720 offscreen window, the catalogue and car values from the source tree, a fresh
// store and a silent engine with the game installed and drawing. Open() fails the benchmark
// (and returns false) when no window can be made.
struct OffscreenGame {
    std::unique_ptr<engine::Window> window;
    testsupport::TempDir dir{"rustwing-bench-game"};
    GameServices services;
    std::optional<engine::PreferenceStore> store;
    std::optional<engine::Engine> engine;
    engine::RenderSystem* render = nullptr;

    bool Open(benchmark::State& state) {
        engine::Log::SetStderrEnabled(false);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::WindowOptions options;
        options.offscreen = true;
        std::string error;
        window = engine::Window::Open(options, error);
        if (!window) {
            state.SkipWithError(error.c_str());
            return false;
        }
        testsupport::LoadGameServices(services);
        store.emplace(dir.path() / "prefs.sqlite3");
        return true;
    }
    // Installs the game once the store holds what the run needs.
    engine::Engine& Start() {
        engine.emplace(1);
        InstallGame(*engine, *store, services);
        render = &engine->AddSystem<engine::RenderSystem>(*engine, *window);
        return *engine;
    }
    // One frame of 1/60 s, waited for to the end: Mesa's software renderer draws lazily, and an
    // offscreen window's swap does not make it finish (the next frame's clear would drop
    // what it never drew), so without glFinish only the passes read back were counted.
    void Frame() {
        engine->Frame(1.0f / 60.0f);
        glFinish();
    }
    // The game's frame beside the bare lit-box scene in the same window, in alternating
    // rounds of a few frames each; reports what the last frame drew, both medians (ms) and
    // the ratio.
    void BesideBare(benchmark::State& state, const std::string& what, int rounds = 15,
                    int framesPerRound = 3) {
        if (render && render->world()) ReportFrameStats(state, what, render->world()->stats());
        BareLitBoxes bare;
        std::string error;
        if (!bare.Open(*window, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bare.Frame();  // its shaders compiled
        SideBySide frames;
        for (int round = 0; round < rounds; ++round) {
            frames.Round(framesPerRound, [this] { Frame(); }, [&bare] { bare.Frame(); });
        }
        frames.Report(state, what, 1e3, "ms");
    }
    ~OffscreenGame() {
        engine.reset();
        window.reset();
    }
};

}  // namespace benchsupport

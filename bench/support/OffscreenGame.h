#pragma once

// The whole game with its renderer in an offscreen window, as the drawing benches run it.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        SaveFrameIfAsked(what);
        TimePassesIfAsked(what);
        BareLitBoxes bare;
        std::string error;
        if (!bare.Open(*window, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bare.Frame();  // its shaders compiled
        // Wall time, and the processor time of all threads: on a loaded machine the waits for
        // the rasteriser's threads swing with the load, the work they do much less.
        SideBySide frames, work;
        const auto round = [&](auto&& job, std::vector<double>& wall, std::vector<double>& cpu) {
            const double cpuStart = ProcessSeconds();
            wall.push_back(SideBySide::Time(framesPerRound, job));
            cpu.push_back((ProcessSeconds() - cpuStart) / framesPerRound);
        };
        for (int r = 0; r < rounds; ++r) {
            round([this] { Frame(); }, frames.project, work.project);
            round([&bare] { bare.Frame(); }, frames.reference, work.reference);
        }
        // The wall-time figures last: theirs is the "ratio" counter.
        work.Report(state, what + " (processor time, all threads)", 1e3, "cpu_ms");
        frames.Report(state, what, 1e3, "ms");
    }
    // With RUSTWING_BENCH_PASSES set, each pass of some frames is finished on its own and
    // timed (wall and processor time, medians in ms): where the frame's time goes. Finishing
    // every pass costs waits the plain frame does not have, so the sum is a little more.
    void TimePassesIfAsked(const std::string& what, int frames = 40) {
        if (!std::getenv("RUSTWING_BENCH_PASSES") || !render) return;
        struct Pass {
            std::string name;
            std::vector<double> wall, cpu;
        };
        std::vector<Pass> passes;
        size_t at = 0;
        double wallMark = 0, cpuMark = 0;
        const auto now = [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        const auto mark = [&] {
            wallMark = now();
            cpuMark = ProcessSeconds();
        };
        const auto probe = [&](const char* name) {
            glFinish();
            const double wall = now(), cpu = ProcessSeconds();
            if (at == passes.size()) passes.push_back({name, {}, {}});
            passes[at].wall.push_back(wall - wallMark);
            passes[at].cpu.push_back(cpu - cpuMark);
            ++at;
            mark();
        };
        render->passProbe = probe;
        if (render->world()) render->world()->passProbe = probe;
        for (int i = 0; i < frames; ++i) {
            at = 0;
            mark();
            engine->Frame(1.0f / 60.0f);
            probe("present");
        }
        render->passProbe = nullptr;
        if (render->world()) render->world()->passProbe = nullptr;
        double wallSum = 0, cpuSum = 0;
        std::printf("%s, pass by pass (ms, wall / processor):", what.c_str());
        for (const Pass& pass : passes) {
            const double wall = Median(pass.wall) * 1e3, cpu = Median(pass.cpu) * 1e3;
            wallSum += wall;
            cpuSum += cpu;
            std::printf(" %s %.2f / %.2f;", pass.name.c_str(), wall, cpu);
        }
        std::printf(" sum %.2f / %.2f\n", wallSum, cpuSum);
        std::fflush(stdout);
    }
    static double ProcessSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    // With RUSTWING_BENCH_SHOTS set to a folder, the measured frame is saved there as a PNG
    // named after what was measured, to see what the figures are for.
    void SaveFrameIfAsked(const std::string& what) {
        const char* folder = std::getenv("RUSTWING_BENCH_SHOTS");
        if (!folder || !render) return;
        std::string name;
        for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        std::string error;
        if (!render->SaveScreenshot(std::string(folder) + "/" + name + ".png", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
    }
    ~OffscreenGame() {
        engine.reset();
        window.reset();
    }
};

}  // namespace benchsupport

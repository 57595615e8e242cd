// A race as the player sees it: the first lap track with the player's car and four computer
// cars driving, the chase camera behind the player, drawn offscreen at 1280×720 at each quality
// level. Wall time per frame (frames per second as items) and CPU time per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "tests/support/TempDir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_RaceFrame(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowOptions options;
    options.offscreen = true;
    std::string error;
    auto window = engine::Window::Open(options, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    testsupport::TempDir dir("rustwing-bench-race-frame");
    GameServices services;
    const std::string assets = RUSTWING_ASSET_DIR;
    services.catalogue = GameConstants::LoadFromFile(assets + "/catalogue.json");
    services.carModels = CarModels::LoadFromFile(assets + "/" + CarModels::kFileName);
    engine::PreferenceStore store(dir.path() / "prefs.sqlite3");
    store.SetInt(PrefKeys::CarTemplate(1), 1);
    store.SetInt(PrefKeys::trackIndex, 0);
    store.SetInt(PrefKeys::isCarrier, 0);
    {
        engine::Engine engine(1);
        engine::QualitySettings& quality = services.quality;
        services.audioOutput = engine::AudioOutput::Silent;
        InstallGame(engine, store, services);
        engine.AddSystem<engine::RenderSystem>(engine, *window);
        engine.scenes().LoadScene("track1");
        engine.Get<engine::Input>()->driving().autopilot = true;
        // Past the countdown and the camera flight: the cars are racing, the caches warm.
        for (int i = 0; i < 7 * 60; ++i) engine.Frame(kFrame);
        quality.SetQualityLevel(static_cast<int>(state.range(0)));
        engine.Frame(kFrame);
        for (auto _ : state) engine.Frame(kFrame);
        state.SetLabel(quality.current().name);
        state.SetItemsProcessed(state.iterations());
    }
    window.reset();
}
BENCHMARK(BM_RaceFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

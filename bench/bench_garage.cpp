// The garage as the player sees it, drawn offscreen at 1280×720 at each quality level:
// wall time per frame (frames per second as items) and CPU time per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/content/GameSetup.h"
#include "game/foundation/GameConstants.h"
#include "tests/support/TempDir.h"

namespace {

void BM_GarageFrame(benchmark::State& state) {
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
    testsupport::TempDir dir("rustwing-bench-garage");
    GameServices services;
    services.catalogue =
        GameConstants::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/catalogue.json");
        services.carModels = CarModels::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/cars.json");
    engine::PreferenceStore store(dir.path() / "prefs.sqlite3");
    {
        engine::Engine engine(1);
        engine::QualitySettings& quality = services.quality;
        services.audioOutput = engine::AudioOutput::Silent;
        InstallGame(engine, store, services);
        engine.AddSystem<engine::RenderSystem>(engine, *window);
        engine.scenes().LoadScene("garage");
        for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 60.0f);  // fades done, caches warm
        quality.SetQualityLevel(static_cast<int>(state.range(0)));
        engine.Frame(1.0f / 60.0f);
        for (auto _ : state) engine.Frame(1.0f / 60.0f);
        state.SetLabel(quality.current().name);
        state.SetItemsProcessed(state.iterations());
    }
    window.reset();
}
BENCHMARK(BM_GarageFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The garage as the player sees it, drawn offscreen at 1280×720 at each quality level:
// wall time per frame, drawing finished (frames per second as items), and CPU time per frame;
// then the same frame beside the bare lit-box scene (bench/support/BareLitBoxes.h) in
// alternating rounds, with the ratio. LP_NUM_THREADS sets the software rasteriser's threads.
#include <benchmark/benchmark.h>

#include <string>
#include "bench/support/OffscreenGame.h"

#include "engine/graphics/QualitySettings.h"

namespace {

void BM_GarageFrame(benchmark::State& state) {
    benchsupport::OffscreenGame game;
    if (!game.Open(state)) return;
    engine::Engine& engine = game.Start();
    engine::QualitySettings& quality = game.services.quality;
    engine.scenes().LoadScene("garage");
    for (int i = 0; i < 30; ++i) game.Frame();  // fades done, caches warm
    quality.SetQualityLevel(static_cast<int>(state.range(0)));
    game.Frame();
    for (auto _ : state) game.Frame();
    state.SetLabel(quality.current().name);
    state.SetItemsProcessed(state.iterations());
    game.BesideBare(state, "garage frame at " + quality.current().name);
}
BENCHMARK(BM_GarageFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

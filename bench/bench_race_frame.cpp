// A race as the player sees it: the first lap track with the player's car and four computer
// cars driving, the chase camera behind the player, drawn offscreen at 1280×720 at each quality
// level. Wall time per frame, drawing finished (frames per second as items), and CPU time per
// frame; then the same frame beside the bare lit-box scene in alternating rounds, with the
// ratio. LP_NUM_THREADS sets the software rasteriser's threads.
#include <benchmark/benchmark.h>

#include <string>
#include "bench/support/OffscreenGame.h"

#include "engine/graphics/QualitySettings.h"
#include "engine/input/Input.h"
#include "game/foundation/PrefKeys.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_RaceFrame(benchmark::State& state) {
    benchsupport::OffscreenGame game;
    if (!game.Open(state)) return;
    game.store->SetInt(PrefKeys::CarTemplate(1), 1);
    game.store->SetInt(PrefKeys::trackIndex, 0);
    game.store->SetInt(PrefKeys::isCarrier, 0);
    engine::Engine& engine = game.Start();
    engine::QualitySettings& quality = game.services.quality;
    engine.scenes().LoadScene("track1");
    engine.Get<engine::Input>()->driving().autopilot = true;
    // Past the countdown and the camera flight: the cars are racing, the caches warm.
    for (int i = 0; i < 7 * 60; ++i) engine.Frame(kFrame);
    quality.SetQualityLevel(static_cast<int>(state.range(0)));
    game.Frame();
    for (auto _ : state) game.Frame();
    state.SetLabel(quality.current().name);
    state.SetItemsProcessed(state.iterations());
    game.BesideBare(state, "race frame at " + quality.current().name);
}
BENCHMARK(BM_RaceFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// World drawing cost: a track's worth of props (300 mesh renderers over 10 materials) under the
// sun, drawn into an offscreen 1280×720 window at each quality level. Each iteration is one
// whole frame: the engine's update, the world and UI drawn, and glFinish so the GPU's share
// (Mesa's software renderer here) is counted too. Each level is then measured beside the bare
// lit-box scene in the same window (bench/support/BareLitBoxes.h), in alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BareLitBoxes.h"
#include "bench/support/FrameStats.h"
#include "bench/support/SideBySide.h"
#include "engine/core/Engine.h"
#include "engine/core/MeshBuilders.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

// Counts the ground too, so BuildScene adds one prop fewer.
constexpr int kRenderers = 300;
constexpr int kMaterials = 10;

// The window, the engine and the scene, built once for every level.
struct RenderBench {
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    // Owned by the engine, so it dangles once Close has run.
    RenderSystem* render = nullptr;
    QualitySettings quality;

    // Returns false with the reason in error. The order matters: the render system is built on the
    // window, and the quality settings are provided before it is added.
    bool Open(std::string& error) {
        WindowOptions options;
        options.offscreen = true;
        window = Window::Open(options, error);
        if (!window) return false;
        engine = std::make_unique<Engine>(7);
        engine->Provide<QualitySettings>(&quality);
        render = &engine->AddSystem<RenderSystem>(*engine, *window);
        // Without a world renderer nothing could be drawn, so the render system's own error is
        // passed on.
        if (!render->world()) {
            error = render->error();
            return false;
        }
        BuildScene();
        return true;
    }

    // The engine goes first because its render system holds on to the window it was given.
    void Close() {
        engine.reset();
        window.reset();
    }

    void BuildScene() {
        GameObject* cameraObject = engine->CreateObject("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform().SetPosition({0, 12, -30});
        cameraObject->transform().LookAt({0, 0, 20});
        cameraObject->AddComponent<Camera>()->farClipPlane = 400.0f;

        GameObject* sun = engine->CreateObject("Sun");
        // No position is set for the sun, so the point it looks at serves as a direction:
        // downwards, towards +x and +z.
        sun->transform().LookAt(glm::normalize(Vector3(0.6f, -0.5f, 0.6f)));
        sun->AddComponent<Light>()->type = Light::Type::Directional;

        std::vector<std::shared_ptr<Material>> materials;
        for (int i = 0; i < kMaterials; ++i) {
            // Runs from 0 to 0.9; material 5 gets 0.5 and so the colour (0.7, 0.65, 0.5).
            const float hue = static_cast<float>(i) / kMaterials;
            materials.push_back(
                MakeMaterial("Paint " + std::to_string(i),
                             Color{0.4f + 0.6f * hue, 0.9f - 0.5f * hue, 0.3f + 0.4f * hue, 1}));
        }
        // Barrier blocks, tyre stacks, crates and cones, as a track lays them out.
        const std::shared_ptr<Mesh> meshes[] = {
            MeshBuilders::Box({2.0f, 1.0f, 0.5f}),
            MeshBuilders::Cylinder(0.5f, 0.8f, 12),
            MeshBuilders::RoundedBox({1.2f, 1.2f, 1.2f}, 0.15f, 2),
            MeshBuilders::Sphere(0.6f, 6, 10),
        };
        auto ground = engine->CreateObject("Ground");
        ground->AddComponent<MeshFilter>()->mesh = MeshBuilders::Plane(300, 300, 4, 4);
        ground->AddComponent<MeshRenderer>()->sharedMaterials = {
            MakeMaterial("Asphalt", Color::FromHex(0x5A5A60))};
        for (int i = 0; i < kRenderers - 1; ++i) {
            GameObject* prop = engine->CreateObject("Prop");
            // Rows of 20, centred on x = 0: column 0 stands at -38 and column 19 at 38. The 299
            // props fill 15 rows, the last at z = 84.
            const int row = i / 20, column = i % 20;
            prop->transform().SetPosition(
                {(static_cast<float>(column) - 9.5f) * 4.0f, 0.6f, static_cast<float>(row) * 6.0f});
            // 37 shares no factor with 360, so no two of the 299 props have the same heading; prop
            // 10 turns 370 % 360 = 10 degrees.
            prop->transform().SetRotation(
                glm::angleAxis(glm::radians(static_cast<float>(i * 37 % 360)), Vector3(0, 1, 0)));
            // Props share 4 meshes and 10 materials. The pairing repeats every 20 props, the
            // length of a row, so each column shows one mesh in one paint.
            prop->AddComponent<MeshFilter>()->mesh = meshes[i % 4];
            prop->AddComponent<MeshRenderer>()->sharedMaterials = {
                materials[static_cast<size_t>(i % kMaterials)]};
        }
    }

    void Frame() {
        engine->Frame(1.0f / 60.0f);
        // Blocks until the drawing is done; without it the timing could stop at handing over the
        // commands.
        glFinish();
    }
};

// A benchmark function receives only its state, so the shared scene reaches it through this
// pointer. It is set in main before the benchmarks run and cleared before the scene closes.
RenderBench* bench = nullptr;

void BM_WorldFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    bench->quality.SetQualityLevel(level);
    for (int i = 0; i < 10; ++i) bench->Frame();  // targets and shadow map made, meshes up
    for (auto _ : state) bench->Frame();
    // Figures of the last timed frame, reported before the comparison rounds draw more frames with
    // the same renderer.
    const WorldRenderer::Stats& stats = bench->render->world()->stats();
    state.SetLabel(bench->quality.current().name);
    benchsupport::ReportFrameStats(state, "300 props at " + bench->quality.current().name, stats);
    state.counters["stateChanges"] = stats.stateChanges;
    state.counters["visible"] = stats.visibleRenderers;
    state.counters["renderWidth"] = stats.renderWidth;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);

    // Opened after the timed loop, so its setup and drawing stay out of the frame time.
    benchsupport::BareLitBoxes bare;
    std::string error;
    if (!bare.Open(*bench->window, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // One unmeasured frame, so first-use costs don't fall into the first round.
    bare.Frame();
    benchsupport::SideBySide frames;
    // 15 rounds of 3 frames give 45 of each scene; alternating spreads a slow spell of the machine
    // over both.
    for (int round = 0; round < 15; ++round) {
        frames.Round(
            3, [] { bench->Frame(); }, [&bare] { bare.Frame(); });
    }
    frames.Report(state, "300 props at " + bench->quality.current().name, 1e3, "ms");
}
// The range includes both ends, so levels 0 to 3 run; real time is used because CPU time would
// miss waiting in glFinish.
BENCHMARK(BM_WorldFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever is left is a mistake and ends
    // the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RenderBench world;
    std::string error;
    // Opened before the benchmarks start, so a machine that can't draw offscreen exits with 1 and
    // no results.
    if (!world.Open(error)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    bench = &world;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench = nullptr;
    world.Close();
    return 0;
}

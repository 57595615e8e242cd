// Cost of the sounds made in code, and of keeping many voices in step.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/Synth.h"
#include "game/content/GameSounds.h"

using namespace engine;

namespace {

// One minute of music of each style (arg: style). The target is well under a second each.
void BM_GenerateMusicMinute(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    float seconds = 0.0f;
    for (auto _ : state) {
        auto clip = GenerateMusicTrack(style, 1, 60.0f);
        seconds = clip->length();
        benchmark::DoNotOptimize(clip);
    }
    // Tracks come in whole sections, so the real length is reported with the time, and how many
    // seconds of music one second of work makes.
    state.counters["trackSeconds"] = seconds;
    state.counters["musicPerSecond"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GenerateMusicMinute)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A 90 s track streamed as the game plays it (arg: style), read through to its end: the memory
// it needs is the ring and the notes sounding, not the track.
void BM_StreamMusicTrack(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto clip = StreamMusicTrack(style, 1, 90.0f);
        float sum = 0.0f;
        for (size_t frame = 0; frame < clip->frameCount(); frame += 64) {
            while (clip->stream()->made() <= frame) std::this_thread::yield();
            sum += clip->SampleAt(frame, 0);
            clip->Release(frame);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StreamMusicTrack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Quitting while a music track is being made: the library asked for a track (as the garage asks
// at the start) and let go at once. The time is what quitting waits for.
void BM_QuitWhileMusicIsMade(benchmark::State& state) {
    for (auto _ : state) {
        auto library = std::make_unique<AudioLibrary>();
        GameSounds::Define(*library);
        library->Prepare(GameSounds::kMusic[0]);
        library.reset();
    }
}
BENCHMARK(BM_QuitWhileMusicIsMade)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every sound effect once, as the sound library builds them on first use.
void BM_GenerateSoundEffects(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GenerateEngineLoop());
        benchmark::DoNotOptimize(GenerateImpact(0.25f));
        benchmark::DoNotOptimize(GenerateImpact(1.0f));
        benchmark::DoNotOptimize(GenerateExplosion());
        benchmark::DoNotOptimize(GenerateGlassCrash());
        benchmark::DoNotOptimize(GenerateTyreSqueal());
        benchmark::DoNotOptimize(GenerateClick());
    }
}
BENCHMARK(BM_GenerateSoundEffects)->Unit(benchmark::kMillisecond);

// A frame's bookkeeping with N voices: settings handed over, then the clocks moved on.
void BM_SilentDeviceFrame(benchmark::State& state) {
    SilentAudioDevice device;
    const auto clip = GenerateClick();
    std::vector<VoiceId> voices;
    for (int i = 0; i < state.range(0); ++i) voices.push_back(device.Play(clip, {1, 0, 1, true}));
    for (auto _ : state) {
        for (VoiceId voice : voices) device.Change(voice, {0.8f, 0.1f, 1.2f, true});
        device.Advance(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SilentDeviceFrame)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Pairs sound names with functions that synthesise them, so a clip is generated when its function
 * is called and no audio files are read here. Define registers the music as stoppable streams, one
 * for each style, and the other sounds as plain generators. Style number, clip name and seed are
 * matched by position, so the arrays must keep the same order.
 */
#include "game/content/GameSounds.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/Synth.h"

namespace GameSounds {
namespace {

// Fixed seeds: the tracks are the same in every run.
constexpr uint64_t kMusicSeeds[] = {0x5eed0001, 0x5eed0002, 0x5eed0003};
static_assert(std::size(kMusicSeeds) == std::size(kMusic));
static_assert(std::size(kMusic) == engine::kMusicStyleCount, "one track for each style");

}  // namespace

void Define(engine::AudioLibrary& library, float musicSeconds) {
    for (int style = 0; style < engine::kMusicStyleCount; ++style) {
        // Each track's loudness is measured by its first stream and kept for the later ones.
        auto loudness = std::make_shared<std::atomic<float>>(0.0f);
        // The function can run after Define has returned, so it captures copies; sharing the
        // pointer keeps the loudness alive as long as the function.
        library.DefineStoppable(
            kMusic[style], [style, musicSeconds, loudness](const engine::AudioLibrary::Stop& stop) {
                return engine::StreamMusicTrack(style, kMusicSeeds[style], musicSeconds, stop,
                                                loudness.get());
            });
    }
    library.Define("engine", [] { return engine::GenerateEngineLoop(); });
    library.Define("impactSoft", [] { return engine::GenerateImpact(0.25f); });
    library.Define("impactHard", [] { return engine::GenerateImpact(1.0f); });
    library.Define("explosion", [] { return engine::GenerateExplosion(); });
    library.Define("glass", [] { return engine::GenerateGlassCrash(); });
    library.Define("squeal", [] { return engine::GenerateTyreSqueal(); });
    library.Define("click", [] { return engine::GenerateClick(); });
}

}  // namespace GameSounds

#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/audio/synth/Score.h"

namespace engine::synth {

enum MusicPart : unsigned {
    kDrumPart = 1,
    kBassPart = 2,
    kChordPart = 4,
    kArpeggioPart = 8,
    kLeadPart = 16,
    kAllParts = 31,
};

struct RenderOptions {
    unsigned parts = kAllParts;  // the parts heard (to listen to one alone)
    bool level = true;           // level and limit the mix; false leaves the mix's own gains
    // Once set (from any thread), the rendering gives up soon; what it returns then is unfinished.
    const std::atomic<bool>* stop = nullptr;
};

// Plays a score through the instruments and mixes it down: interleaved stereo floats in -1..1,
// levelled to a steady loudness and softly limited, with the tail after the last bar faded out.
std::vector<float> RenderScore(const Score& score, uint64_t seed, RenderOptions options = {});

}  // namespace engine::synth

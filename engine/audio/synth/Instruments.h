#pragma once

#include <vector>

#include "engine/audio/synth/Score.h"
#include "engine/audio/synth/SynthTools.h"

namespace engine::synth {

// The instruments of the three music styles. Each renders one note (or one chord) as float
// samples at 44.1 kHz, starting and ending in silence.

struct StereoSound {
    std::vector<float> left, right;
};

// One hit at full velocity; the generator varies the noise of each call.
std::vector<float> RenderDrum(MusicStyle style, Drum drum, Rng& rng);
std::vector<float> RenderBass(MusicStyle style, const Note& note);
// All tones of one chord struck together (rock guitars distort them as one).
StereoSound RenderChord(MusicStyle style, const std::vector<Note>& tones, Rng& rng);
std::vector<float> RenderArpeggioNote(const Note& note);
std::vector<float> RenderLead(MusicStyle style, const Note& note);

}  // namespace engine::synth

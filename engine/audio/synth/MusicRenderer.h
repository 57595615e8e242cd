#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    // The levelling gain of this score, seed and parts when an earlier rendering has measured
    // it (ScoreStream::levelScale); 0 measures it, which costs a silent run through the track.
    float levelScale = 0.0f;
};

// Plays a score through the instruments and mixes it down piece by piece, in order: interleaved
// stereo floats in -1..1, levelled to a steady loudness and softly limited, with the tail after
// the last bar faded out. Only the notes sounding around the piece being made are held, so a
// track of any length costs a few megabytes. The pieces joined are the same samples, bit for
// bit, whatever their sizes.
class ScoreStream {
  public:
    // Levelling needs the loudness of the whole track: unless options.levelScale gives it, the
    // track is run through once here, silently, to measure it.
    ScoreStream(Score score, uint64_t seed, RenderOptions options = {});
    ~ScoreStream();
    ScoreStream(const ScoreStream&) = delete;
    ScoreStream& operator=(const ScoreStream&) = delete;

    // Frames in the whole track, and how many of them are made so far.
    size_t frames() const;
    size_t position() const;
    // The gain applied before the limiter (1 when not levelled).
    float levelScale() const { return scale_; }
    // Writes the next frames, at most `count` of them (2 × count floats); returns how many it
    // wrote: fewer at the end of the track, 0 after it or once stopped.
    size_t Render(float* out, size_t count);
    bool stopped() const;

  private:
    class Mixer;
    Score score_;
    uint64_t seed_;
    RenderOptions options_;
    float scale_ = 1.0f;
    std::unique_ptr<Mixer> mixer_;  // reads score_
};

// The whole track at once (the pieces of a ScoreStream, joined).
std::vector<float> RenderScore(const Score& score, uint64_t seed, RenderOptions options = {});

}  // namespace engine::synth

#pragma once

// Building blocks of the sound generators: a seeded noise source, band-limited oscillators,
// filters, and the finishing steps that turn float buffers into clips.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::synth {

constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// Frequency of a MIDI note number (69 is A 440 Hz); fractions bend between notes.
inline float NoteFrequency(float midiNote) {
    return 440.0f * std::exp2((midiNote - 69.0f) / 12.0f);
}

// Seconds to a whole number of frames.
inline size_t Frames(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<size_t>(seconds * kRate + 0.5);
}

// splitmix64: the same numbers for the same seed on every platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // Uniform in [0, 1).
    float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
    float Range(float low, float high) { return low + (high - low) * Uniform(); }
    // Uniform integer in [0, count); 0 when count <= 0.
    int Below(int count);
    bool Chance(float probability) { return Uniform() < probability; }
    // White noise in [-1, 1).
    float Noise() { return 2.0f * Uniform() - 1.0f; }

  private:
    uint64_t state_;
};

// A phase running from 0 to 1 with band-limited (PolyBLEP) waveforms, so high notes do not
// alias into harsh whistles. Each call advances the phase by one frame.
class Oscillator {
  public:
    explicit Oscillator(float startPhase = 0.0f) : phase_(startPhase) {}
    float Saw(float frequency) {
        const float dt = PhaseStep(frequency);
        const float value = 2.0f * phase_ - 1.0f - PolyBlep(phase_, dt);
        Advance(dt);
        return value;
    }
    float Square(float frequency, float pulseWidth = 0.5f);
    float Sine(float frequency) {
        const float value = FastSine(phase_);
        Advance(PhaseStep(frequency));
        return value;
    }
    float phase() const { return phase_; }

    // The correction that rounds off a waveform's jump at phase 0 (t in 0..1, dt the phase
    // step per frame).
    static float PolyBlep(float t, float dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0f;
        }
        if (t > 1.0f - dt) {
            t = (t - 1.0f) / dt;
            return t * t + t + t + 1.0f;
        }
        return 0.0f;
    }
    // Sine of 2π·phase for phase in [0, 1): a parabola pair refined once, error below 0.1 %.
    static float FastSine(float phase) {
        float x = phase < 0.5f ? phase : phase - 1.0f;  // -0.5 .. 0.5
        x *= 2.0f;                                      // -1 .. 1 stands for -π .. π
        const float y = 4.0f * x * (1.0f - std::fabs(x));
        return y * (0.775f + 0.225f * std::fabs(y));
    }

  private:
    static float PhaseStep(float frequency) {
        const float dt = frequency / kRate;
        return dt < 1e-6f ? 1e-6f : (dt > 0.5f ? 0.5f : dt);
    }
    void Advance(float dt) {
        phase_ += dt;
        if (phase_ >= 1.0f) phase_ -= 1.0f;
    }
    float phase_ = 0.0f;
};

// State-variable filter (topology-preserving form: stays stable and quiet while its cutoff
// moves every few samples). SetCutoff is the costly part; call it every few frames at most.
class Svf {
  public:
    struct Output {
        float low, band, high;
    };
    // resonance 0 (none) .. about 0.95 (ringing).
    void SetCutoff(float hertz, float resonance = 0.0f);
    Output Process(float in) {
        const float v3 = in - ic2_;
        const float v1 = a1_ * ic1_ + a2_ * v3;
        const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        return {v2, v1, in - k_ * v1 - v2};
    }
    float Lowpass(float in) { return Process(in).low; }
    float Highpass(float in) { return Process(in).high; }
    float Bandpass(float in) { return Process(in).band; }

  private:
    float g_ = 0.1f, k_ = 2.0f, a1_ = 0.0f, a2_ = 0.0f, a3_ = 0.0f;
    float ic1_ = 0.0f, ic2_ = 0.0f;
};

// Attack from silence, decay toward the sustain level while held, then a straight release to
// exact silence: notes start and end without clicks.
class Envelope {
  public:
    // Times in seconds; held is how long the note is held from its start.
    Envelope(float attack, float decay, float sustain, float release, float held);
    float Next();
    // Frames from the start until the envelope is silent.
    size_t frames() const { return heldFrames_ + releaseFrames_; }

  private:
    size_t attackFrames_, heldFrames_, releaseFrames_;
    size_t position_ = 0;
    float sustain_, decayFactor_;
    float level_ = 0.0f;
    float releaseStep_ = 0.0f;
};

// Close to tanh (within 2.5 %) and several times cheaper: the drive of distorted instruments.
inline float FastTanh(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Gentle saturation: linear below 0.6, then bending toward ±1 without ever reaching it.
float SoftClip(float x);

// Multiplier per frame of an exponential decay with that time constant.
inline float DecayFactor(float seconds) {
    return seconds <= 0.0f ? 0.0f : std::exp(-1.0f / (seconds * kRate));
}

// Scales so the largest magnitude is peak (silence stays silence).
void NormalizePeak(std::vector<float>& samples, float peak);

// Makes a mono buffer of loopFrames + crossfade frames loop seamlessly: the extra tail is
// faded into the start with equal power, and the buffer is cut to loopFrames.
void MakeLoopable(std::vector<float>& samples, size_t loopFrames);

// Short linear fades at both ends so a one-shot sound starts and stops without a click.
void FadeEdges(std::vector<float>& samples, int channels, size_t fadeInFrames,
               size_t fadeOutFrames);

}  // namespace engine::synth

/*
 * Supplies the pieces from which sound is generated and finished: random numbers, a square wave,
 * filter coefficients, an envelope, a clipper and edits on whole buffers. Generator, oscillator
 * and envelope move their own state on with each step, so results depend on the order of calls.
 * The buffer functions work in place.
 */
#include "engine/audio/synth/SynthTools.h"

#include <algorithm>

namespace engine::synth {

uint64_t Rng::Next() {
    // SplitMix64: the state is a plain counter and only the copy in z is mixed, so the sequence
    // repeats only after 2^64 steps.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::Below(int count) {
    // A count of zero or less returns 0 without using up a draw.
    return count <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(count));
}

float Oscillator::Square(float frequency, float pulseWidth) {
    const float dt = PhaseStep(frequency);
    const float width = std::clamp(pulseWidth, 0.05f, 0.95f);
    float value = phase_ < width ? 1.0f : -1.0f;
    value += PolyBlep(phase_, dt);
    // Moves the phase so that the falling edge sits at 0, where PolyBlep smooths it: width 0.25 at
    // phase 0.25 gives 1.0, wrapped to 0.
    float shifted = phase_ + (1.0f - width);
    if (shifted >= 1.0f) shifted -= 1.0f;
    value -= PolyBlep(shifted, dt);
    Advance(dt);
    return value;
}

void Svf::SetCutoff(float hertz, float resonance) {
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops
    // short of it.
    const float fc = std::clamp(hertz, 10.0f, kRate * 0.45f);
    g_ = std::tan(kPi * fc / kRate);
    k_ = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.98f);
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

Envelope::Envelope(float attack, float decay, float sustain, float release, float held)
    : attackFrames_(std::max<size_t>(Frames(attack), 1)),
      heldFrames_(std::max<size_t>(Frames(held), 1)),
      releaseFrames_(std::max<size_t>(Frames(release), 1)),
      sustain_(sustain),
      decayFactor_(DecayFactor(decay)) {}

float Envelope::Next() {
    if (position_ < heldFrames_) {
        if (position_ < attackFrames_) {
            level_ = static_cast<float>(position_ + 1) / static_cast<float>(attackFrames_);
        } else {
            level_ = sustain_ + (level_ - sustain_) * decayFactor_;
        }
    } else {
        // The release starts from the level reached, even in mid-attack, and falls evenly to zero.
        if (position_ == heldFrames_) releaseStep_ = level_ / static_cast<float>(releaseFrames_);
        level_ = std::max(0.0f, level_ - releaseStep_);
    }
    ++position_;
    return level_;
}

float SoftClip(float x) {
    constexpr float knee = 0.6f;
    const float magnitude = std::fabs(x);
    if (magnitude <= knee) return x;
    const float bent = knee + (1.0f - knee) * FastTanh((magnitude - knee) / (1.0f - knee));
    return x < 0.0f ? -bent : bent;
}

void NormalizePeak(std::vector<float>& samples, float peak) {
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    // Leaves a silent buffer alone instead of dividing by almost zero.
    if (largest <= 1e-9f) return;
    const float scale = peak / largest;
    for (float& s : samples) s *= scale;
}

void MakeLoopable(std::vector<float>& samples, size_t loopFrames) {
    if (samples.size() <= loopFrames) return;
    // The audio past the loop point fades out over the start, so the loop's end runs on into its
    // own continuation. With 1000 samples and a loop of 800, the fade takes 200.
    const size_t fade = std::min(samples.size() - loopFrames, loopFrames);
    for (size_t i = 0; i < fade; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
        const float in = std::sin(0.5f * kPi * t);
        const float out = std::cos(0.5f * kPi * t);
        samples[i] = samples[i] * in + samples[loopFrames + i] * out;
    }
    samples.resize(loopFrames);
}

void FadeEdges(std::vector<float>& samples, int channels, size_t fadeInFrames,
               size_t fadeOutFrames) {
    const size_t stride = static_cast<size_t>(std::max(channels, 1));
    const size_t frames = samples.size() / stride;
    fadeInFrames = std::min(fadeInFrames, frames);
    // Each fade is limited to the buffer; in a short one they may overlap and their gains
    // multiply.
    fadeOutFrames = std::min(fadeOutFrames, frames);
    for (size_t f = 0; f < fadeInFrames; ++f) {
        const float gain = static_cast<float>(f) / static_cast<float>(fadeInFrames);
        for (size_t c = 0; c < stride; ++c) samples[f * stride + c] *= gain;
    }
    for (size_t f = 0; f < fadeOutFrames; ++f) {
        const float gain = static_cast<float>(f) / static_cast<float>(fadeOutFrames);
        const size_t frame = frames - 1 - f;
        for (size_t c = 0; c < stride; ++c) samples[frame * stride + c] *= gain;
    }
}

}  // namespace engine::synth

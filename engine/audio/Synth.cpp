/*
 * Builds clips from arithmetic alone: music by composing and rendering a score, effects by
 * layering decaying sines and filtered noise in a float buffer. An effect sizes its buffer, seeds
 * an Rng with a constant, adds its layers, shapes the sum, and sets the peak last before wrapping
 * it as a mono clip. The layers share that one Rng, so adding, removing or reordering a draw
 * changes the random values after it. The two looping sounds render a tenth of a second extra,
 * which MakeLoopable blends into the loop.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioStream.h"
#include "engine/audio/synth/MusicRenderer.h"
#include "engine/audio/synth/Score.h"
#include "engine/audio/synth/SynthTools.h"

namespace engine {

using namespace synth;

namespace {

std::shared_ptr<AudioClip> MonoClip(std::string name, std::vector<float> samples) {
    return AudioClip::FromFloat(std::move(name), 1, samples);
}

// A decaying sine with a falling pitch, added into out from frame start.
void AddSweep(std::vector<float>& out, size_t start, float fromHz, float toHz, float dropTime,
              float decay, float gain) {
    // Phase is summed in cycles, frame by frame, because the pitch moves; computing the sine from
    // hertz * t with a changing hertz would bend the pitch wrongly.
    double phase = 0.0;
    float amplitude = gain;
    const float fall = DecayFactor(decay);
    // Stops once the sound is 100 dB below full scale. A start at or past the end adds nothing.
    for (size_t i = start; i < out.size() && amplitude > 1e-5f; ++i) {
        const float t = static_cast<float>(i - start) / kRate;
        // The gap to toHz shrinks to 37% every dropTime: 70 to 28 Hz with 0.25 s stands near 43 Hz
        // after a quarter second.
        const float hertz = toHz + (fromHz - toHz) * std::exp(-t / dropTime);
        out[i] += amplitude * static_cast<float>(std::sin(kTwoPi * phase));
        phase += hertz / kRate;
        amplitude *= fall;
    }
}

// A ringing partial: a sine at a fixed pitch dying away.
void AddRing(std::vector<float>& out, size_t start, float hertz, float decay, float gain) {
    AddSweep(out, start, hertz, hertz, 1.0f, decay, gain);
}

// Noise through a low-pass whose cutoff glides from `fromHz` to `toHz`, dying away.
void AddNoise(std::vector<float>& out, Rng& rng, size_t start, float fromHz, float toHz,
              float glide, float decay, float gain, bool highpass = false) {
    Svf filter;
    float amplitude = gain;
    const float fall = DecayFactor(decay);
    const size_t attack = Frames(0.0015);
    for (size_t i = start; i < out.size() && amplitude > 1e-5f; ++i) {
        const size_t n = i - start;
        // Setting the cutoff once in 16 frames saves an exp on the others. n is 0 on the first
        // pass, so the filter has its cutoff before its first sample.
        if (n % 16 == 0) {
            const float t = static_cast<float>(n) / kRate;
            filter.SetCutoff(toHz + (fromHz - toHz) * std::exp(-t / glide), 0.1f);
        }
        // Noise is drawn on each frame until the sound dies away, so a new decay or gain also
        // shifts the draws of later layers on the same rng.
        const Svf::Output o = filter.Process(rng.Noise());
        const float rise = n < attack ? static_cast<float>(n) / static_cast<float>(attack) : 1.0f;
        out[i] += (highpass ? o.high : o.low) * amplitude * rise;
        amplitude *= fall;
    }
}

// The remainder of a negative number is not positive in C++, hence the second step: -1 gives -1,
// then 2, and stays 2; 4 gives 1, then 4, then 1.
int WrapStyle(int style) {
    return ((style % kMusicStyleCount) + kMusicStyleCount) % kMusicStyleCount;
}

std::string TrackName(int wrapped, uint64_t seed) {
    return "music" + std::to_string(wrapped + 1) + "-" + std::to_string(seed);
}

constexpr double kStreamAheadSeconds = 2.0;

}  // namespace

std::shared_ptr<AudioClip> GenerateMusicTrack(int style, uint64_t seed, float seconds,
                                              const std::atomic<bool>* stop) {
    const int wrapped = WrapStyle(style);
    const Score score = Compose(static_cast<MusicStyle>(wrapped), seed, seconds);
    RenderOptions options;
    options.stop = stop;
    std::vector<float> mix = RenderScore(score, seed, options);
    // A stopped render may leave the mix unfinished, so it is dropped. Relaxed order is enough, as
    // the flag guards no other data.
    if (stop && stop->load(std::memory_order_relaxed)) return nullptr;
    return AudioClip::FromFloat(TrackName(wrapped, seed), 2, mix);
}

std::shared_ptr<AudioClip> StreamMusicTrack(int style, uint64_t seed, float seconds,
                                            std::shared_ptr<const std::atomic<bool>> stop,
                                            std::atomic<float>* loudness) {
    if (stop && stop->load(std::memory_order_relaxed)) return nullptr;
    const int wrapped = WrapStyle(style);
    RenderOptions options;
    // The options hold just a raw pointer; the source lambda below keeps the shared_ptr, so the
    // flag lives as long as the stream that reads it.
    options.stop = stop.get();
    if (loudness) options.levelScale = loudness->load(std::memory_order_relaxed);
    auto music = std::make_shared<ScoreStream>(
        Compose(static_cast<MusicStyle>(wrapped), seed, seconds), seed, options);
    // Checked before the gain is stored, so an interrupted loudness run cannot leave a wrong value
    // for the next stream.
    if (music->stopped()) return nullptr;
    if (loudness) loudness->store(music->levelScale(), std::memory_order_relaxed);
    const size_t frames = music->frames();
    // Owns the score stream and a scratch buffer reused between calls. Render may make fewer
    // frames than asked for; just those are converted, two samples each, and their number is
    // returned.
    auto source = [music, stop, mix = std::vector<float>()](int16_t* out, size_t count) mutable {
        mix.resize(2 * count);
        const size_t made = music->Render(mix.data(), count);
        for (size_t i = 0; i < 2 * made; ++i) out[i] = AudioClip::ToPcm(mix[i]);
        return made;
    };
    auto stream =
        std::make_shared<AudioStream>(2, frames, Frames(kStreamAheadSeconds), std::move(source));
    if (stop && stop->load(std::memory_order_relaxed)) return nullptr;
    return AudioClip::Streamed(TrackName(wrapped, seed), std::move(stream));
}

std::shared_ptr<AudioClip> GenerateEngineLoop() {
    // Fifty firings in the one-second loop, so the crossfaded tail lines up with the start.
    constexpr float firingsPerSecond = 50.0f;
    const size_t loop = Frames(1.0);
    std::vector<float> out(loop + Frames(0.1), 0.0f);
    Rng rng(0xE4C1E);
    // 20 ms apart: 50 pulses fill the second exactly, and as 50 is even, strong and weak strokes
    // keep alternating across the seam.
    const size_t spacing = Frames(1.0 / firingsPerSecond);
    for (size_t firing = 0, at = 0; at < out.size(); ++firing, at += spacing) {
        // Cylinders differ a little and every stroke is a little different: the burble.
        const float strength = (firing % 2 ? 0.85f : 1.0f) * rng.Range(0.85f, 1.1f);
        AddRing(out, at, 150.0f, 0.009f, 0.9f * strength);
        AddRing(out, at, 410.0f, 0.004f, 0.5f * strength);
        AddNoise(out, rng, at, 1800.0f, 700.0f, 0.004f, 0.003f, 0.8f * strength);
    }
    // The steady hum under the pulses.
    for (size_t i = 0; i < out.size(); ++i) {
        // The hum's 25, 50 and 100 Hz all complete whole cycles in one second, so it meets itself
        // at the seam.
        const float t = static_cast<float>(i) / kRate;
        out[i] += 0.35f * std::sin(kTwoPi * firingsPerSecond * t) +
                  0.15f * std::sin(kTwoPi * 2.0f * firingsPerSecond * t + 0.6f) +
                  0.1f * std::sin(kTwoPi * 0.5f * firingsPerSecond * t);
    }
    Svf tone;
    tone.SetCutoff(2200.0f, 0.1f);
    for (float& s : out) s = tone.Lowpass(s);
    MakeLoopable(out, loop);
    // The pulses all push one way; centring the loop removes that offset and keeps the seam.
    double mean = 0.0;
    for (float s : out) mean += s;
    mean /= static_cast<double>(out.size());
    for (float& s : out) s -= static_cast<float>(mean);
    NormalizePeak(out, 0.85f);
    return MonoClip("engine", std::move(out));
}

std::shared_ptr<AudioClip> GenerateImpact(float strength) {
    // NaN would pass through clamp and reach the buffer length, so any strength that is not finite
    // becomes a medium hit; infinity gives 0.5, not 1.
    const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.5f;
    std::vector<float> out(Frames(0.45 + 0.6 * s), 0.0f);
    Rng rng(0x1A9AC7);
    AddSweep(out, 0, 95.0f + 80.0f * s, 45.0f, 0.03f, 0.1f + 0.1f * s, 1.0f);
    AddNoise(out, rng, 0, 500.0f + 3500.0f * s, 250.0f, 0.03f, 0.04f + 0.08f * s, 0.8f + 0.6f * s);
    if (s > 0.35f) {
        // Bent metal: inharmonic partials ringing on.
        const float metal = (s - 0.35f) * 0.5f;
        // The gain limit of the partials is 0 at the threshold and 0.325 at full strength, so the
        // ringing creeps in instead of switching on.
        for (float hertz : {523.0f, 1187.0f, 1831.0f, 2613.0f, 3541.0f}) {
            AddRing(out, Frames(0.002), hertz * rng.Range(0.97f, 1.03f), rng.Range(0.06f, 0.2f),
                    metal * rng.Range(0.5f, 1.0f));
        }
        // Bits rattling after the hit.
        for (int i = 0; i < 6; ++i) {
            const size_t at = Frames(rng.Range(0.05f, 0.35f));
            AddNoise(out, rng, at, 6000.0f, 3000.0f, 0.01f, 0.006f, 0.3f * s, true);
        }
    }
    // tanh rounds the summed layers into -1..1. It changes the peak, so the level is set after it.
    for (float& x : out) x = std::tanh(1.5f * x);
    FadeEdges(out, 1, 0, Frames(0.02));
    NormalizePeak(out, 0.5f + 0.4f * s);
    return MonoClip(s >= 0.5f ? "impactHard" : "impactSoft", std::move(out));
}

std::shared_ptr<AudioClip> GenerateExplosion() {
    std::vector<float> out(Frames(3.2), 0.0f);
    Rng rng(0xB00B);
    AddNoise(out, rng, 0, 9000.0f, 4000.0f, 0.01f, 0.015f, 0.7f, true);  // the crack
    AddNoise(out, rng, 0, 2600.0f, 140.0f, 0.3f, 0.75f, 2.2f);           // the blast rolling off
    AddSweep(out, 0, 70.0f, 28.0f, 0.25f, 0.55f, 1.0f);                  // the thump in the chest
    // Debris and crackle, thinning out.
    for (int i = 0; i < 60; ++i) {
        // The product of two random numbers crowds the bits towards the start: on average 0.7 s
        // in, and 2.35 s at the latest, which is inside the buffer.
        const float t = 0.15f + 2.2f * rng.Uniform() * rng.Uniform();
        AddNoise(out, rng, Frames(t), 5000.0f, 2000.0f, 0.01f, 0.004f, 0.25f * std::exp(-t / 1.2f),
                 true);
    }
    for (float& x : out) x = std::tanh(1.8f * x);
    FadeEdges(out, 1, 0, Frames(0.3));
    NormalizePeak(out, 0.95f);
    return MonoClip("explosion", std::move(out));
}

std::shared_ptr<AudioClip> GenerateGlassCrash() {
    std::vector<float> out(Frames(1.6), 0.0f);
    Rng rng(0x61A55);
    AddNoise(out, rng, 0, 12000.0f, 5000.0f, 0.02f, 0.025f, 0.9f, true);  // the pane breaking
    // Shards: bright inharmonic rings, many at first, fewer as they settle.
    for (int i = 0; i < 45; ++i) {
        const float u = rng.Uniform();
        // Squaring crowds the shards early: u = 0.5 lands at 0.285 s, u = 1 at 1.11 s.
        const float t = 0.01f + 1.1f * u * u;
        const size_t at = Frames(t);
        const float loudness = 0.35f * std::exp(-t / 0.5f) * rng.Range(0.4f, 1.0f);
        const float base = rng.Range(2500.0f, 6000.0f);
        AddRing(out, at, base, rng.Range(0.02f, 0.08f), loudness);
        AddRing(out, at, base * rng.Range(1.4f, 1.9f), rng.Range(0.015f, 0.05f), loudness * 0.6f);
        AddNoise(out, rng, at, 9000.0f, 6000.0f, 0.01f, 0.003f, loudness * 0.5f, true);
    }
    FadeEdges(out, 1, 0, Frames(0.05));
    NormalizePeak(out, 0.85f);
    return MonoClip("glass", std::move(out));
}

std::shared_ptr<AudioClip> GenerateTyreSqueal() {
    const size_t loop = Frames(1.0);
    std::vector<float> out(loop + Frames(0.1), 0.0f);
    Rng rng(0x5C1EA1);
    Svf hiss;
    hiss.SetCutoff(1900.0f, 0.7f);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // A rubbery whine that wavers, with rough hiss of the tread under it.
        const float hertz = 980.0f + 45.0f * std::sin(kTwoPi * 7.0f * t) +
                            20.0f * std::sin(kTwoPi * 13.0f * t + 1.3f);
        // The 7 and 13 Hz wobbles cancel out over a full second, so the phase advances 980 whole
        // cycles and the whine lines up at the loop point. Keep these rates whole numbers of
        // hertz.
        phase += hertz / kRate;
        const float chatter = 0.8f + 0.2f * std::sin(kTwoPi * 11.0f * t);
        const auto p = static_cast<float>(kTwoPi * phase);
        out[i] = chatter *
                     (0.5f * std::sin(p) + 0.2f * std::sin(2.0f * p) + 0.08f * std::sin(3.0f * p)) +
                 0.35f * hiss.Bandpass(rng.Noise());
    }
    // The hiss is random and does not line up by itself, so it relies on this blend.
    MakeLoopable(out, loop);
    NormalizePeak(out, 0.8f);
    return MonoClip("squeal", std::move(out));
}

std::shared_ptr<AudioClip> GenerateClick() {
    std::vector<float> out(Frames(0.06), 0.0f);
    Rng rng(0xC11C);
    AddRing(out, 0, 2000.0f, 0.008f, 0.8f);
    AddRing(out, 0, 3500.0f, 0.004f, 0.4f);
    AddNoise(out, rng, 0, 8000.0f, 6000.0f, 0.01f, 0.001f, 0.5f, true);
    // A rise of 0.3 ms is short enough to keep the snap of the click.
    FadeEdges(out, 1, Frames(0.0003), Frames(0.01));
    NormalizePeak(out, 0.8f);
    return MonoClip("click", std::move(out));
}

}  // namespace engine

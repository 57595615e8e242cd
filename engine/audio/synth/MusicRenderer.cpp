#include "engine/audio/synth/MusicRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/audio/synth/Effects.h"
#include "engine/audio/synth/Instruments.h"
#include "engine/audio/synth/SynthTools.h"

namespace engine::synth {
namespace {

constexpr double kTailSeconds = 2.5;  // after the last bar: the final chord and crash ring out
constexpr float kTargetRms = 0.2f;    // about -14 dBFS before the limiter

// Where a part sits in the mix.
struct Placement {
    float gain;
    float pan;     // -1 left .. 1 right
    float reverb;  // send levels
    float delay;
    bool pumped;  // ducked by the kick (electro)
};

Placement DrumPlacement(MusicStyle style, Drum drum) {
    const float snareRoom = style == MusicStyle::Retro ? 0.55f : 0.25f;
    switch (drum) {
        case Drum::Kick:
            return {0.5f, 0.0f, 0.0f, 0.0f, false};
        case Drum::Snare:
            return {0.95f, 0.05f, snareRoom, 0.0f, false};
        case Drum::Clap:
            return {0.8f, -0.05f, 0.3f, 0.0f, false};
        case Drum::ClosedHat:
            return {0.32f, 0.3f, 0.05f, 0.0f, false};
        case Drum::OpenHat:
            return {0.28f, 0.3f, 0.1f, 0.0f, false};
        case Drum::Crash:
            return {0.3f, -0.35f, 0.2f, 0.0f, false};
        case Drum::HighTom:
            return {0.7f, -0.3f, 0.2f, 0.0f, false};
        case Drum::LowTom:
            return {0.75f, 0.3f, 0.2f, 0.0f, false};
    }
    return {};
}

// The mix buses, each as long as the track; the pumped pair only once a part is pumped.
class Mix {
  public:
    Mix(size_t frames, const std::atomic<bool>* stop)
        : stop_(stop),
          dryLeft_(frames),
          dryRight_(frames),
          reverb_(frames),
          delayLeft_(frames),
          delayRight_(frames) {}

    void Add(const std::vector<float>& left, const std::vector<float>& right, double time,
             float gain, const Placement& place) {
        const size_t start = Frames(time);
        const size_t frames = dryLeft_.size();
        // Balance pan: the far side fades, the near side stays whole.
        const float toLeft = gain * std::min(1.0f, 1.0f - place.pan);
        const float toRight = gain * std::min(1.0f, 1.0f + place.pan);
        if (place.pumped && pumpLeft_.empty()) {
            pumpLeft_.resize(frames);
            pumpRight_.resize(frames);
        }
        auto& outLeft = place.pumped ? pumpLeft_ : dryLeft_;
        auto& outRight = place.pumped ? pumpRight_ : dryRight_;
        for (size_t i = 0; i < left.size() && start + i < frames; ++i) {
            const float l = left[i] * toLeft;
            const float r = right[i] * toRight;
            const size_t at = start + i;
            outLeft[at] += l;
            outRight[at] += r;
            if (place.reverb > 0.0f) reverb_[at] += (l + r) * 0.5f * place.reverb;
            if (place.delay > 0.0f) {
                delayLeft_[at] += l * place.delay;
                delayRight_[at] += r * place.delay;
            }
        }
    }
    void Add(const std::vector<float>& mono, double time, float gain, const Placement& place) {
        Add(mono, mono, time, gain, place);
    }

    // Whoever asked for the track no longer wants it.
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

    // Sums the buses through the effects into interleaved stereo.
    std::vector<float> Finish(const Score& score) {
        const size_t frames = dryLeft_.size();
        const bool pumped = !pumpLeft_.empty();
        const std::vector<float> pump = pumped ? PumpCurve(score, frames) : std::vector<float>();
        Reverb room(0.78f, 0.4f);
        PingPongDelay echo(score.stepSeconds * 3.0, 0.38f, 0.45f);
        std::vector<float> out(frames * 2);
        float dcLeft = 0.0f;
        float dcRight = 0.0f;
        const float dcPole = 1.0f - kTwoPi * 25.0f / kRate;  // removes rumble below ~25 Hz
        float inLeft = 0.0f;
        float inRight = 0.0f;
        for (size_t i = 0; i < frames; ++i) {
            if (i % 8192 == 0 && stopped()) return {};
            float left = dryLeft_[i];
            float right = dryRight_[i];
            if (pumped) {
                left += pumpLeft_[i] * pump[i];
                right += pumpRight_[i] * pump[i];
            }
            float wetLeft = 0.0f;
            float wetRight = 0.0f;
            room.Process(reverb_[i], wetLeft, wetRight);
            echo.Process(delayLeft_[i], delayRight_[i], wetLeft, wetRight);
            left += wetLeft;
            right += wetRight;
            // One-pole high-pass (DC blocker) on each side.
            const float hpLeft = left - inLeft + dcPole * dcLeft;
            const float hpRight = right - inRight + dcPole * dcRight;
            inLeft = left;
            inRight = right;
            dcLeft = hpLeft;
            dcRight = hpRight;
            out[2 * i] = hpLeft;
            out[2 * i + 1] = hpRight;
        }
        return out;
    }

  private:
    // Electro's pumping: the pads and bass dip under every kick and swell back.
    static std::vector<float> PumpCurve(const Score& score, size_t frames) {
        std::vector<float> curve(frames, 1.0f);
        if (score.style != MusicStyle::Electro) return curve;
        std::vector<size_t> kicks;
        for (const DrumHit& hit : score.drums) {
            if (hit.drum == Drum::Kick) kicks.push_back(Frames(hit.time));
        }
        std::sort(kicks.begin(), kicks.end());
        constexpr float depth = 0.55f;
        const size_t duck = Frames(0.004);
        const float recover = DecayFactor(0.09f);
        size_t next = 0;
        size_t sinceKick = frames;  // no kick yet
        float tail = 0.0f;
        for (size_t i = 0; i < frames; ++i) {
            while (next < kicks.size() && kicks[next] <= i) {
                sinceKick = 0;
                ++next;
            }
            float dip = 0.0f;
            if (sinceKick < duck) {
                // Glide down from wherever the last dip had recovered to.
                const float t = static_cast<float>(sinceKick) / static_cast<float>(duck);
                dip = tail + (1.0f - tail) * t;
            } else if (sinceKick < frames) {
                tail = (sinceKick == duck ? 1.0f : tail * recover);
                dip = tail;
            }
            curve[i] = 1.0f - depth * dip;
            if (sinceKick < frames) ++sinceKick;
        }
        return curve;
    }

    const std::atomic<bool>* stop_;
    std::vector<float> dryLeft_, dryRight_, pumpLeft_, pumpRight_;
    std::vector<float> reverb_, delayLeft_, delayRight_;
};

void AddDrums(const Score& score, Rng& rng, Mix& mix) {
    // Three takes of every drum, used in turn: alike as a drummer's hits, not identical.
    constexpr int kTakes = 3;
    constexpr int kDrumCount = static_cast<int>(Drum::LowTom) + 1;
    std::array<std::array<std::vector<float>, kTakes>, kDrumCount> kit;
    std::array<int, kDrumCount> next{};
    for (const DrumHit& hit : score.drums) {
        if (mix.stopped()) return;
        const auto index = static_cast<size_t>(hit.drum);
        auto& take = kit[index][static_cast<size_t>(next[index]++ % kTakes)];
        if (take.empty()) take = RenderDrum(score.style, hit.drum, rng);
        const Placement place = DrumPlacement(score.style, hit.drum);
        mix.Add(take, hit.time, place.gain * hit.velocity, place);
    }
}

void AddChords(const Score& score, Rng& rng, Mix& mix) {
    const float gain = score.style == MusicStyle::Rock    ? 0.4f
                       : score.style == MusicStyle::Retro ? 0.8f
                                                          : 1.0f;
    const Placement place{gain, 0.0f, 0.15f, 0.0f, score.style == MusicStyle::Electro};
    for (size_t i = 0; i < score.chords.size() && !mix.stopped();) {
        // Tones written at the same moment are struck as one chord.
        size_t end = i + 1;
        while (end < score.chords.size() && score.chords[end].time == score.chords[i].time) ++end;
        const std::vector<Note> tones(score.chords.begin() + static_cast<std::ptrdiff_t>(i),
                                      score.chords.begin() + static_cast<std::ptrdiff_t>(end));
        const StereoSound chord = RenderChord(score.style, tones, rng);
        mix.Add(chord.left, chord.right, tones.front().time, place.gain * tones.front().velocity,
                place);
        i = end;
    }
}

}  // namespace

std::vector<float> RenderScore(const Score& score, uint64_t seed, RenderOptions options) {
    if (options.stop && options.stop->load(std::memory_order_relaxed)) return {};
    Rng rng(seed ^ 0x51A7E5ull);
    const size_t frames = Frames(score.musicSeconds + kTailSeconds);
    auto mix = std::make_unique<Mix>(frames, options.stop);

    if (options.parts & kDrumPart) AddDrums(score, rng, *mix);
    if (options.parts & kBassPart) {
        const float gain = score.style == MusicStyle::Retro ? 0.9f : 0.5f;
        const Placement bass{gain, 0.0f, 0.0f, 0.0f, score.style == MusicStyle::Electro};
        for (const Note& note : score.bass) {
            if (mix->stopped()) break;
            mix->Add(RenderBass(score.style, note), note.time, bass.gain * note.velocity, bass);
        }
    }
    if (options.parts & kChordPart) AddChords(score, rng, *mix);
    if (options.parts & kArpeggioPart) {
        bool leftSide = false;
        for (const Note& note : score.arpeggio) {
            if (mix->stopped()) break;
            const Placement arp{0.3f, leftSide ? -0.35f : 0.35f, 0.1f, 0.35f, false};
            leftSide = !leftSide;
            mix->Add(RenderArpeggioNote(note), note.time, arp.gain * note.velocity, arp);
        }
    }
    if (options.parts & kLeadPart) {
        const bool rock = score.style == MusicStyle::Rock;
        const Placement lead{rock ? 0.35f : 0.55f, 0.08f, 0.22f, rock ? 0.18f : 0.3f, false};
        for (const Note& note : score.lead) {
            if (mix->stopped()) break;
            mix->Add(RenderLead(score.style, note), note.time, lead.gain * note.velocity, lead);
        }
    }

    std::vector<float> out = mix->Finish(score);
    const bool stopped = mix->stopped();
    mix.reset();  // the buses go before the track is levelled and handed on
    if (!options.level || stopped) return out;
    // Level to a steady loudness, then limit softly: no track is louder than another, and no
    // sample reaches full scale.
    double energy = 0.0;
    for (float s : out) energy += static_cast<double>(s) * s;
    const double rms = std::sqrt(energy / static_cast<double>(std::max<size_t>(out.size(), 1)));
    const float scale = rms > 1e-9 ? kTargetRms / static_cast<float>(rms) : 1.0f;
    for (float& s : out) s = SoftClip(s * scale) * 0.98f;
    FadeEdges(out, 2, Frames(0.005), Frames(kTailSeconds * 0.8));
    return out;
}

}  // namespace engine::synth

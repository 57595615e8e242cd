#include "engine/audio/synth/MusicRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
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

// One sound placed in the mix: a drum take, a note or a chord, from its first frame on.
struct Voice {
    size_t order = 0;  // its place in the part: sounds are summed in the score's order
    size_t start = 0;
    std::shared_ptr<const std::vector<float>> left, right;  // the same buffer for mono sounds
    float toLeft = 0.0f, toRight = 0.0f;
    Placement place{};

    size_t end() const { return start + left->size(); }
};

using Buffer = std::shared_ptr<const std::vector<float>>;

Buffer Share(std::vector<float> samples) {
    return std::make_shared<const std::vector<float>>(std::move(samples));
}

Voice Place(size_t order, double time, Buffer left, Buffer right, float gain,
            const Placement& place) {
    Voice voice;
    voice.order = order;
    voice.start = Frames(time);
    voice.left = std::move(left);
    voice.right = std::move(right);
    // Balance pan: the far side fades, the near side stays whole.
    voice.toLeft = gain * std::min(1.0f, 1.0f - place.pan);
    voice.toRight = gain * std::min(1.0f, 1.0f + place.pan);
    voice.place = place;
    return voice;
}

// One part of the score: its sounds in the order they begin, made as they come into reach and
// let go once they have ended.
class Part {
  public:
    using Maker = std::function<Voice(size_t order)>;

    Part(const std::vector<double>& times, Maker make) : make_(std::move(make)) {
        for (size_t i = 0; i < times.size(); ++i) pending_.push_back({Frames(times[i]), i});
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Start& a, const Start& b) { return a.frame < b.frame; });
    }

    // The sounds heard in [from, to), in the score's order.
    const std::vector<Voice>& Sounding(size_t to) {
        bool added = false;
        for (; next_ < pending_.size() && pending_[next_].frame < to; ++next_) {
            active_.push_back(make_(pending_[next_].order));
            added = true;
        }
        if (added) {
            std::sort(active_.begin(), active_.end(),
                      [](const Voice& a, const Voice& b) { return a.order < b.order; });
        }
        return active_;
    }
    void Forget(size_t before) {
        std::erase_if(active_, [before](const Voice& v) { return v.end() <= before; });
    }

  private:
    struct Start {
        size_t frame;
        size_t order;
    };
    Maker make_;
    std::vector<Start> pending_;
    size_t next_ = 0;
    std::vector<Voice> active_;
};

// Electro's pumping: the pads and bass dip under every kick and swell back.
class Pump {
  public:
    Pump(const Score& score, size_t frames) : frames_(frames), sinceKick_(frames) {
        active_ = score.style == MusicStyle::Electro;
        for (const DrumHit& hit : score.drums) {
            if (hit.drum == Drum::Kick) kicks_.push_back(Frames(hit.time));
        }
        std::sort(kicks_.begin(), kicks_.end());
    }
    // The gain at frame i; called for every frame in order.
    float At(size_t i) {
        if (!active_) return 1.0f;
        constexpr float depth = 0.55f;
        while (next_ < kicks_.size() && kicks_[next_] <= i) {
            sinceKick_ = 0;
            ++next_;
        }
        float dip = 0.0f;
        if (sinceKick_ < duck_) {
            // Glide down from wherever the last dip had recovered to.
            const float t = static_cast<float>(sinceKick_) / static_cast<float>(duck_);
            dip = tail_ + (1.0f - tail_) * t;
        } else if (sinceKick_ < frames_) {
            tail_ = (sinceKick_ == duck_ ? 1.0f : tail_ * recover_);
            dip = tail_;
        }
        if (sinceKick_ < frames_) ++sinceKick_;
        return 1.0f - depth * dip;
    }

  private:
    bool active_ = false;
    size_t frames_;
    std::vector<size_t> kicks_;
    size_t duck_ = Frames(0.004);
    float recover_ = DecayFactor(0.09f);
    size_t next_ = 0;
    size_t sinceKick_;  // frames_ until the first kick
    float tail_ = 0.0f;
};

std::vector<double> TimesOf(const std::vector<Note>& notes) {
    std::vector<double> times;
    for (const Note& note : notes) times.push_back(note.time);
    return times;
}

}  // namespace

// The mix, made a block at a time: the parts summed into the dry, pumped and send buses, then
// through the effects.
class ScoreStream::Mixer {
  public:
    static constexpr size_t kBlock = 4096;

    Mixer(const Score& score, uint64_t seed, const RenderOptions& options)
        : score_(score),
          stop_(options.stop),
          rng_(seed ^ 0x51A7E5ull),
          frames_(Frames(score.musicSeconds + kTailSeconds)),
          pump_(score, frames_),
          room_(0.78f, 0.4f),
          echo_(score.stepSeconds * 3.0, 0.38f, 0.45f) {
        const MusicStyle style = score_.style;
        const bool electro = style == MusicStyle::Electro;
        if (options.parts & kDrumPart) AddDrums();
        if (options.parts & kBassPart) {
            pumped_ = pumped_ || (electro && !score_.bass.empty());
            const float gain = style == MusicStyle::Retro ? 0.9f : 0.5f;
            const Placement bass{gain, 0.0f, 0.0f, 0.0f, electro};
            parts_.emplace_back(TimesOf(score_.bass), [this, bass](size_t i) {
                const Note& note = score_.bass[i];
                const Buffer sound = Share(RenderBass(score_.style, note));
                return Place(i, note.time, sound, sound, bass.gain * note.velocity, bass);
            });
        }
        if (options.parts & kChordPart) AddChords();
        if (options.parts & kArpeggioPart) {
            parts_.emplace_back(TimesOf(score_.arpeggio), [this](size_t i) {
                const Note& note = score_.arpeggio[i];
                const Placement arp{0.3f, i % 2 ? -0.35f : 0.35f, 0.1f, 0.35f, false};
                const Buffer sound = Share(RenderArpeggioNote(note));
                return Place(i, note.time, sound, sound, arp.gain * note.velocity, arp);
            });
        }
        if (options.parts & kLeadPart) {
            const bool rock = style == MusicStyle::Rock;
            const Placement lead{rock ? 0.35f : 0.55f, 0.08f, 0.22f, rock ? 0.18f : 0.3f, false};
            parts_.emplace_back(TimesOf(score_.lead), [this, lead](size_t i) {
                const Note& note = score_.lead[i];
                const Buffer sound = Share(RenderLead(score_.style, note));
                return Place(i, note.time, sound, sound, lead.gain * note.velocity, lead);
            });
        }
    }

    size_t frames() const { return frames_; }
    size_t position() const { return position_; }
    // Whoever asked for the track no longer wants it.
    bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

    // The next frames of the mix before levelling, interleaved; returns how many.
    size_t Render(float* out, size_t count) {
        size_t done = 0;
        while (done < count && position_ < frames_ && !stopped()) {
            const size_t block = std::min({kBlock, count - done, frames_ - position_});
            MixBlock(position_, position_ + block, out + 2 * done);
            position_ += block;
            done += block;
        }
        return done;
    }

  private:
    void AddDrums() {
        // Three takes of every drum, used in turn: alike as a drummer's hits, not identical.
        // Every take is made up front, in the order the hits first need them, so the noise they
        // draw is the same however the track is cut into pieces.
        constexpr int kTakes = 3;
        constexpr int kDrumCount = static_cast<int>(Drum::LowTom) + 1;
        std::array<std::array<Buffer, kTakes>, kDrumCount> kit{};
        std::array<int, kDrumCount> next{};
        std::vector<Buffer> takes;
        std::vector<double> times;
        for (const DrumHit& hit : score_.drums) {
            if (stopped()) return;  // the track is given up: no part is heard
            const auto index = static_cast<size_t>(hit.drum);
            auto& take = kit[index][static_cast<size_t>(next[index]++ % kTakes)];
            if (!take) take = Share(RenderDrum(score_.style, hit.drum, rng_));
            takes.push_back(take);
            times.push_back(hit.time);
        }
        parts_.emplace_back(times, [this, takes = std::move(takes)](size_t i) {
            const DrumHit& hit = score_.drums[i];
            const Placement place = DrumPlacement(score_.style, hit.drum);
            return Place(i, hit.time, takes[i], takes[i], place.gain * hit.velocity, place);
        });
    }

    void AddChords() {
        const MusicStyle style = score_.style;
        const float gain = style == MusicStyle::Rock    ? 0.4f
                           : style == MusicStyle::Retro ? 0.8f
                                                        : 1.0f;
        const Placement place{gain, 0.0f, 0.15f, 0.0f, style == MusicStyle::Electro};
        // Tones written at the same moment are struck as one chord.
        std::vector<double> times;
        for (size_t i = 0; i < score_.chords.size();) {
            size_t end = i + 1;
            while (end < score_.chords.size() && score_.chords[end].time == score_.chords[i].time) {
                ++end;
            }
            chordStarts_.push_back(i);
            times.push_back(score_.chords[i].time);
            i = end;
        }
        chordStarts_.push_back(score_.chords.size());
        pumped_ = pumped_ || (place.pumped && !times.empty());
        parts_.emplace_back(times, [this, place](size_t chord) {
            // The chords draw noise, so they are made in the score's order.
            while (chordsMade_ <= chord) {
                const auto from = static_cast<std::ptrdiff_t>(chordStarts_[chordsMade_]);
                const auto to = static_cast<std::ptrdiff_t>(chordStarts_[chordsMade_ + 1]);
                const std::vector<Note> tones(score_.chords.begin() + from,
                                              score_.chords.begin() + to);
                StereoSound sound = RenderChord(score_.style, tones, rng_);
                madeChords_.emplace(
                    chordsMade_, Place(chordsMade_, tones.front().time,
                                       Share(std::move(sound.left)), Share(std::move(sound.right)),
                                       place.gain * tones.front().velocity, place));
                ++chordsMade_;
            }
            auto it = madeChords_.find(chord);
            Voice voice = std::move(it->second);
            madeChords_.erase(it);
            return voice;
        });
    }

    void MixBlock(size_t from, size_t to, float* out) {
        const size_t n = to - from;
        for (auto* bus : {&dryLeft_, &dryRight_, &pumpLeft_, &pumpRight_, &reverb_, &delayLeft_,
                          &delayRight_}) {
            bus->assign(n, 0.0f);
        }
        for (Part& part : parts_) {
            for (const Voice& v : part.Sounding(to)) {
                auto& outLeft = v.place.pumped ? pumpLeft_ : dryLeft_;
                auto& outRight = v.place.pumped ? pumpRight_ : dryRight_;
                const size_t first = std::max(v.start, from);
                const size_t last = std::min(v.end(), to);
                for (size_t at = first; at < last; ++at) {
                    const size_t i = at - v.start;
                    const float l = (*v.left)[i] * v.toLeft;
                    const float r = (*v.right)[i] * v.toRight;
                    const size_t b = at - from;
                    outLeft[b] += l;
                    outRight[b] += r;
                    if (v.place.reverb > 0.0f) reverb_[b] += (l + r) * 0.5f * v.place.reverb;
                    if (v.place.delay > 0.0f) {
                        delayLeft_[b] += l * v.place.delay;
                        delayRight_[b] += r * v.place.delay;
                    }
                }
            }
            part.Forget(to);
        }
        const float dcPole = 1.0f - kTwoPi * 25.0f / kRate;  // removes rumble below ~25 Hz
        for (size_t b = 0; b < n; ++b) {
            float left = dryLeft_[b];
            float right = dryRight_[b];
            if (pumped_) {
                const float pump = pump_.At(from + b);
                left += pumpLeft_[b] * pump;
                right += pumpRight_[b] * pump;
            }
            float wetLeft = 0.0f;
            float wetRight = 0.0f;
            room_.Process(reverb_[b], wetLeft, wetRight);
            echo_.Process(delayLeft_[b], delayRight_[b], wetLeft, wetRight);
            left += wetLeft;
            right += wetRight;
            // One-pole high-pass (DC blocker) on each side.
            const float hpLeft = left - inLeft_ + dcPole * dcLeft_;
            const float hpRight = right - inRight_ + dcPole * dcRight_;
            inLeft_ = left;
            inRight_ = right;
            dcLeft_ = hpLeft;
            dcRight_ = hpRight;
            out[2 * b] = hpLeft;
            out[2 * b + 1] = hpRight;
        }
    }

    const Score& score_;
    const std::atomic<bool>* stop_;
    Rng rng_;
    size_t frames_;
    size_t position_ = 0;
    std::vector<Part> parts_;  // drums, bass, chords, arpeggio, lead: the order they are summed
    std::vector<size_t> chordStarts_;  // first tone of each chord, and the end
    size_t chordsMade_ = 0;
    std::map<size_t, Voice> madeChords_;  // made ahead of their turn to keep the noise in order
    bool pumped_ = false;                 // a pumped part exists
    Pump pump_;
    Reverb room_;
    PingPongDelay echo_;
    float dcLeft_ = 0.0f, dcRight_ = 0.0f, inLeft_ = 0.0f, inRight_ = 0.0f;
    std::vector<float> dryLeft_, dryRight_, pumpLeft_, pumpRight_;
    std::vector<float> reverb_, delayLeft_, delayRight_;
};

ScoreStream::ScoreStream(Score score, uint64_t seed, RenderOptions options)
    : score_(std::move(score)), seed_(seed), options_(options) {
    if (options_.level && !(options_.stop && options_.stop->load(std::memory_order_relaxed))) {
        scale_ = options_.levelScale;
        if (!(scale_ > 0.0f)) {
            // Level to a steady loudness: no track is louder than another.
            Mixer measure(score_, seed_, options_);
            std::vector<float> block(2 * Mixer::kBlock);
            double energy = 0.0;
            while (const size_t made = measure.Render(block.data(), Mixer::kBlock)) {
                for (size_t i = 0; i < 2 * made; ++i) {
                    energy += static_cast<double>(block[i]) * block[i];
                }
            }
            const size_t samples = std::max<size_t>(2 * measure.frames(), 1);
            const double rms = std::sqrt(energy / static_cast<double>(samples));
            scale_ = rms > 1e-9 ? kTargetRms / static_cast<float>(rms) : 1.0f;
        }
    }
    mixer_ = std::make_unique<Mixer>(score_, seed_, options_);
}

ScoreStream::~ScoreStream() = default;

size_t ScoreStream::frames() const {
    return mixer_->frames();
}

size_t ScoreStream::position() const {
    return mixer_->position();
}

bool ScoreStream::stopped() const {
    return mixer_->stopped();
}

size_t ScoreStream::Render(float* out, size_t count) {
    const size_t from = mixer_->position();
    const size_t made = mixer_->Render(out, count);
    if (!options_.level) return made;
    // Limit softly, so no sample reaches full scale; fade in from silence and the tail out.
    const size_t frames = mixer_->frames();
    const size_t fadeIn = std::min(Frames(0.005), frames);
    const size_t fadeOut = std::min(Frames(kTailSeconds * 0.8), frames);
    for (size_t f = 0; f < made; ++f) {
        const size_t frame = from + f;
        const size_t fromEnd = frames - 1 - frame;
        for (size_t c = 0; c < 2; ++c) {
            float& s = out[2 * f + c];
            s = SoftClip(s * scale_) * 0.98f;
            if (frame < fadeIn) s *= static_cast<float>(frame) / static_cast<float>(fadeIn);
            if (fromEnd < fadeOut) s *= static_cast<float>(fromEnd) / static_cast<float>(fadeOut);
        }
    }
    return made;
}

std::vector<float> RenderScore(const Score& score, uint64_t seed, RenderOptions options) {
    if (options.stop && options.stop->load(std::memory_order_relaxed)) return {};
    ScoreStream stream(score, seed, options);
    std::vector<float> out(2 * stream.frames());
    out.resize(2 * stream.Render(out.data(), stream.frames()));
    return out;
}

}  // namespace engine::synth

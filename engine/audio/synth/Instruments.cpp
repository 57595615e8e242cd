/*
 * Synthesises drum hits, bass, chords, arpeggio and lead notes sample by sample, each into a fresh
 * buffer. Drums are built from a falling sine, filtered noise or both, then scaled to a common
 * peak. Pitched notes run oscillators through a filter and an envelope that also fixes the
 * buffer's length. The only state carried between calls is the Rng passed by reference: drums and
 * chords advance it, so the order they are made in changes their sound, while bass, arpeggio and
 * lead notes can be made in any order. Loudness from velocity is left to the mixer.
 */
#include "engine/audio/synth/Instruments.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {
namespace {

// At 44.1 kHz this is a step of about 0.36 ms. The loops test i % kFilterEvery, so frame 0 passes
// the test and the cutoff is set before the first sample goes through the filter.
constexpr size_t kFilterEvery = 16;  // frames between filter cutoff updates

// Sine with a falling pitch: the body of kicks and toms.
struct Sweep {
    float base, depth, time;  // Hz at rest, extra Hz at the start, seconds the drop takes
};

// Drive must not be zero, or the division by tanh(drive) gives NaN. Rock's kick, {55, 95, 0.02},
// starts at 150 Hz and has dropped to about 90 Hz after 20 ms.
std::vector<float> PitchedHit(Sweep sweep, float decay, float seconds, float drive) {
    std::vector<float> out(Frames(seconds));
    double phase = 0.0;
    float amplitude = 1.0f;
    const float fall = DecayFactor(decay);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float hertz = sweep.base + sweep.depth * std::exp(-t / sweep.time);
        // Dividing by tanh(drive) keeps the peak at or below 1 whatever the drive. The decay sits
        // inside the tanh, so the saturation eases off as the hit fades.
        out[i] = std::tanh(drive * amplitude * static_cast<float>(std::sin(kTwoPi * phase))) /
                 std::tanh(drive);
        // Phase is summed in cycles because the pitch moves: multiplying the current frequency by
        // the elapsed time would bend the sweep. It starts at 0, so the first sample is silent.
        phase += hertz / kRate;
        amplitude *= fall;
    }
    return out;
}

// Filtered noise with an exponential decay and a short attack.
struct NoiseShape {
    float highpass;  // Hz
    float bandpass;  // Hz, 0 for none
    // The high-passed part is scaled by 1 - bandMix even when bandpass is 0.
    float bandMix;   // share of the band-passed part
    float decay;     // seconds
    float seconds;
};

// Draws one noise value per frame, so the length of a hit decides how far it moves the generator
// for whatever is made next.
std::vector<float> NoiseHit(NoiseShape shape, Rng& rng) {
    std::vector<float> out(Frames(shape.seconds));
    Svf high, band;
    high.SetCutoff(shape.highpass, 0.2f);
    if (shape.bandpass > 0.0f) band.SetCutoff(shape.bandpass, 0.6f);
    const float fall = DecayFactor(shape.decay);
    const size_t attack = Frames(0.001);
    float amplitude = 1.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float noise = rng.Noise();
        float value = high.Highpass(noise) * (1.0f - shape.bandMix);
        // Both filters hear the same noise sample, so the band is an emphasis within one sound and
        // not a second layer.
        if (shape.bandpass > 0.0f) value += band.Bandpass(noise) * shape.bandMix * 2.0f;
        // The ramp lasts about 44 frames and starts at exactly 0, which avoids a click. If attack
        // were 0 the test would fail first and nothing would be divided by it.
        const float rise = i < attack ? static_cast<float>(i) / static_cast<float>(attack) : 1.0f;
        out[i] = value * amplitude * rise;
        amplitude *= fall;
    }
    return out;
}

// Grows the target to fit a longer sound but never cuts it, so a layer can outlast the one it is
// mixed into.
void MixInto(std::vector<float>& into, const std::vector<float>& sound, float gain) {
    if (into.size() < sound.size()) into.resize(sound.size(), 0.0f);
    for (size_t i = 0; i < sound.size(); ++i) into[i] += sound[i] * gain;
}

std::vector<float> Kick(MusicStyle style, Rng& rng) {
    std::vector<float> out;
    switch (style) {
        case MusicStyle::Rock:
            out = PitchedHit({55, 95, 0.02f}, 0.16f, 0.4f, 1.4f);
            break;
        case MusicStyle::Retro:
            out = PitchedHit({50, 115, 0.035f}, 0.3f, 0.5f, 1.3f);
            break;
        case MusicStyle::Electro:
            out = PitchedHit({47, 130, 0.028f}, 0.3f, 0.5f, 1.7f);
            break;
    }
    // The beater's click.
    const float click = style == MusicStyle::Rock ? 0.35f : 0.2f;
    // The click lasts 0.03 s against a body of 0.4 s or more, so it colours the strike without
    // changing the length.
    MixInto(out, NoiseHit({1500, 3500, 0.5f, 0.004f, 0.03f}, rng), click);
    return out;
}

std::vector<float> Snare(MusicStyle style, Rng& rng) {
    const float tail =
        style == MusicStyle::Retro ? 0.22f : (style == MusicStyle::Rock ? 0.17f : 0.13f);
    std::vector<float> out = PitchedHit({180, 60, 0.01f}, 0.06f, 0.2f, 1.0f);
    for (float& s : out) s *= 0.55f;
    MixInto(out, PitchedHit({330, 40, 0.01f}, 0.04f, 0.15f, 1.0f), 0.25f);
    // The noise runs five times its decay setting, 1.1 s for Retro and 0.65 s for Electro, so it
    // outlasts the 0.2 s body and sets the snare's length.
    MixInto(out, NoiseHit({1200, 4200, 0.35f, tail, tail * 5.0f}, rng), 0.8f);
    return out;
}

std::vector<float> Clap(Rng& rng) {
    // A decay of 10 s over half a second leaves the noise almost level, so the envelope below does
    // the shaping.
    std::vector<float> noise = NoiseHit({600, 1300, 0.8f, 10.0f, 0.5f}, rng);
    // Three quick slaps and a short room tail.
    for (size_t i = 0; i < noise.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float envelope = 0.0f;
        for (float slap : {0.0f, 0.009f, 0.018f}) {
            // Taking the maximum and not the sum keeps the envelope at or below 1 where slaps
            // overlap. At 9 ms the first slap has fallen to about 0.22 and the second lifts it
            // back to 1.
            if (t >= slap) envelope = std::max(envelope, std::exp(-(t - slap) / 0.006f));
        }
        if (t >= 0.026f) envelope = std::max(envelope, 0.8f * std::exp(-(t - 0.026f) / 0.09f));
        noise[i] *= envelope;
    }
    return noise;
}

std::vector<float> Tom(bool high, Rng& rng) {
    std::vector<float> out =
        PitchedHit({high ? 170.0f : 105.0f, high ? 90.0f : 60.0f, 0.05f}, 0.2f, 0.6f, 1.2f);
    MixInto(out, NoiseHit({800, 2500, 0.5f, 0.02f, 0.1f}, rng), 0.25f);
    return out;
}

float Vibrato(float t, float hertz, float semitones, float delay) {
    if (t < delay) return 1.0f;
    const float depth = semitones * std::min(1.0f, (t - delay) / 0.2f);
    return std::exp2(depth * std::sin(kTwoPi * hertz * (t - delay)) / 12.0f);
}

}  // namespace

std::vector<float> RenderDrum(MusicStyle style, Drum drum, Rng& rng) {
    std::vector<float> hit;
    switch (drum) {
        case Drum::Kick:
            hit = Kick(style, rng);
            break;
        case Drum::Snare:
            hit = Snare(style, rng);
            break;
        case Drum::Clap:
            hit = Clap(rng);
            break;
        case Drum::ClosedHat:
            hit = NoiseHit({7000, 10000, 0.4f, 0.03f, 0.15f}, rng);
            break;
        case Drum::OpenHat:
            hit = NoiseHit({6500, 9000, 0.4f, 0.2f, 0.7f}, rng);
            break;
        case Drum::Crash:
            hit = NoiseHit({3500, 6000, 0.3f, 0.9f, 3.0f}, rng);
            break;
        case Drum::HighTom:
            hit = Tom(true, rng);
            break;
        case Drum::LowTom:
            hit = Tom(false, rng);
            break;
    }
    // Since the peak is set last, the gains inside the drum functions only balance a drum's layers
    // against each other; raising them all together changes nothing.
    NormalizePeak(hit, 1.0f);  // the mix sets each drum's level
    return hit;
}

// Velocity here only opens the filter, in Retro and Electro; Rock ignores it. At velocity 1
// Electro's cutoff starts at 2380 Hz and is near 990 Hz after 0.09 s.
std::vector<float> RenderBass(MusicStyle style, const Note& note) {
    const float hertz = NoteFrequency(note.pitch);
    const auto held = static_cast<float>(note.length);
    Envelope envelope = style == MusicStyle::Rock    ? Envelope(0.002f, 0.3f, 0.6f, 0.04f, held)
                        : style == MusicStyle::Retro ? Envelope(0.002f, 0.1f, 0.5f, 0.03f, held)
                                                     : Envelope(0.002f, 0.2f, 0.7f, 0.03f, held);
    std::vector<float> out(envelope.frames());
    Oscillator main, second, sub;
    Svf filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        if (i % kFilterEvery == 0) {
            switch (style) {
                case MusicStyle::Rock:
                    filter.SetCutoff(250 + 1400 * std::exp(-t / 0.12f), 0.1f);
                    break;
                case MusicStyle::Retro:
                    filter.SetCutoff(200 + 1600 * note.velocity * std::exp(-t / 0.06f), 0.35f);
                    break;
                case MusicStyle::Electro:
                    filter.SetCutoff(180 + 2200 * note.velocity * std::exp(-t / 0.09f), 0.25f);
                    break;
            }
        }
        float raw = 0.0f;
        switch (style) {
            case MusicStyle::Rock:
                raw = FastTanh(2.5f * (0.8f * main.Saw(hertz) + 0.3f * second.Square(hertz)));
                break;
            case MusicStyle::Retro:
                // The 0.3 % detune makes the two oscillators drift slowly against each other,
                // about one beat every three seconds at 110 Hz.
                raw = 0.5f * main.Square(hertz, 0.4f) + 0.5f * second.Saw(hertz * 1.003f);
                break;
            case MusicStyle::Electro:
                raw = 0.7f * main.Saw(hertz) + 0.5f * sub.Sine(hertz * 0.5f);
                break;
        }
        out[i] = filter.Lowpass(raw) * envelope.Next();
    }
    return out;
}

// The first tone supplies the length and brightness for the whole chord; the others add only their
// pitch. No tones gives two empty buffers and draws nothing from the generator.
StereoSound RenderChord(MusicStyle style, const std::vector<Note>& tones, Rng& rng) {
    StereoSound out;
    if (tones.empty()) return out;
    const Note& first = tones.front();
    const auto held = static_cast<float>(first.length);
    // Rock chords held under 0.2 s get a shorter envelope and a darker filter, like damped
    // strings.
    const bool muted = style == MusicStyle::Rock && held < 0.2f;
    auto makeEnvelope = [&] {
        switch (style) {
            case MusicStyle::Rock:
                return muted ? Envelope(0.002f, 0.08f, 0.3f, 0.04f, held)
                             : Envelope(0.003f, 0.6f, 0.6f, 0.15f, held);
            case MusicStyle::Retro:
                return Envelope(0.12f, 0.5f, 0.75f, 0.4f, held);
            case MusicStyle::Electro:
                break;
        }
        return Envelope(0.008f, 0.4f, 0.7f, 0.25f, held);
    };
    const float brightness = std::clamp(first.brightness, 0.0f, 1.0f);
    // Squaring keeps middling brightness dark: 0.5 gives 1400 Hz here, while Retro's straight line
    // below gives 1550 Hz. Rock replaces the value and ignores brightness.
    float cutoff = 400.0f + 4000.0f * brightness * brightness;
    if (style == MusicStyle::Retro) cutoff = 300.0f + 2500.0f * brightness;
    if (style == MusicStyle::Rock) cutoff = muted ? 900.0f : 3500.0f;

    // Each side is its own take: detuned apart, so the chord sounds wide.
    for (int side = 0; side < 2; ++side) {
        // Next() advances the envelope, so each side needs its own. Both are built alike, which
        // keeps left and right the same length; the mixer takes the end of a sound from the left
        // buffer alone.
        Envelope envelope = makeEnvelope();
        std::vector<float>& buffer = side == 0 ? out.left : out.right;
        buffer.resize(envelope.frames());
        const float sign = side == 0 ? -1.0f : 1.0f;
        std::vector<Oscillator> oscillators;
        std::vector<float> frequencies;
        for (const Note& tone : tones) {
            const float hertz = NoteFrequency(tone.pitch);
            // Two voices per tone, a few cents either side of the note.
            const float spread = style == MusicStyle::Rock ? 0.004f : 0.008f;
            // The offsets are frequency ratios, mirrored between the sides. At 440 Hz outside
            // Rock, the left gets about 436.5 and 441.4 Hz, the right 443.5 and 438.6 Hz.
            for (float cents : {sign * spread, -sign * spread * 0.4f}) {
                // One draw per voice, left side first: a three-tone chord takes twelve. Changing
                // the number or order of draws alters every chord that follows.
                oscillators.emplace_back(rng.Uniform());
                frequencies.push_back(hertz * (1.0f + cents));
            }
        }
        Svf filter, body;
        filter.SetCutoff(cutoff, style == MusicStyle::Rock ? 0.3f : 0.15f);
        body.SetCutoff(90.0f);
        // Averaging the voices keeps the drive into Rock's clipper from rising with the number of
        // tones.
        const float voiceGain = 1.0f / static_cast<float>(oscillators.size());
        for (size_t i = 0; i < buffer.size(); ++i) {
            float sum = 0.0f;
            for (size_t o = 0; o < oscillators.size(); ++o) {
                sum += oscillators[o].Saw(frequencies[o]);
            }
            sum *= voiceGain;
            // The level is applied after the clipper and filters, so the distortion stays as thick
            // while the chord fades.
            const float level = envelope.Next();
            float value = 0.0f;
            if (style == MusicStyle::Rock) {
                // An overdriven guitar: the amp clips the whole chord, the cabinet rounds it.
                value = body.Highpass(filter.Lowpass(FastTanh(5.0f * sum))) * level;
            } else {
                value = filter.Lowpass(sum) * level;
            }
            buffer[i] = value;
        }
    }
    return out;
}

// The same in every style. The cutoff drops from 4300 Hz to about 2090 Hz within 50 ms, giving
// each note a bright pluck.
std::vector<float> RenderArpeggioNote(const Note& note) {
    const float hertz = NoteFrequency(note.pitch);
    Envelope envelope(0.001f, 0.12f, 0.0f, 0.03f, static_cast<float>(note.length));
    std::vector<float> out(envelope.frames());
    Oscillator oscillator;
    Svf filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        if (i % kFilterEvery == 0) filter.SetCutoff(800 + 3500 * std::exp(-t / 0.05f), 0.3f);
        out[i] = filter.Lowpass(oscillator.Square(hertz)) * envelope.Next();
    }
    return out;
}

// Each style has its own oscillator mix and vibrato, and the filters run before the envelope, so a
// fading note keeps its tone.
std::vector<float> RenderLead(MusicStyle style, const Note& note) {
    const float hertz = NoteFrequency(note.pitch);
    const auto held = static_cast<float>(note.length);
    Envelope envelope = style == MusicStyle::Rock    ? Envelope(0.005f, 0.5f, 0.8f, 0.1f, held)
                        : style == MusicStyle::Retro ? Envelope(0.006f, 0.3f, 0.7f, 0.12f, held)
                                                     : Envelope(0.006f, 0.3f, 0.75f, 0.08f, held);
    std::vector<float> out(envelope.frames());
    Oscillator a, b, c;
    Svf filter, body;
    body.SetCutoff(200.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float raw = 0.0f;
        if (style == MusicStyle::Rock) {
            const float f = hertz * Vibrato(t, 6.0f, 0.3f, 0.15f);
            if (i % kFilterEvery == 0) filter.SetCutoff(2800.0f, 0.3f);
            raw = body.Highpass(filter.Lowpass(FastTanh(3.0f * (a.Saw(f) + b.Saw(f * 1.003f)))));
        } else if (style == MusicStyle::Retro) {
            const float f = hertz * Vibrato(t, 5.0f, 0.2f, 0.2f);
            if (i % kFilterEvery == 0) filter.SetCutoff(1800 + 2000 * std::exp(-t / 0.2f), 0.2f);
            raw = filter.Lowpass(0.6f * a.Square(f, 0.35f) + 0.4f * b.Saw(f * 1.002f));
        } else {
            const float f = hertz * Vibrato(t, 5.5f, 0.15f, 0.18f);
            if (i % kFilterEvery == 0) filter.SetCutoff(1200 + 3500 * std::exp(-t / 0.15f), 0.25f);
            // The saws sit 0.35 % below and above the note, beating at about 3 Hz at 440 Hz, while
            // the square holds the true pitch between them.
            raw = filter.Lowpass(0.45f * a.Saw(f * 0.9965f) + 0.45f * b.Saw(f * 1.0035f) +
                                 0.3f * c.Square(f));
        }
        out[i] = raw * envelope.Next();
    }
    return out;
}

}  // namespace engine::synth

/*
 * Composes a track as lists of timed notes and drum hits. The Composer's constructor draws tempo,
 * key, progressions and motifs and lays out the sections; Build then gives each bar its chord
 * before writing any part, because bass, chords, arpeggio and lead all read those chords. The
 * random choices share one generator, so their order is part of the result: adding, dropping or
 * moving a draw can change whatever is composed after it for the same seed. Parts are appended
 * section by section, and within a bar pattern by pattern, so the drum list is not sorted by time.
 */
#include "engine/audio/synth/Score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/audio/synth/SynthTools.h"

namespace engine::synth {
namespace {

// Semitones above the tonic for degrees 0 to 6; DegreeToMidi handles octaves separately.
constexpr std::array<int, 7> kMinorScale = {0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kMajorScale = {0, 2, 4, 5, 7, 9, 11};
constexpr int kStepsPerBar = 16;

using Progression = std::array<int, 4>;
// Chord roots as scale degrees, one chord a bar.
constexpr Progression kMinorProgressions[] = {
    {0, 5, 2, 6},  // i VI III VII
    {0, 6, 5, 6},  // i VII VI VII
    {0, 3, 5, 4},  // i iv VI v
    {5, 6, 0, 0},  // VI VII i i
    {0, 5, 3, 6},  // i VI iv VII
};
// Needs as many rows as the minor table, because the constructor draws the row number from the
// minor table's size for both modes.
constexpr Progression kMajorProgressions[] = {
    {0, 4, 5, 3},  // I V vi IV
    {5, 3, 0, 4},  // vi IV I V
    {0, 5, 3, 4},  // I vi IV V
    {3, 4, 0, 0},  // IV V I I
    {0, 3, 5, 4},  // I IV vi V
};

// C++'s % keeps the sign of the dividend, so a degree below the tonic needs the second step: -1
// gives 6, not -1.
int Mod7(int degree) {
    return ((degree % 7) + 7) % 7;
}

struct StyleSheet {
    float bpmLow, bpmHigh;
    bool major;
};

// Electro leaves the switch and shares the final return, which also covers a value outside the
// enum.
StyleSheet SheetOf(MusicStyle style) {
    switch (style) {
        case MusicStyle::Rock:
            return {144.0f, 152.0f, false};
        case MusicStyle::Retro:
            return {108.0f, 116.0f, true};
        case MusicStyle::Electro:
            break;
    }
    return {126.0f, 130.0f, false};
}

// Intro, verse and chorus pairs, a breakdown before the last chorus in longer tracks, an outro.
std::vector<Section> Arrange(double barSeconds, float seconds) {
    std::vector<SectionKind> kinds;
    auto barsOf = [](SectionKind kind) {
        return kind == SectionKind::Verse || kind == SectionKind::Chorus ? 8 : 4;
    };
    // A negative length counts as zero and gets the shortest form.
    const double needed = std::max(0.0, static_cast<double>(seconds));
    // The short form is 4 + 8 + 8 + 4 = 24 bars, which at 128 bpm (1.875 s a bar) covers up to 45
    // s.
    if (24 * barSeconds >= needed) {
        kinds = {SectionKind::Intro, SectionKind::Verse, SectionKind::Chorus, SectionKind::Outro};
    } else {
        // Intro, breakdown, last chorus and outro take 20 bars and each verse and chorus pair 16.
        // For 90 s at 1.875 s a bar, one pair gives 36 bars or 67.5 s, so a second is added: 52
        // bars, 97.5 s. These figures must change together with barsOf and the list of kinds.
        int pairs = 1;
        while ((20 + 16 * pairs) * barSeconds < needed) ++pairs;
        kinds.push_back(SectionKind::Intro);
        for (int i = 0; i < pairs; ++i) {
            kinds.push_back(SectionKind::Verse);
            kinds.push_back(SectionKind::Chorus);
        }
        kinds.insert(kinds.end(),
                     {SectionKind::Breakdown, SectionKind::Chorus, SectionKind::Outro});
    }
    std::vector<Section> sections;
    // Sections follow each other without gaps from bar 0, so the end of the last one is the length
    // of the track.
    int bar = 0;
    for (SectionKind kind : kinds) {
        sections.push_back({kind, bar, barsOf(kind)});
        bar += barsOf(kind);
    }
    return sections;
}

// A two-bar melodic idea: rhythm in sixteenths and a contour in scale steps from the phrase's
// anchor; the pitches are fitted to the chords when it is played.
struct MotifNote {
    int step;    // 0..31
    int length;  // sixteenths
    int offset;  // scale degrees from the anchor
};
using Motif = std::vector<MotifNote>;

// Picks the starting steps first, then gives each a length and a contour. A higher density makes
// more starts likely, and longest caps each note in sixteenths. Starts stop at step 27, which
// leaves the end of the second bar for the last note to ring or rest.
Motif MakeMotif(Rng& rng, float density, int longest) {
    std::vector<int> starts;
    for (int step = 0; step < 28; ++step) {
        // Stronger positions in the bar are likelier to carry a note. At density 0.5 a plain beat
        // has a chance of 0.6 × 0.5 × 1.4 = 0.42, an odd sixteenth only 0.084.
        float weight = 0.12f;
        if (step % 16 == 0) {
            weight = 1.0f;
        } else if (step % 8 == 0) {
            weight = 0.85f;
        } else if (step % 4 == 0) {
            weight = 0.6f;
        } else if (step % 2 == 0) {
            weight = 0.35f;
        }
        // Step 0 is taken without a draw, so the motif is never empty.
        if (step == 0 || rng.Chance(weight * density * 1.4f)) starts.push_back(step);
    }
    // No long holes inside the phrase: a tune keeps moving until its final rest.
    for (size_t i = 0; i < starts.size(); ++i) {
        const int next = i + 1 < starts.size() ? starts[i + 1] : 28;
        // The added start is the midpoint rounded down to an even step: between 3 and 12 it is 15
        // / 2 = 7, then 6. With a gap of at least 7 it falls strictly between its neighbours, so
        // the starts stay sorted and distinct.
        if (next - starts[i] > 6)
            starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          (starts[i] + next) / 2 & ~1);
    }
    // Repeated entries act as weights: six of the twelve are single steps, and only two are leaps
    // of three.
    constexpr int moves[] = {-2, -1, -1, -1, 0, 1, 1, 1, 2, 2, 3, -3};
    Motif motif;
    int contour = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        // The last note is measured to the end of the second bar, step 32, not to 28, so it may
        // ring into the closing rest.
        const int next = i + 1 < starts.size() ? starts[i + 1] : 32;
        int length = std::clamp(next - starts[i], 1, longest);
        if (length > 1 && rng.Chance(0.2f)) length = std::max(1, length / 2);  // detached
        if (i > 0) {
            // Drawn even when a leap overrides it below, so the number of draws does not depend on
            // the contour.
            const int move = moves[rng.Below(static_cast<int>(std::size(moves)))];
            // A leap is answered by a step back, as a singer would.
            const int previous = motif[i - 1].offset - (i > 1 ? motif[i - 2].offset : 0);
            // Only a move of three or more counts as a leap: after 0 to 3 the next offset is 2,
            // whatever was drawn.
            contour += std::abs(previous) >= 3 ? (previous > 0 ? -1 : 1) : move;
        }
        // Keeps the tune within a narrow span around its anchor however the moves add up.
        contour = std::clamp(contour, -3, 5);
        motif.push_back({starts[i], length, contour});
    }
    return motif;
}

// The motif with its last notes bent: the answer to the first phrase.
Motif Vary(const Motif& motif, Rng& rng) {
    Motif varied = motif;
    // One bend serves the whole second bar, so its shape is kept apart from notes that meet the
    // limits: offsets 1, 2, 5 bent up become 3, 4, 6.
    const int bend = rng.Chance(0.5f) ? 2 : -2;
    for (MotifNote& n : varied) {
        if (n.step >= 16) n.offset = std::clamp(n.offset + bend, -3, 6);
    }
    return varied;
}

// The first bar of the motif, then a held note that comes home to the chord.
Motif Cadence(const Motif& motif, Rng& rng) {
    Motif ending;
    for (const MotifNote& n : motif) {
        // A note that would cross into the second bar is cut at the bar line, to make room for the
        // landing: step 14 with length 4 keeps 2.
        if (n.step < 16) ending.push_back({n.step, std::min(n.length, 16 - n.step), n.offset});
    }
    // The landing note lasts 12 or 10 sixteenths and ends at step 28 either way, leaving a beat of
    // rest. Its offset 0 is the anchor itself; at this length PlayMotif moves it to a chord tone.
    const int landing = rng.Chance(0.5f) ? 16 : 18;
    ending.push_back({landing, 28 - landing, 0});
    return ending;
}

// Good for one score: the constructor makes the choices that hold for the whole track, and Build
// spends them.
class Composer {
  public:
    Composer(MusicStyle style, uint64_t seed, float seconds) : rng_(seed ^ 0xA5A5F00Dull) {
        const StyleSheet sheet = SheetOf(style);
        score_.style = style;
        score_.major = sheet.major;
        score_.bpm = std::round(rng_.Range(sheet.bpmLow, sheet.bpmHigh));
        // A beat is four steps: at 128 bpm a step is 60 / 128 / 4 = 0.1171875 s and a bar 1.875 s.
        score_.stepSeconds = 60.0 / score_.bpm / 4.0;
        score_.barSeconds = score_.stepSeconds * kStepsPerBar;
        constexpr int tonics[] = {40, 41, 42, 43, 44, 45, 46, 47};  // E2 .. B2
        score_.keyRoot = tonics[rng_.Below(static_cast<int>(std::size(tonics)))];
        score_.sections = Arrange(score_.barSeconds, seconds);
        const Section& last = score_.sections.back();
        bars_ = last.firstBar + last.bars;
        score_.musicSeconds = bars_ * score_.barSeconds;

        const auto* progressions = sheet.major ? kMajorProgressions : kMinorProgressions;
        const int count = static_cast<int>(std::size(kMinorProgressions));
        const int verse = rng_.Below(count);
        // Adding 1 to count - 1 before wrapping can never come back to the verse's row, so the two
        // progressions differ. With verse 3 and a draw of 2, the chorus takes (3 + 1 + 2) % 5 = 1.
        const int chorus = (verse + 1 + rng_.Below(count - 1)) % count;
        verseChords_ = progressions[verse];
        chorusChords_ = progressions[chorus];

        // Both motifs are made once and reused by every section of their kind, which is what makes
        // the tune recognisable. The chorus gets more notes and longer ones.
        verseMotif_ = MakeMotif(rng_, 0.5f, 4);
        chorusMotif_ = MakeMotif(rng_, 0.6f, 6);
    }

    Score Build() {
        // Has to come first: Chord indexes barChords, which is empty until this call.
        AssignChords();
        for (const Section& section : score_.sections) {
            for (int i = 0; i < section.bars; ++i) {
                const int bar = section.firstBar + i;
                const bool lastBar = i == section.bars - 1;
                WriteDrums(section, i, bar, lastBar);
                WriteBass(section, i, bar);
                WriteChords(section, i, bar);
            }
            // The lead is written per section, not per bar, because its phrases span two bars.
            WriteLead(section);
        }
        // The score is moved out, so a second Build would start from a moved-from score.
        return std::move(score_);
    }

  private:
    // The step may exceed 15 and then runs into the following bars; PlayMotif relies on this for
    // steps up to 31.
    double At(int bar, double step) const {
        return score_.BarStart(bar) + step * score_.stepSeconds;
    }
    // Unchecked: the bar must lie in 0..bars_ - 1.
    int Chord(int bar) const { return score_.barChords[static_cast<size_t>(bar)]; }
    int Midi(int degree, int octaveShift = 0) const {
        return DegreeToMidi(degree, score_.keyRoot, score_.major) + 12 * octaveShift;
    }
    bool IsStyle(MusicStyle s) const { return score_.style == s; }

    void AssignChords() {
        score_.barChords.assign(static_cast<size_t>(bars_), 0);
        for (const Section& section : score_.sections) {
            const bool chorusLike = section.kind == SectionKind::Chorus ||
                                    section.kind == SectionKind::Breakdown ||
                                    section.kind == SectionKind::Outro;
            const Progression& progression = chorusLike ? chorusChords_ : verseChords_;
            for (int i = 0; i < section.bars; ++i) {
                // The progression restarts with each section, so an eight-bar section plays it
                // twice and a four-bar one once.
                score_.barChords[static_cast<size_t>(section.firstBar + i)] = progression[i % 4];
            }
        }
        // Overrides whatever the outro's progression ends on; the final bass note and chord read
        // it.
        score_.barChords.back() = 0;  // the track ends at home
    }

    // One bar of a drum written as sixteen characters: 'x' accent, 'o' normal, 'g' ghost.
    void Pattern(int bar, Drum drum, const char* steps, float velocity) {
        // Stops early at the end of a shorter string. Any character other than x, o and g is a
        // rest and never reaches Hit.
        for (int s = 0; s < kStepsPerBar && steps[s]; ++s) {
            float v = 0.0f;
            if (steps[s] == 'x') v = velocity;
            if (steps[s] == 'o') v = velocity * 0.7f;
            if (steps[s] == 'g') v = velocity * 0.35f;
            if (v > 0.0f) Hit(At(bar, s), drum, v);
        }
    }
    void Hit(double time, Drum drum, float velocity) {
        const float human = 1.0f + 0.06f * rng_.Noise();  // no two hits alike
        // The clamp matters for loud hits: a velocity of 1.0 varied upwards is cut back to 1.
        score_.drums.push_back({time, drum, std::clamp(velocity * human, 0.0f, 1.0f)});
    }

    // A fill over the last beats of a section, leading into the next one.
    void Fill(int bar) {
        // The fill is added on top of the bar's usual pattern and replaces nothing. The snare roll
        // climbs through 0.45, 0.57, 0.69 and 0.81 before the variation in Hit.
        switch (rng_.Below(3)) {
            case 0:  // snare roll, growing
                for (int s = 12; s < 16; ++s) {
                    Hit(At(bar, s), Drum::Snare, 0.45f + 0.12f * (s - 12));
                }
                break;
            case 1:  // toms down
                for (int s = 8; s < 16; s += 2) {
                    Hit(At(bar, s), s < 12 ? Drum::HighTom : Drum::LowTom, 0.8f);
                }
                Hit(At(bar, 15), Drum::Snare, 0.7f);
                break;
            default:  // snare and toms in sixteenths
                for (int s = 12; s < 16; ++s) {
                    Hit(At(bar, s), s % 2 ? Drum::LowTom : Drum::Snare, 0.75f);
                }
                break;
        }
    }

    // Here index counts bars within the section and bar within the track. The final bar is settled
    // before the style is looked at, so all styles end alike.
    void WriteDrums(const Section& section, int index, int bar, bool lastBar) {
        const bool finalBar = bar == bars_ - 1;
        if (finalBar) {  // the last downbeat rings out alone
            Hit(At(bar, 0), Drum::Kick, 1.0f);
            Hit(At(bar, 0), Drum::Crash, 0.9f);
            return;
        }
        const SectionKind kind = section.kind;
        if (index == 0 && (kind == SectionKind::Chorus || kind == SectionKind::Outro)) {
            Hit(At(bar, 0), Drum::Crash, 0.85f);
        }
        // Breakdowns are left out because the style functions shape their last bar themselves. The
        // outro needs no fill, as its last bar is the final one.
        const bool fill = lastBar && (kind == SectionKind::Verse || kind == SectionKind::Chorus ||
                                      kind == SectionKind::Intro);
        switch (score_.style) {
            case MusicStyle::Electro:
                ElectroDrums(kind, index, bar, fill);
                break;
            case MusicStyle::Rock:
                RockDrums(kind, index, bar, fill);
                break;
            case MusicStyle::Retro:
                RetroDrums(kind, index, bar, fill);
                break;
        }
    }

    void ElectroDrums(SectionKind kind, int index, int bar, bool fill) {
        if (kind == SectionKind::Breakdown) {
            Pattern(bar, Drum::ClosedHat, "..o...o...o...o.", 0.5f);
            if (index < 2) {
                Pattern(bar, Drum::Clap, "............x...", 0.7f);
            } else {  // the build: eighths, then sixteenths, rising
                // In the third bar eighths rise from 0.3 to 0.86; in the fourth sixteenths rise
                // from 0.45 to 1.05, which Hit limits to 1. This counts on a breakdown of four
                // bars.
                for (int s = 0; s < 16; s += index == 2 ? 2 : 1) {
                    Hit(At(bar, s), Drum::Snare, 0.3f + 0.04f * s + 0.15f * (index - 2));
                }
            }
            return;
        }
        Pattern(bar, Drum::Kick, "x...x...x...x...", 0.95f);
        if (kind == SectionKind::Intro && index < 2) {
            Pattern(bar, Drum::ClosedHat, "..o...o...o...o.", 0.6f);
            return;
        }
        Pattern(bar, Drum::Clap, "....x.......x...", 0.8f);
        if (kind == SectionKind::Chorus) {
            // Falls on the same steps as the clap, to thicken the backbeat in the chorus.
            Pattern(bar, Drum::Snare, "....x.......x...", 0.5f);
            Pattern(bar, Drum::OpenHat, "..x...x...x...x.", 0.55f);
            Pattern(bar, Drum::ClosedHat, "gogggogggogggogg", 0.55f);
        } else {
            Pattern(bar, Drum::ClosedHat, "gxggoxggoxggoxgg", 0.5f);
        }
        if (fill) Fill(bar);
    }

    void RockDrums(SectionKind kind, int index, int bar, bool fill) {
        // The first intro bar has no drums and the second only hats; bars three and four go on to
        // the verse beat below, fill included.
        if (kind == SectionKind::Intro && index < 2) {
            if (index == 1) Pattern(bar, Drum::ClosedHat, "o.o.o.o.o.o.o.o.", 0.5f);
            return;
        }
        if (kind == SectionKind::Breakdown) {  // half time
            // The tempo stays the same; the slower feel comes from one snare on step 8 in place of
            // two on steps 4 and 12.
            Pattern(bar, Drum::Kick, "x.........x.....", 0.85f);
            Pattern(bar, Drum::Snare, "........x.......", 0.8f);
            Pattern(bar, Drum::ClosedHat, "o...o...o...o...", 0.5f);
            if (index == 3) Fill(bar);
            return;
        }
        if (kind == SectionKind::Chorus) {
            Pattern(bar, Drum::Kick, "x.....x.x.x.....", 0.95f);
            Pattern(bar, Drum::Snare, "....x.......x..g", 0.9f);
            Pattern(bar, Drum::OpenHat, "o.o.o.o.o.o.o.o.", 0.45f);
            // Marks the second half of the eight-bar chorus; the crash on its first bar comes from
            // WriteDrums.
            if (index == 4) Hit(At(bar, 0), Drum::Crash, 0.7f);
        } else {
            Pattern(bar, Drum::Kick, "x.......x.x.....", 0.95f);
            Pattern(bar, Drum::Snare, "....x.......x...", 0.9f);
            Pattern(bar, Drum::ClosedHat, "x.o.x.o.x.o.x.o.", 0.55f);
        }
        if (fill) Fill(bar);
    }

    void RetroDrums(SectionKind kind, int index, int bar, bool fill) {
        if (kind == SectionKind::Intro && index < 2) {
            Pattern(bar, Drum::ClosedHat, "xgogxgogxgogxgog", 0.45f);
            Pattern(bar, Drum::Kick, "x.......x.......", 0.8f);
            return;
        }
        if (kind == SectionKind::Breakdown) {
            Pattern(bar, Drum::ClosedHat, "o.o.o.o.o.o.o.o.", 0.45f);
            Pattern(bar, Drum::Snare, "............x...", 0.75f);
            // The fill flag is false in a breakdown, so the last of its four bars asks for one
            // here.
            if (index == 3) Fill(bar);
            return;
        }
        Pattern(bar, Drum::Snare, "....x.......x...", 0.9f);
        Pattern(bar, Drum::ClosedHat, "xgogxgogxgogxgog", 0.5f);
        if (kind == SectionKind::Chorus) {
            Pattern(bar, Drum::Kick, "x.......x.x.....", 0.95f);
            Pattern(bar, Drum::Clap, "....x.......x...", 0.55f);
            Pattern(bar, Drum::OpenHat, "..............o.", 0.6f);
        } else {
            Pattern(bar, Drum::Kick, "x.......x.......", 0.95f);
        }
        if (fill) Fill(bar);
    }

    void BassNote(int bar, double step, double steps, int midi, float velocity) {
        // Held for nine tenths of its steps, so repeated notes stay apart: two steps of 0.125 s
        // sound for 0.225 s.
        score_.bass.push_back(
            {At(bar, step), steps * score_.stepSeconds * 0.9, static_cast<float>(midi), velocity});
    }

    // The bass register: the chord root between a fourth below and a fifth above the tonic.
    int BassRoot(int degree) const {
        int midi = Midi(Mod7(degree));
        // Only roots more than a fifth above the tonic drop an octave. In minor, degree 4 stays at
        // +7, while degree 5 goes from +8 to -4 and degree 6 from +10 to -2.
        if (midi > score_.keyRoot + 7) midi -= 12;
        return midi;
    }

    void WriteBass(const Section& section, int index, int bar) {
        const int root = BassRoot(Chord(bar));
        const SectionKind kind = section.kind;
        if (bar == bars_ - 1) {
            BassNote(bar, 0, 14, root, 0.9f);
            return;
        }
        if (kind == SectionKind::Intro && index < 2) return;
        if (kind == SectionKind::Breakdown) {
            // One note covers two bars: 30 steps, of which BassNote holds 27, on the root of the
            // first bar.
            if (index % 2 == 0) BassNote(bar, 0, 30, root, 0.6f);
            return;
        }
        switch (score_.style) {
            case MusicStyle::Electro:
                if (kind == SectionKind::Chorus) {
                    for (int s = 0; s < 16; ++s) {
                        if (s % 4 == 0) continue;  // the kick has the downbeats
                        // Each beat gets the root on its second and third sixteenths and the
                        // octave on its fourth.
                        BassNote(bar, s, 1, s % 4 == 3 ? root + 12 : root, 0.85f);
                    }
                } else {
                    for (int s = 2; s < 16; s += 4) BassNote(bar, s, 2, root, 0.85f);
                }
                break;
            case MusicStyle::Rock:
                for (int s = 0; s < 16; s += 2) {
                    const bool pop = kind == SectionKind::Chorus && (s == 6 || s == 14);
                    BassNote(bar, s, 2, pop ? root + 12 : root, s % 4 == 0 ? 0.9f : 0.75f);
                }
                break;
            case MusicStyle::Retro:
                for (int s = 0; s < 16; ++s) {
                    BassNote(bar, s, 1, s % 4 == 2 ? root + 12 : root, s % 2 ? 0.6f : 0.85f);
                }
                break;
        }
        // Walk up or down into the next bar's chord now and then.
        const int nextBar = bar + 1;
        // The final bar has returned above, so the last approach leads into the closing tonic.
        // Chance is drawn only where the chord changes.
        if (nextBar < bars_ && Chord(nextBar) != Chord(bar) && rng_.Chance(0.45f)) {
            const int next = Chord(nextBar);
            // The approach note is a scale step from the next root, then folded into the bass
            // register: before the minor tonic, the step below is degree -1, which lands at -2
            // semitones.
            const int approach = BassRoot(next + (rng_.Chance(0.5f) ? 1 : -1));
            // Clears the last two steps so that the approach replaces the pattern's notes there.
            // Looking at time alone is enough because the bass is written bar by bar and nothing
            // later is in the list yet; the small margin absorbs rounding.
            std::erase_if(score_.bass, [&](const Note& n) { return n.time >= At(bar, 14) - 1e-9; });
            BassNote(bar, 14, 2, approach, 0.8f);
        }
    }

    // Chord tones placed around the middle of the keyboard, so the voicing moves little.
    std::vector<int> Voicing(int degree, bool power) const {
        std::vector<int> tones;
        // The window runs six semitones either side of this centre. It has to be at least an
        // octave wide, or the two loops in place could miss it. With tonic 45 the centre is 64 and
        // the window 58..70.
        const int centre = score_.keyRoot + 19;
        auto place = [centre](int midi) {
            while (midi < centre - 6) midi += 12;
            while (midi > centre + 6) midi -= 12;
            return midi;
        };
        // Root, fifth and octave leave out the third, so the same shape serves major and minor
        // chords.
        if (power) {
            const int root = place(Midi(Mod7(degree))) - 12;
            return {root, root + 7, root + 12};
        }
        // Every second degree gives root, third and fifth, each placed on its own, which yields
        // inversions. The minor tonic chord on 45 becomes 69, 60, 64 and is sorted to 60, 64, 69;
        // WriteArpeggio needs that rising order.
        for (int t = 0; t < 3; ++t) tones.push_back(place(Midi(Mod7(degree + 2 * t))));
        std::sort(tones.begin(), tones.end());
        return tones;
    }

    void ChordNotes(int bar, double step, double steps, float velocity, float brightness,
                    bool power) {
        for (int midi : Voicing(Chord(bar), power)) {
            // Unlike the bass, chords are held for their full steps, so one that fills the bar
            // meets the next.
            score_.chords.push_back({At(bar, step), steps * score_.stepSeconds,
                                     static_cast<float>(midi), velocity, brightness});
        }
    }

    void WriteChords(const Section& section, int index, int bar) {
        const SectionKind kind = section.kind;
        const bool power = IsStyle(MusicStyle::Rock);
        const bool finalBar = bar == bars_ - 1;
        float brightness = kind == SectionKind::Chorus ? 1.0f : 0.75f;
        // Opens over the four intro bars as 0.15, 0.35, 0.55, 0.75, arriving at the verse's
        // brightness.
        if (kind == SectionKind::Intro) brightness = 0.15f + 0.2f * static_cast<float>(index);
        if (kind == SectionKind::Breakdown) brightness = 0.5f;
        if (finalBar) {
            ChordNotes(bar, 0, 12, 0.9f, 0.8f, power);
            return;
        }
        if (power && kind == SectionKind::Verse) {  // palm-muted eighths
            // Each chord sounds for one step of the two it occupies; the gap and the low
            // brightness make the muted effect.
            for (int s = 0; s < 16; s += 2) ChordNotes(bar, s, 1, s % 4 ? 0.6f : 0.8f, 0.4f, true);
        } else if (power && kind == SectionKind::Chorus) {
            // Three hits of 6, 4 and 6 steps fill the bar, with the second and third off the beat.
            ChordNotes(bar, 0, 6, 0.95f, 1.0f, true);
            ChordNotes(bar, 6, 4, 0.8f, 1.0f, true);
            ChordNotes(bar, 10, 6, 0.85f, 1.0f, true);
        } else {
            ChordNotes(bar, 0, 16, 0.8f, brightness, power);
        }
        // The final bar has already returned, so the closing chord is not covered by an arpeggio.
        if (IsStyle(MusicStyle::Retro) &&
            (kind == SectionKind::Verse || kind == SectionKind::Chorus ||
             kind == SectionKind::Outro)) {
            WriteArpeggio(bar, kind == SectionKind::Chorus ? 1 : 2);
        }
    }

    // Chord tones up and down an octave and a half, every `every` sixteenths.
    void WriteArpeggio(int bar, int every) {
        const std::vector<int> tones = Voicing(Chord(bar), false);
        // Values 3 and 4 stand for the first two tones an octave higher. Tones 60, 64, 69 give 72,
        // 76, 81, 84, 88, 84, 81, 76: one round a bar in eighths, two in sixteenths.
        const int order[] = {0, 1, 2, 3, 4, 3, 2, 1};
        for (int s = 0, i = 0; s < 16; s += every, ++i) {
            const int pick = order[i % 8];
            const int midi = tones[static_cast<size_t>(pick % 3)] + 12 * (pick / 3) + 12;
            score_.arpeggio.push_back({At(bar, s), score_.stepSeconds * every * 0.6,
                                       static_cast<float>(midi), s % 4 ? 0.55f : 0.8f});
        }
    }

    static bool InChord(int degree, int root) {
        // Counts in scale degrees, so 0, 2 and 4 are root, third and fifth in any octave and in
        // either mode.
        const int interval = Mod7(degree - root);
        return interval == 0 || interval == 2 || interval == 4;
    }

    // The chord tone nearest to `degree`; `direction` (-1, 0, 1) breaks ties and, when the
    // nearest is `avoid`, moves on to the next one that way so the tune does not stall.
    static int SnapToChord(int degree, int root, int direction, int avoid) {
        // Chord tones lie at most three degrees apart, so one is found at distance 0 or 1. For
        // degree 1 over root 0 the tie goes to 2 when rising or level and to 0 when falling;
        // rising with 2 to avoid, the result is 4.
        int best = degree;
        for (int distance = 0; distance < 4; ++distance) {
            const int first = direction < 0 ? degree - distance : degree + distance;
            const int second = direction < 0 ? degree + distance : degree - distance;
            if (InChord(first, root)) {
                best = first;
                break;
            }
            if (InChord(second, root)) {
                best = second;
                break;
            }
        }
        if (best == avoid && direction != 0) {
            do {
                best += direction;
            } while (!InChord(best, root));
        }
        return best;
    }

    void PlayMotif(const Motif& motif, int firstBar, int anchor, float velocity) {
        // Far beyond any degree the motif can reach, so the first note never matches the one to
        // avoid.
        int previousDegree = anchor + 100;  // none yet
        int previousOffset = 0;
        for (const MotifNote& n : motif) {
            const int bar = firstBar + n.step / 16;
            // Guards the chord lookup below against a phrase that runs past the end of the track.
            if (bar >= bars_) continue;
            int degree = anchor + n.offset;
            const int direction =
                n.offset > previousOffset ? 1 : (n.offset < previousOffset ? -1 : 0);
            // Notes on the beat or at least a beat long must fit the chord; short ones between
            // beats may stay outside it as passing notes.
            if (n.step % 4 == 0 || n.length >= 4) {
                degree = SnapToChord(degree, Chord(bar), direction, previousDegree);
            }
            // Remembers the pitch actually played, while the direction follows the motif's own
            // offsets, so snapping does not distort the contour.
            previousDegree = degree;
            previousOffset = n.offset;
            const float accent = n.step % 4 == 0 ? 1.0f : 0.8f;
            // The time counts from the phrase's first bar because the step already includes the
            // second bar. Two octaves up lift the tune clear of the bass.
            score_.lead.push_back({At(firstBar, n.step), n.length * score_.stepSeconds * 0.92,
                                   static_cast<float>(Midi(degree, 2)),
                                   velocity * accent * (1.0f + 0.05f * rng_.Noise())});
        }
    }

    void WriteLead(const Section& section) {
        const SectionKind kind = section.kind;
        const bool chorus = kind == SectionKind::Chorus;
        if (kind == SectionKind::Verse || chorus) {
            const Motif& a = chorus ? chorusMotif_ : verseMotif_;
            const int anchor = chorus ? 2 : 0;
            const float velocity = chorus ? 0.9f : 0.75f;
            const int first = section.firstBar;
            // Four two-bar phrases, statement, answer, statement and cadence, fill exactly the
            // eight bars of a verse or chorus. Answer and cadence are drawn anew each time, so
            // repeated sections differ slightly.
            PlayMotif(a, first, anchor, velocity);
            PlayMotif(Vary(a, rng_), first + 2, anchor, velocity);
            PlayMotif(a, first + 4, anchor, velocity);
            PlayMotif(Cadence(a, rng_), first + 6, anchor, velocity);
        } else if (kind == SectionKind::Breakdown && !IsStyle(MusicStyle::Rock)) {
            // Quotes the chorus tune softly over the chorus chords that AssignChords gives the
            // breakdown; two phrases fill its four bars.
            PlayMotif(chorusMotif_, section.firstBar, 2, 0.5f);
            PlayMotif(Cadence(chorusMotif_, rng_), section.firstBar + 2, 2, 0.5f);
        }
    }

    Rng rng_;
    Score score_;
    // Bars in the whole track, fixed by the constructor; bars_ - 1 is the closing bar that the
    // drum, bass and chord writers treat apart.
    int bars_ = 0;
    Progression verseChords_{};
    Progression chorusChords_{};
    Motif verseMotif_, chorusMotif_;
};

}  // namespace

int DegreeToMidi(int degree, int tonic, bool major) {
    const auto& scale = major ? kMajorScale : kMinorScale;
    // Rounds towards minus infinity, as plain division would put -1 in octave 0: -1 and -7 give
    // octave -1, -8 gives -2. With tonic 45 in minor, degree -1 is 45 - 12 + 10 = 43.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return tonic + 12 * octave + scale[static_cast<size_t>(Mod7(degree))];
}

Score Compose(MusicStyle style, uint64_t seed, float seconds) {
    return Composer(style, seed, seconds).Build();
}

}  // namespace engine::synth

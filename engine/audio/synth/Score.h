#pragma once

#include <cstdint>
#include <vector>

namespace engine::synth {

// A track's notes, written before any sound is made. Times are seconds from the start.

enum class MusicStyle { Electro = 0, Rock = 1, Retro = 2 };

enum class SectionKind { Intro, Verse, Chorus, Breakdown, Outro };

struct Section {
    SectionKind kind;
    int firstBar;
    int bars;
};

enum class Drum { Kick, Snare, Clap, ClosedHat, OpenHat, Crash, HighTom, LowTom };

struct DrumHit {
    double time;
    Drum drum;
    float velocity;  // 0..1
};

struct Note {
    double time;
    double length;  // seconds held, before the instrument's release
    float pitch;    // MIDI note number
    float velocity;
    float brightness = 1.0f;  // 0..1, how open the instrument's filter is
};

struct Score {
    MusicStyle style = MusicStyle::Electro;
    float bpm = 120.0f;
    double stepSeconds = 0.125;  // a sixteenth note
    double barSeconds = 2.0;
    int keyRoot = 45;  // MIDI number of the tonic in the bass register
    bool major = false;
    std::vector<Section> sections;
    std::vector<int> barChords;  // scale degree of each bar's chord root
    std::vector<DrumHit> drums;
    std::vector<Note> bass, chords, arpeggio, lead;
    double musicSeconds = 0.0;  // end of the last bar

    double BarStart(int bar) const { return bar * barSeconds; }
};

// Arranges a track of at least `seconds` in whole bars; the same style and seed always give the
// same score.
Score Compose(MusicStyle style, uint64_t seed, float seconds);

// The MIDI note of a scale degree (0 = tonic, 7 = tonic an octave up, negative below) in the
// key whose tonic is `tonic`.
int DegreeToMidi(int degree, int tonic, bool major);

}  // namespace engine::synth

/*
 * Judges generated music and sound effects by measuring their samples: level, repeating loudness,
 * likeness between tracks, and jumps between neighbouring samples. The suite of finished tracks is
 * rendered once and shared, while the streaming tests read a track piece by piece and compare its
 * hash with a stored one. Other tests look at the composed score, where bars, sections and notes
 * can be checked without rendering any sound. Seeds are fixed throughout, so a failing measurement
 * can be repeated exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioStream.h"
#include "engine/audio/Synth.h"
#include "engine/audio/WavFile.h"
#include "engine/audio/synth/MusicRenderer.h"
#include "engine/audio/synth/Score.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Both values are on a scale where full level is 1.0.
struct Levels {
    double rms = 0.0;
    float peak = 0.0f;
};

// Takes all channels together. A streamed clip holds no samples of its own and would measure as
// silence, so only clips held whole belong here.
Levels Measure(const AudioClip& clip) {
    Levels levels;
    double energy = 0.0;
    for (int16_t s : clip.samples()) {
        // Dividing by 32768 maps the lowest 16-bit value to exactly -1, so the peak cannot exceed
        // 1.
        const float x = s / 32768.0f;
        energy += static_cast<double>(x) * x;
        levels.peak = std::max(levels.peak, std::fabs(x));
    }
    levels.rms =
        std::sqrt(energy / static_cast<double>(std::max<size_t>(clip.samples().size(), 1)));
    return levels;
}

// Loudness of the left channel in 10 ms windows.
std::vector<double> EnergyEnvelope(const AudioClip& clip) {
    // At 44100 Hz a window is 441 frames.
    const size_t window = static_cast<size_t>(clip.sampleRate() / 100);
    std::vector<double> envelope;
    // A last window that is not full is left out, since its sound would be averaged over too few
    // frames. A clip shorter than one window gives an empty envelope.
    for (size_t start = 0; start + window <= clip.frameCount(); start += window) {
        double sum = 0.0;
        for (size_t f = start; f < start + window; ++f) {
            const float x = clip.SampleAt(f, 0);
            sum += static_cast<double>(x) * x;
        }
        envelope.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return envelope;
}

// Both values stay 0 when no repeat is found.
struct Periodicity {
    double strength = 0.0;  // normalised autocorrelation at the best lag
    double seconds = 0.0;   // that lag
};

// How strongly the loudness repeats at a lag between a quarter and one and a half seconds,
// where the beats and bars of music at 60 to 240 beats a minute lie.
Periodicity BeatPeriodicity(const AudioClip& clip) {
    std::vector<double> e = EnergyEnvelope(clip);
    double mean = 0.0;
    for (double v : e) mean += v;
    mean /= static_cast<double>(std::max<size_t>(e.size(), 1));
    double variance = 0.0;
    // Taking the mean away leaves only the ups and downs. Otherwise a steady sound would match
    // itself at every lag and look like a strong beat.
    for (double& v : e) {
        v -= mean;
        variance += v * v;
    }
    Periodicity best;
    // Perfectly even loudness, or no windows at all, would lead to a division by zero below.
    if (variance <= 0.0) return best;
    // A lag counts 10 ms windows, so 25 to 150 means 0.25 to 1.5 s. A beat at 120 a minute shows
    // at lag 50.
    for (size_t lag = 25; lag <= 150 && lag < e.size(); ++lag) {
        double sum = 0.0;
        // Longer lags have fewer pairs to add but are divided by the same variance, which lowers
        // them slightly: in a minute of 6000 windows, lag 150 still has 5850 pairs.
        for (size_t i = 0; i + lag < e.size(); ++i) sum += e[i] * e[i + lag];
        // Only a strictly better match replaces the best, so the shortest of several equal lags is
        // kept.
        if (sum / variance > best.strength) best = {sum / variance, static_cast<double>(lag) / 100};
    }
    return best;
}

// Likeness of the two left channels from -1 to 1, whatever their volumes: 1 for the same wave, -1
// for its inverse, near 0 for unrelated sounds.
float Correlation(const AudioClip& a, const AudioClip& b, size_t frames) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    // Cut to the shorter clip, so asking for too many frames does no harm.
    frames = std::min({frames, a.frameCount(), b.frameCount()});
    for (size_t f = 0; f < frames; ++f) {
        const double x = a.SampleAt(f, 0), y = b.SampleAt(f, 0);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // A silent clip would make this 0 / 0, so it counts as unlike everything.
    return aa > 0 && bb > 0 ? static_cast<float>(ab / std::sqrt(aa * bb)) : 0.0f;
}

// The three styles, built once for every test of the suite.
class MusicTrackTest : public ::testing::Test {
  protected:
    // The tracks are shared by all tests of the suite, which must only read them. The seeds 1000,
    // 1001 and 1002 are fixed, so the thresholds below are always measured against the same music.
    static void SetUpTestSuite() {
        for (int style = 0; style < kMusicStyleCount; ++style) {
            tracks_.push_back(GenerateMusicTrack(style, 1000 + style, 60.0f));
        }
    }
    static void TearDownTestSuite() { tracks_.clear(); }
    static std::vector<std::shared_ptr<AudioClip>> tracks_;
};
std::vector<std::shared_ptr<AudioClip>> MusicTrackTest::tracks_;

}  // namespace

TEST_F(MusicTrackTest, EveryStyleIsAMinuteOfLoudStereoThatNeverClipsOrClicks) {
    for (const auto& track : tracks_) {
        SCOPED_TRACE(track->name());
        EXPECT_EQ(track->channels(), 2);
        EXPECT_EQ(track->sampleRate(), 44100);
        EXPECT_GE(track->length(), 60.0f);
        const Levels levels = Measure(*track);
        EXPECT_GT(levels.rms, 0.1);  // about -14 dBFS: music, not a whisper
        EXPECT_LT(levels.peak, 0.995f);
        // The limiter bends peaks softly: hardly any sample sits near full scale.
        const auto nearFull = std::count_if(track->samples().begin(), track->samples().end(),
                                            [](int16_t s) { return std::abs(s) > 31000; });
        // A minute of stereo is 44100 * 60 * 2 = 5292000 samples, so about 529 of them may lie
        // above 31000.
        EXPECT_LT(static_cast<double>(nearFull) / track->samples().size(), 1e-4);
        // Fades in from silence and out to silence: no click at either end.
        const size_t last = track->frameCount() - 1;
        for (int side = 0; side < 2; ++side) {
            EXPECT_LT(std::fabs(track->SampleAt(0, side)), 0.001f);
            EXPECT_LT(std::fabs(track->SampleAt(last, side)), 0.001f);
        }
    }
}

TEST_F(MusicTrackTest, HasABeat) {
    for (const auto& track : tracks_) {
        SCOPED_TRACE(track->name());
        EXPECT_GT(BeatPeriodicity(*track).strength, 0.4);
    }
    // The measure tells a beat from a steady sound.
    std::vector<float> noise(44100 * 5);
    // Unsigned arithmetic wraps around by rule, so from this start the noise is the same on every
    // run.
    uint32_t state = 1;
    for (float& s : noise) {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Divided by 2 to the 24th
        // and shifted, they lie from -0.5 up to just under 0.5.
        s = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    EXPECT_LT(BeatPeriodicity(*AudioClip::FromFloat("noise", 1, noise)).strength, 0.2);
}

TEST_F(MusicTrackTest, StylesDifferInTempoAndSound) {
    for (size_t a = 0; a < tracks_.size(); ++a) {
        // Starting at a + 1 takes each pair once and never compares a track with itself.
        for (size_t b = a + 1; b < tracks_.size(); ++b) {
            SCOPED_TRACE(tracks_[a]->name() + " / " + tracks_[b]->name());
            // Compares the first 20 s. The absolute value makes an inverted copy count as the same
            // sound too.
            EXPECT_LT(std::fabs(Correlation(*tracks_[a], *tracks_[b], 44100 * 20)), 0.2f);
            const double periodA = BeatPeriodicity(*tracks_[a]).seconds;
            const double periodB = BeatPeriodicity(*tracks_[b]).seconds;
            // Periods are found in steps of 10 ms, so a difference of a single step could come
            // from the grid alone.
            EXPECT_GT(std::fabs(periodA - periodB), 0.02);
        }
    }
}

TEST_F(MusicTrackTest, SavesAsWavFilesOtherToolsCanRead) {
    testsupport::TempDir folder("rustwing-wav");
    const AudioClip& track = *tracks_[0];
    const std::string path = (folder.path() / "music.wav").string();
    std::string error;
    ASSERT_TRUE(WriteWav(track, path, error)) << error;

    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A 44-byte header and two bytes a sample. The test stops here on a mismatch, because the
    // reads below index straight into these bytes.
    ASSERT_EQ(bytes.size(), 44 + track.samples().size() * 2);
    // Puts the number together byte by byte, so the check does not depend on the byte order of the
    // machine it runs on.
    auto u16 = [&bytes](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    auto u32 = [&u16](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // This size leaves out the first 8 bytes, the tag and the size field itself.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 2);  // stereo
    EXPECT_EQ(u32(24), 44100u);
    // Bytes a second: each frame is two channels of two bytes.
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(u32(40), track.samples().size() * 2);
    // The samples, little-endian, in order.
    for (size_t i : {size_t{0}, size_t{1}, track.samples().size() / 2}) {
        // The cast back to signed restores negative samples: the bytes FF FF read as 65535 and
        // become -1.
        EXPECT_EQ(static_cast<int16_t>(u16(44 + 2 * i)), track.samples()[i]);
    }
    // The folder does not exist and is not created, so writing has to fail and leave a message.
    EXPECT_FALSE(WriteWav(track, (folder.path() / "missing" / "x.wav").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST(MusicGenerationTest, SameSeedSameTrackOtherSeedAnotherTune) {
    const auto first = GenerateMusicTrack(0, 42, 30.0f);
    const auto again = GenerateMusicTrack(0, 42, 30.0f);
    // Compares every sample, so a difference in length or in a single rounding is enough to fail.
    EXPECT_EQ(first->samples(), again->samples());
    const auto other = GenerateMusicTrack(0, 43, 30.0f);
    EXPECT_NE(first->samples(), other->samples());
}

// A track asked to stop (the game is quitting) is given up; one never asked is the same track.
TEST(MusicGenerationTest, AStoppedTrackIsGivenUp) {
    // Already raised before the call, so the generator has to notice it by itself and return null
    // instead of part of a track.
    std::atomic<bool> stop{true};
    EXPECT_EQ(GenerateMusicTrack(0, 42, 30.0f, &stop), nullptr);
    std::atomic<bool> never{false};
    EXPECT_EQ(GenerateMusicTrack(0, 42, 30.0f, &never)->samples(),
              GenerateMusicTrack(0, 42, 30.0f)->samples());
}

// FNV-1a over 16-bit samples.
uint64_t HashSamples(const std::vector<int16_t>& samples) {
    uint64_t hash = 1469598103934665603ull;
    for (int16_t s : samples) {
        // Going through the unsigned type keeps a negative sample to 16 bits. Widened directly, -1
        // would flip all 64 bits of the hash instead of the low 16. Because of the multiplication
        // after each step, the order of the samples counts as well.
        hash ^= static_cast<uint16_t>(s);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The samples of a streamed clip, read in order as a player reads them.
std::vector<int16_t> ReadStream(const AudioClip& clip) {
    std::vector<int16_t> samples;
    // Waits until the frame is made, reads both sides, then lets it go. Without the release the
    // ring would stay full, the maker would never go on and the wait would spin for ever. The clip
    // has to be streamed and stereo.
    for (size_t frame = 0; frame < clip.frameCount(); ++frame) {
        while (clip.stream()->made() <= frame) std::this_thread::yield();
        for (int side = 0; side < 2; ++side) {
            // SampleAt gives the sample divided by 32768, so multiplying and rounding brings back
            // the exact 16-bit value the hash needs.
            samples.push_back(
                static_cast<int16_t>(std::lround(clip.SampleAt(frame, side) * 32768)));
        }
        clip.Release(frame);
    }
    return samples;
}

// The shortest track of each style (seeds 77, 78, 79) as the game made it when every track was
// mixed whole in memory: streaming must not change a single sample.
struct WholeTrack {
    int style;
    size_t frames;
    uint64_t hash;
};
// The rows are in style order, and the seed is 77 plus the style. Any change to composing or
// mixing that alters even one sample changes the hash, so a mismatch does not by itself point at
// the streaming.
constexpr WholeTrack kWholeTracks[] = {
    {0, 2079366, 0xf58383691c29b2f0ull},
    {1, 1862084, 0xf4625eed64bf6a87ull},
    {2, 2338461, 0x69b35c3519c6ff9cull},
};

TEST(MusicStreamTest, AStreamedTrackIsTheWholeTrackSampleForSample) {
    for (const WholeTrack& whole : kWholeTracks) {
        SCOPED_TRACE(whole.style);
        std::atomic<float> loudness{0.0f};
        // A requested length of 0 gives the shortest track, and the empty argument leaves out the
        // stop flag.
        const auto clip = StreamMusicTrack(whole.style, 77 + whole.style, 0.0f, {}, &loudness);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->isStreamed());
        EXPECT_TRUE(clip->samples().empty());  // only the ring is held
        // The full length is known from the start, long before the last frame has been made.
        EXPECT_EQ(clip->frameCount(), whole.frames);
        EXPECT_EQ(HashSamples(ReadStream(*clip)), whole.hash);
        EXPECT_GT(loudness.load(), 0.0f);  // kept for the next stream of this track
    }
}

// However the track is cut into pieces, the pieces join into the same track; a kept loudness
// gives the same levelling as a measured one.
TEST(MusicStreamTest, PiecesOfAnySizeJoinIntoTheSameTrack) {
    const WholeTrack& whole = kWholeTracks[0];
    const synth::Score score = synth::Compose(synth::MusicStyle::Electro, 77, 0.0f);
    // Built only for the loudness it measures; nothing is rendered from it. The second stream is
    // given that value, so a matching hash covers both the pieces and the kept loudness.
    const synth::ScoreStream measured(score, 77);
    synth::RenderOptions kept;
    kept.levelScale = measured.levelScale();
    synth::ScoreStream stream(score, 77, kept);
    ASSERT_EQ(stream.frames(), whole.frames);
    std::vector<int16_t> samples;
    std::vector<float> piece;
    // The sizes are used in turn, 9877 frames a round, so the cuts fall at ever different places
    // in the music.
    const size_t sizes[] = {1, 777, 5000, 4096, 3};
    for (size_t i = 0; stream.position() < stream.frames(); ++i) {
        // The buffer is cleared for each piece and holds two floats a frame.
        piece.assign(2 * sizes[i % std::size(sizes)], 0.0f);
        const size_t made = stream.Render(piece.data(), sizes[i % std::size(sizes)]);
        // A piece of no frames before the end would leave the position where it is and keep the
        // loop running for ever.
        ASSERT_GT(made, 0u);
        // Takes only what was made, as the last piece can be shorter than asked: after 210 full
        // rounds and the pieces of 1 and 777, 4418 of the 2079366 frames are left for a request of
        // 5000.
        for (size_t k = 0; k < 2 * made; ++k) samples.push_back(AudioClip::ToPcm(piece[k]));
    }
    EXPECT_EQ(stream.Render(piece.data(), 1), 0u);  // past the end
    EXPECT_EQ(HashSamples(samples), whole.hash);
}

// The ring holds what was made ahead; frames leave it as the reader lets them go, the maker
// fills their room, and a stream dropped while full stops its thread at once.
TEST(MusicStreamTest, TheRingIsFilledAheadAndRefilledAsItIsRead) {
    constexpr size_t kFrames = 50000;
    constexpr size_t kRing = 8192;
    // Remembers in next how far it has come and returns fewer frames than asked once the end is
    // near, and 0 after it.
    auto source = [next = size_t{0}](int16_t* out, size_t count) mutable {
        const size_t made = std::min(count, kFrames - next);
        // The remainder keeps values within 16 bits and still tells frames apart: two frames that
        // share a place in the ring are 8192 apart and so have different values.
        for (size_t f = 0; f < made; ++f) out[f] = static_cast<int16_t>((next + f) % 30000);
        next += made;
        return made;
    };
    AudioStream stream(1, kFrames, kRing, source);
    EXPECT_EQ(stream.made(), kRing);  // made before it returned
    EXPECT_FLOAT_EQ(stream.SampleAt(100, 0), 100 / 32768.0f);
    EXPECT_FLOAT_EQ(stream.SampleAt(kRing - 1, 0), (kRing - 1) / 32768.0f);
    // Frame 8192 would have the value 8192, so a 0 shows that the stream neither made it early nor
    // handed out the old frame in its place.
    EXPECT_EQ(stream.SampleAt(kRing, 0), 0.0f);  // not made yet
    for (size_t frame = 0; frame < kFrames; ++frame) {
        while (stream.made() <= frame) std::this_thread::yield();
        ASSERT_FLOAT_EQ(stream.SampleAt(frame, 0), static_cast<float>(frame % 30000) / 32768.0f)
            << frame;
        // The oldest frame still held, a whole ring behind the newest.
        if (stream.made() == frame + kRing) {
            ASSERT_FLOAT_EQ(stream.SampleAt(frame, 0),
                            static_cast<float>(frame % 30000) / 32768.0f);
        }
        // Only the frames before this one have been released, so the maker may be at most one ring
        // ahead of it. Going further would overwrite a frame still to be read.
        ASSERT_LE(stream.made(), frame + kRing);  // never further ahead than the ring
        stream.Release(frame);
    }
    EXPECT_EQ(stream.made(), kFrames);
    EXPECT_EQ(stream.SampleAt(0, 0), 0.0f);  // long gone

    const auto started = std::chrono::steady_clock::now();
    { AudioStream full(2, kFrames, kRing, source); }
    // With nobody reading, the maker has no room and can only wait. The destructor has to wake it
    // and end the thread instead of waiting for frames to be released.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

TEST(MusicStreamTest, AStoppedStreamIsGivenUp) {
    auto stop = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(StreamMusicTrack(0, 42, 30.0f, stop), nullptr);
}

TEST(MusicGenerationTest, StyleNumbersWrapAround) {
    // With three styles, 4 means style 1 and -1 means style 2. The negative case needs care,
    // because in C++ -1 % 3 is -1 and not 2.
    EXPECT_EQ(GenerateMusicTrack(kMusicStyleCount + 1, 3, 0.0f)->samples(),
              GenerateMusicTrack(1, 3, 0.0f)->samples());
    EXPECT_EQ(GenerateMusicTrack(-1, 3, 0.0f)->samples(),
              GenerateMusicTrack(kMusicStyleCount - 1, 3, 0.0f)->samples());
}

TEST(MusicGenerationTest, ArrangementCoversTheRequestedLengthInWholeBars) {
    for (synth::MusicStyle style :
         {synth::MusicStyle::Electro, synth::MusicStyle::Rock, synth::MusicStyle::Retro}) {
        // The lengths are asked for in rising order, so a longer request may never give a shorter
        // piece.
        double previous = 0.0;
        for (float seconds : {0.0f, 30.0f, 60.0f, 90.0f, 180.0f, 600.0f}) {
            const synth::Score score = synth::Compose(style, 9, seconds);
            SCOPED_TRACE(std::to_string(static_cast<int>(style)) + " " + std::to_string(seconds));
            EXPECT_GE(score.musicSeconds, seconds);
            EXPECT_GE(score.musicSeconds, previous);
            previous = score.musicSeconds;
            // Sections follow each other bar by bar, from an intro to an outro.
            int bar = 0;
            for (const synth::Section& section : score.sections) {
                // The running sum of bars must match where each section starts, which rules out
                // gaps and overlaps. It also ends as the total number of bars, used for the length
                // below.
                EXPECT_EQ(section.firstBar, bar);
                bar += section.bars;
            }
            EXPECT_EQ(score.sections.front().kind, synth::SectionKind::Intro);
            EXPECT_EQ(score.sections.back().kind, synth::SectionKind::Outro);
            EXPECT_NEAR(score.musicSeconds, bar * score.barSeconds, 1e-9);
            // Holds for a request of 0 s too: even the shortest piece has a chorus between its
            // intro and outro.
            EXPECT_TRUE(std::any_of(
                score.sections.begin(), score.sections.end(),
                [](const synth::Section& s) { return s.kind == synth::SectionKind::Chorus; }));
        }
    }
}

TEST(MusicGenerationTest, EveryNoteIsInTheKey) {
    for (synth::MusicStyle style :
         {synth::MusicStyle::Electro, synth::MusicStyle::Rock, synth::MusicStyle::Retro}) {
        const synth::Score score = synth::Compose(style, 77, 60.0f);
        std::vector<int> scale;
        for (int degree = 0; degree < 7; ++degree) {
            // Modulo 12 drops the octave, leaving the seven note names of the key. Notes 60 and 72
            // both become 0.
            scale.push_back(synth::DegreeToMidi(degree, score.keyRoot, score.major) % 12);
        }
        auto inKey = [&scale](float pitch) {
            // The pitch is a float, and the cast drops any fraction before the octave is taken
            // off.
            return std::find(scale.begin(), scale.end(), static_cast<int>(pitch) % 12) !=
                   scale.end();
        };
        for (const auto* part : {&score.bass, &score.lead, &score.arpeggio}) {
            for (const synth::Note& note : *part) EXPECT_TRUE(inKey(note.pitch)) << note.pitch;
        }
        if (style != synth::MusicStyle::Rock) {  // power chords add a plain fifth
            for (const synth::Note& note : score.chords) EXPECT_TRUE(inKey(note.pitch));
        }
        // The loops above pass without a single note, so the lead and the drums are checked for
        // having any.
        EXPECT_FALSE(score.lead.empty());
        EXPECT_FALSE(score.drums.empty());
    }
}

TEST(SoundEffectTest, EngineAndSquealLoopSeamlessly) {
    for (const auto& clip : {GenerateEngineLoop(), GenerateTyreSqueal()}) {
        SCOPED_TRACE(clip->name());
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_NEAR(clip->length(), 1.0f, 1e-3);
        const size_t last = clip->frameCount() - 1;
        // Across the loop point the wave moves no more than between neighbouring samples.
        float largestStep = 0.0f;
        // The largest step inside the clip is the yardstick for the loop point, so a bright,
        // fast-moving sound is allowed a larger jump than a smooth one.
        for (size_t f = 1; f <= last; ++f) {
            largestStep =
                std::max(largestStep, std::fabs(clip->SampleAt(f, 0) - clip->SampleAt(f - 1, 0)));
        }
        // In a loop the first sample follows directly on the last, so this is the step heard at
        // the seam.
        const float seam = std::fabs(clip->SampleAt(0, 0) - clip->SampleAt(last, 0));
        EXPECT_LE(seam, largestStep * 1.05f + 1e-4f);
        EXPECT_GT(Measure(*clip).rms, 0.1);
    }
}

TEST(SoundEffectTest, OneShotsAreAudibleAndEndInSilence) {
    const std::shared_ptr<AudioClip> clips[] = {GenerateImpact(0.0f), GenerateImpact(0.5f),
                                                GenerateImpact(1.0f), GenerateExplosion(),
                                                GenerateGlassCrash(), GenerateClick()};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip->name());
        const Levels levels = Measure(*clip);
        EXPECT_GT(levels.peak, 0.3f);
        EXPECT_LE(levels.peak, 1.0f);
        // The start may already have moved a little, but the end has to be within 32 of the 32768
        // steps of silence, as a sound cut off above that could click.
        EXPECT_LT(std::fabs(clip->SampleAt(0, 0)), 0.05f);
        EXPECT_LT(std::fabs(clip->SampleAt(clip->frameCount() - 1, 0)), 0.001f);
    }
    EXPECT_LT(GenerateClick()->length(), 0.1f);
    EXPECT_GT(GenerateExplosion()->length(), 2.0f);
}

TEST(SoundEffectTest, HarderImpactsAreLongerAndLouder) {
    // Strengths inside the range, so the differences come from the strength itself and not from
    // the limits tested below.
    const auto soft = GenerateImpact(0.1f);
    const auto hard = GenerateImpact(0.9f);
    EXPECT_GT(hard->length(), soft->length());
    EXPECT_GT(Measure(*hard).peak, Measure(*soft).peak);
    // Out-of-range strengths are held to the range.
    EXPECT_EQ(GenerateImpact(5.0f)->samples(), GenerateImpact(1.0f)->samples());
    EXPECT_EQ(GenerateImpact(-1.0f)->samples(), GenerateImpact(0.0f)->samples());
}

TEST(SoundEffectTest, EffectsAreTheSameEveryTime) {
    // Each call builds the effect anew, so any noise in it has to start from a fixed state.
    EXPECT_EQ(GenerateEngineLoop()->samples(), GenerateEngineLoop()->samples());
    EXPECT_EQ(GenerateGlassCrash()->samples(), GenerateGlassCrash()->samples());
    EXPECT_EQ(GenerateExplosion()->samples(), GenerateExplosion()->samples());
}

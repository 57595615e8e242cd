/*
 * Checks how an AudioClip turns raw 16-bit samples into frames and seconds, converts float input,
 * and reads samples back per side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/AudioClip.h"

using namespace engine;

TEST(AudioClipTest, LengthComesFromFramesAndRate) {
    struct Case {
        int channels;
        size_t samples;
        int rate;
        size_t frames;
        float seconds;
    };
    const Case cases[] = {
        {1, 44100, 44100, 44100, 1.0f},
        {2, 44100, 44100, 22050, 0.5f},  // stereo: two samples a frame
        {2, 44101, 44100, 22050, 0.5f},  // a trailing half frame is dropped
        {1, 22050, 22050, 22050, 1.0f},
        {1, 0, 44100, 0, 0.0f},
        {3, 44100, 44100, 44100, 1.0f},  // unknown layouts are taken as mono
        {1, 44100, 0, 44100, 1.0f},      // no rate: the standard rate
    };
    for (const Case& c : cases) {
        AudioClip clip("c", c.channels, std::vector<int16_t>(c.samples, 100), c.rate);
        EXPECT_EQ(clip.frameCount(), c.frames) << c.channels << " " << c.samples;
        EXPECT_NEAR(clip.length(), c.seconds, 1e-6) << c.channels << " " << c.samples;
        // The stored data is cut to whole frames too: 44101 stereo samples leave 22050 * 2 =
        // 44100. The three-channel case holds only if channels() reports 1.
        EXPECT_EQ(clip.samples().size(), c.frames * static_cast<size_t>(clip.channels()));
    }
}

TEST(AudioClipTest, FromFloatClampsAndSilencesNaN) {
    const std::vector<float> in = {0.0f, 0.5f,  1.0f,
                                   2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    auto clip = AudioClip::FromFloat("f", 1, in);
    // Clamped to ±1, then scaled by 32767: 0.5 gives 16383.5, rounded to 16384, and -3 gives
    // -32767, not -32768.
    const std::vector<int16_t> expected = {0, 16384, 32767, 32767, -32767, 0};
    EXPECT_EQ(clip->samples(), expected);
}

TEST(AudioClipTest, StereoSamplesReadPerSideAndMonoAnswersBoth) {
    AudioClip stereo("s", 2, {1000, -1000, 2000, -2000});
    // Arguments are frame, then side; frame 1 starts at index 2 of the interleaved data.
    EXPECT_FLOAT_EQ(stereo.SampleAt(1, 0), 2000 / 32768.0f);
    EXPECT_FLOAT_EQ(stereo.SampleAt(1, 1), -2000 / 32768.0f);
    EXPECT_EQ(stereo.SampleAt(2, 0), 0.0f);  // past the end

    AudioClip mono("m", 1, {1000, 3000});
    // Side 1 must reuse the frame's one sample; counting on to index 2 would run past the end.
    EXPECT_EQ(mono.SampleAt(1, 0), mono.SampleAt(1, 1));
}

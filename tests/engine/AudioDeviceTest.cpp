/*
 * Steps the silent audio device with made-up frame times and checks what it then reports about its
 * voices. Play hands out a voice id, where 0 means no voice, and the tests let time pass through
 * Advance alone, so every expected position is plain arithmetic on clip length, frame time and
 * pitch. Settings are written in the order volume, pan, pitch, loop. The remaining tests pin down
 * how out-of-range and NaN values are held to their limits, both for one voice and for the master
 * volume.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.h"

using namespace engine;

namespace {

std::shared_ptr<AudioClip> ClipOfSeconds(double seconds, int channels = 1) {
    // Rounds to the nearest frame, because plain truncation could lose a frame when the product
    // lands just below a whole number.
    const auto frames = static_cast<size_t>(std::llround(seconds * AudioClip::kSampleRate));
    return std::make_shared<AudioClip>("test", channels,
                                       std::vector<int16_t>(frames * channels, 1000));
}

// Frames of real time until the voice stops playing (capped).
int FramesUntilEnd(AudioDevice& device, VoiceId voice, float frameSeconds, int cap = 1000) {
    int frames = 0;
    // A voice that never ends leaves the loop at the cap, so the caller sees a wrong count instead
    // of a hanging test. A paused voice also counts as ended here, since isPlaying is false for
    // it.
    while (device.isPlaying(voice) && frames < cap) {
        device.Advance(frameSeconds);
        ++frames;
    }
    return frames;
}

}  // namespace

TEST(SilentAudioDeviceTest, VoicePlaysForItsLengthOfFrameTime) {
    struct Case {
        double clipSeconds;
        float frameSeconds;
        float pitch;
        int framesToEnd;
    };
    // Each count is the clip length divided by frame time times pitch, rounded up: 1.0 s in 0.3 s
    // frames has 0.9 s played after three and is passed in the fourth. In the 0.1 and 1/60 rows
    // the steps are not exact in binary, so a device that let a rounding error hold back the end
    // would need one frame more and fail.
    const Case cases[] = {
        {1.0, 0.25f, 1.0f, 4},       // ends exactly with the fourth frame
        {1.0, 0.1f, 1.0f, 10},       // frame times that do not add up exactly in binary
        {1.0, 0.3f, 1.0f, 4},        // ends inside the fourth frame
        {1.0, 0.25f, 2.0f, 2},       // twice as fast
        {1.0, 0.25f, 0.5f, 8},       // half as fast
        {0.5, 1.0f / 60, 1.0f, 30},  // a frame rate's worth of small steps
    };
    for (const Case& c : cases) {
        SilentAudioDevice device;
        const VoiceId voice = device.Play(ClipOfSeconds(c.clipSeconds), {1, 0, c.pitch, false});
        ASSERT_NE(voice, 0u);
        EXPECT_TRUE(device.isPlaying(voice));
        EXPECT_EQ(FramesUntilEnd(device, voice, c.frameSeconds), c.framesToEnd)
            << c.clipSeconds << " s at " << c.frameSeconds << " s frames, pitch " << c.pitch;
        // A voice that has run out is gone, not merely stopped: its id no longer exists, its time
        // reads 0 and it is not counted.
        EXPECT_FALSE(device.exists(voice));
        EXPECT_EQ(device.time(voice), 0.0f);
        EXPECT_EQ(device.voiceCount(), 0);
    }
}

TEST(SilentAudioDeviceTest, TimeFollowsFrameTimeAndPitch) {
    SilentAudioDevice device;
    const VoiceId normal = device.Play(ClipOfSeconds(2.0), {});
    const VoiceId fast = device.Play(ClipOfSeconds(2.0), {1, 0, 1.5f, false});
    device.Advance(0.25f);
    device.Advance(0.25f);
    // The time is the position within the clip, not the time since Play: 0.5 s of frames at pitch
    // 1.5 gives 0.75.
    EXPECT_NEAR(device.time(normal), 0.5f, 1e-5);
    EXPECT_NEAR(device.time(fast), 0.75f, 1e-5);
}

TEST(SilentAudioDeviceTest, LoopKeepsPlayingAndWraps) {
    SilentAudioDevice device;
    const VoiceId voice = device.Play(ClipOfSeconds(1.0), {1, 0, 1, true});
    for (int i = 0; i < 10; ++i) device.Advance(0.3f);  // 3 s: three times round
    EXPECT_TRUE(device.isPlaying(voice));
    // The position must come out just past the wrap. One that fell just short of the clip's end
    // would read nearly 1 and fail.
    EXPECT_NEAR(device.time(voice), 0.0f, 1e-4);
    device.Advance(0.25f);
    EXPECT_NEAR(device.time(voice), 0.25f, 1e-4);
}

TEST(SilentAudioDeviceTest, LoopTurnedOffEndsAtTheNextEnd) {
    SilentAudioDevice device;
    const VoiceId voice = device.Play(ClipOfSeconds(1.0), {1, 0, 1, true});
    device.Advance(0.75f);
    // The change is made at 0.75 s and must keep the position: the 0.5 s step then passes the end
    // at 1.0. Had Change started the clip over, the voice would still be playing at 0.5.
    device.Change(voice, {1, 0, 1, false});
    device.Advance(0.5f);
    EXPECT_FALSE(device.isPlaying(voice));
}

TEST(SilentAudioDeviceTest, StopEndsOnlyThatVoice) {
    SilentAudioDevice device;
    const VoiceId a = device.Play(ClipOfSeconds(1.0), {});
    const VoiceId b = device.Play(ClipOfSeconds(1.0), {});
    device.Stop(a);
    device.Stop(a);      // twice is harmless
    device.Stop(12345);  // unknown ids too
    EXPECT_FALSE(device.isPlaying(a));
    EXPECT_TRUE(device.isPlaying(b));
    EXPECT_EQ(device.voiceCount(), 1);
}

TEST(SilentAudioDeviceTest, PausedVoiceHoldsItsPlace) {
    SilentAudioDevice device;
    const VoiceId voice = device.Play(ClipOfSeconds(1.0), {});
    device.Advance(0.25f);
    device.SetPaused(voice, true);
    // Far longer than the clip, so a pause that let time through would end the voice.
    device.Advance(5.0f);
    // A paused voice exists but does not play; exists is what tells it from one that has ended.
    EXPECT_TRUE(device.exists(voice));
    EXPECT_TRUE(device.isPaused(voice));
    EXPECT_FALSE(device.isPlaying(voice));
    EXPECT_NEAR(device.time(voice), 0.25f, 1e-5);
    device.SetPaused(voice, false);
    device.Advance(0.25f);
    EXPECT_NEAR(device.time(voice), 0.5f, 1e-5);
}

TEST(SilentAudioDeviceTest, NothingToPlayGivesNoVoice) {
    SilentAudioDevice device;
    EXPECT_EQ(device.Play(nullptr, {}), 0u);
    EXPECT_EQ(device.Play(std::make_shared<AudioClip>("empty", 1, std::vector<int16_t>{}), {}), 0u);
    // The id 0 that a refused Play returns can be asked about like any other and is simply not
    // playing.
    EXPECT_FALSE(device.isPlaying(0));
    EXPECT_EQ(device.voiceCount(), 0);
}

TEST(SilentAudioDeviceTest, BackwardOrNaNTimeDoesNotMoveVoices) {
    SilentAudioDevice device;
    const VoiceId voice = device.Play(ClipOfSeconds(1.0), {});
    device.Advance(0.5f);
    device.Advance(-2.0f);
    // A NaN added to the position would stay, since every later sum would be NaN too.
    device.Advance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(device.time(voice), 0.5f, 1e-5);
}

TEST(VoiceSettingsTest, ClampedKeepsEveryValueInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        VoiceSettings in;
        VoiceSettings out;
    };
    // The rows show the limits: volume 0 to 1, pan -1 to 1, pitch 0 to 4. NaN has no nearest
    // limit, so it gets a fixed answer for each field: silent, centred and normal speed.
    const Case cases[] = {
        {{0.5f, 0.25f, 1.5f, true}, {0.5f, 0.25f, 1.5f, true}},
        {{2.0f, -3.0f, 9.0f, false}, {1.0f, -1.0f, 4.0f, false}},
        {{-1.0f, 3.0f, -1.0f, false}, {0.0f, 1.0f, 0.0f, false}},
        {{nan, nan, nan, false}, {0.0f, 0.0f, 1.0f, false}},
    };
    for (const Case& c : cases) {
        const VoiceSettings s = c.in.Clamped();
        // Exact comparison also catches a NaN that slips through, as NaN equals nothing.
        EXPECT_EQ(s.volume, c.out.volume);
        EXPECT_EQ(s.pan, c.out.pan);
        EXPECT_EQ(s.pitch, c.out.pitch);
        EXPECT_EQ(s.loop, c.out.loop);
    }
}

TEST(SilentAudioDeviceTest, MasterVolumeIsClamped) {
    SilentAudioDevice device;
    device.SetMasterVolume(0.3f);
    EXPECT_FLOAT_EQ(device.masterVolume(), 0.3f);
    device.SetMasterVolume(7.0f);
    EXPECT_FLOAT_EQ(device.masterVolume(), 1.0f);
    // Same rule as for a voice's volume: NaN becomes silence, not full loudness.
    device.SetMasterVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(device.masterVolume(), 0.0f);
}

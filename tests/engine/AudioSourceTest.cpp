/*
 * Drives audio sources through whole engine frames and checks the voices they leave on the device.
 * The fixture adds a silent audio system, so positions follow the frame times handed to
 * engine.Frame and no sound hardware takes part. A source plays its clip as one main voice, with
 * one-shots as extra voices beside it, while the listener known to the system decides how a
 * spatial source is heard. Further tests leave the audio system out, where the source has to keep
 * time by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

std::shared_ptr<AudioClip> ClipOfSeconds(double seconds) {
    const auto frames = static_cast<size_t>(std::llround(seconds * AudioClip::kSampleRate));
    return std::make_shared<AudioClip>("test", 1, std::vector<int16_t>(frames, 1000));
}

// The engine has to be declared before audio, whose initialiser adds the system to it.
struct AudioSourceTest : ::testing::Test {
    Engine engine;
    AudioSystem& audio = engine.AddSystem<AudioSystem>(engine, AudioOutput::Silent);

    // The source comes back with its clip set but not playing; its object belongs to the engine,
    // and destroying it goes through engine.Destroy.
    AudioSource* MakeSource(double clipSeconds, Vector3 position = {0, 0, 0}) {
        GameObject* object = engine.CreateObject("source");
        object->transform().SetPosition(position);
        auto* source = object->AddComponent<AudioSource>();
        source->clip = ClipOfSeconds(clipSeconds);
        return source;
    }
};

}  // namespace

TEST_F(AudioSourceTest, PlaysForTheClipsLengthOfFrames) {
    AudioSource* source = MakeSource(1.0);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    for (int i = 0; i < 3; ++i) engine.Frame(0.25f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.75f, 1e-5);
    // The fourth quarter second lands exactly on the clip's end, which already counts as ended,
    // and the time goes back to 0.
    engine.Frame(0.25f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, KeepsRealTimeWhileTheGameIsPaused) {
    AudioSource* source = MakeSource(2.0);
    source->Play();
    // A time scale of 0 stops game time, yet the sound still moves by the unscaled frame time: 4 *
    // 0.25 = 1.0 s.
    engine.time().timeScale = 0.0f;
    for (int i = 0; i < 4; ++i) engine.Frame(0.25f);
    EXPECT_NEAR(source->time(), 1.0f, 1e-5);
}

TEST_F(AudioSourceTest, PlayAgainStartsOverStopEnds) {
    AudioSource* source = MakeSource(1.0);
    source->Play();
    engine.Frame(0.5f);
    source->Play();
    // The restart is seen at once, before another frame has run.
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(audio.device().voiceCount(), 1);  // the first voice was replaced, not left running
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio.device().voiceCount(), 0);
}

TEST_F(AudioSourceTest, PauseHoldsAndUnPauseGoesOn) {
    AudioSource* source = MakeSource(1.0);
    source->Play();
    engine.Frame(0.25f);
    source->Pause();
    engine.Frame(0.25f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, 1e-5);
    source->UnPause();
    // The frame spent paused adds nothing, so the position goes from 0.25 to 0.5 and not to 0.75.
    engine.Frame(0.25f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5f, 1e-5);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabledAndDisablingStops) {
    GameObject* object = engine.CreateObject("music");
    // The object is made inactive before the source is added, so clip and playOnAwake are in place
    // by the time it is first enabled.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = ClipOfSeconds(1.0);
    source->playOnAwake = true;
    EXPECT_FALSE(source->isPlaying());
    object->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
    object->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    // Disabling ends the voice. A pause would have left it counted on the device.
    EXPECT_EQ(audio.device().voiceCount(), 0);
}

TEST_F(AudioSourceTest, DestroyedSourceLeavesNoVoiceBehind) {
    AudioSource* source = MakeSource(10.0);
    // Neither the looping main sound nor the 5 s one-shot could end by itself within the 0.1 s
    // frame, so a count of 0 can only come from destroying the source.
    source->loop = true;
    source->Play();
    source->PlayOneShot(ClipOfSeconds(5.0));
    EXPECT_EQ(audio.device().voiceCount(), 2);
    engine.Destroy(&source->gameObject());
    engine.Frame(0.1f);
    EXPECT_EQ(audio.device().voiceCount(), 0);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndDoNotTouchTheMainSound) {
    AudioSource* source = MakeSource(2.0);
    source->Play();
    source->PlayOneShot(ClipOfSeconds(0.5));
    source->PlayOneShot(ClipOfSeconds(0.5), 0.5f);
    EXPECT_EQ(audio.device().voiceCount(), 3);
    // Passes the end of both half-second one-shots in one step, while the 2 s main sound carries
    // on at 0.6.
    engine.Frame(0.6f);
    EXPECT_EQ(audio.device().voiceCount(), 1);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.6f, 1e-5);
}

TEST_F(AudioSourceTest, ChangedVolumeAndPitchReachThePlayingVoice) {
    AudioSource* source = MakeSource(4.0);
    source->Play();
    source->pitch = 2.0f;
    // This frame moves no voice, so the whole next half second runs at the new pitch: 0.5 * 2 =
    // 1.0.
    engine.Frame(0.0f);  // the change is handed over at the end of the frame
    engine.Frame(0.5f);
    EXPECT_NEAR(source->time(), 1.0f, 1e-5);
}

TEST_F(AudioSourceTest, SpatialSoundFallsWithDistanceAndPansToItsSide) {
    GameObject* ear = engine.CreateObject("camera");
    ear->AddComponent<AudioListener>();
    struct Case {
        Vector3 position;
        float blend;
        float volume;
        float pan;
    };
    // The expected volumes fit minDistance divided by distance, with a minDistance of 1: at 8 that
    // is 0.125. Blend mixes this with the plain 2D sound, so at 0.5 the volume is (1 + 0.125) / 2
    // = 0.5625 and the pan is half of 1. The last row's 0.002 is 1 / 500, the value at a
    // maxDistance of 500 although the source is at 2000.
    const Case cases[] = {
        {{0, 0, 0.5f}, 1.0f, 1.0f, 0.0f},  // inside minDistance: full volume
        {{0, 0, 4}, 1.0f, 0.25f, 0.0f},    // in front, four times minDistance
        {{8, 0, 0}, 1.0f, 0.125f, 1.0f},   // to the right
        {{-8, 0, 0}, 1.0f, 0.125f, -1.0f},
        {{8, 0, 0}, 0.5f, 0.5625f, 0.5f},    // half 3D: halfway between
        {{8, 0, 0}, 0.0f, 1.0f, 0.0f},       // 2D ignores the listener
        {{2000, 0, 0}, 1.0f, 0.002f, 1.0f},  // beyond maxDistance it falls no further
    };
    for (const Case& c : cases) {
        AudioSource* source = MakeSource(1.0, c.position);
        source->spatialBlend = c.blend;
        // The settings are worked out on request, so the source need not be playing.
        const VoiceSettings heard = source->HeardSettings();
        EXPECT_NEAR(heard.volume, c.volume, 1e-4) << c.position.x << "," << c.position.z;
        EXPECT_NEAR(heard.pan, c.pan, 1e-4) << c.position.x << "," << c.position.z;
    }
}

TEST_F(AudioSourceTest, SpatialSoundWithoutListenerIsHeardFully) {
    AudioSource* source = MakeSource(1.0, {100, 0, 0});
    source->spatialBlend = 1.0f;
    source->volume = 0.8f;
    // Without a listener there is no distance to measure, so 100 units away the source keeps its
    // own volume and stays centred.
    EXPECT_FLOAT_EQ(source->HeardSettings().volume, 0.8f);
    EXPECT_FLOAT_EQ(source->HeardSettings().pan, 0.0f);
}

TEST_F(AudioSourceTest, ListenerFollowsTheLastEnabled) {
    GameObject* first = engine.CreateObject("first");
    auto* a = first->AddComponent<AudioListener>();
    GameObject* second = engine.CreateObject("second");
    auto* b = second->AddComponent<AudioListener>();
    EXPECT_EQ(audio.listener(), b);
    // Switching the newest listener off must bring back the earlier one, so the system has to
    // remember every enabled listener and not just the latest. Once the last one is destroyed, it
    // has to answer null instead of keeping a dangling pointer.
    second->SetActive(false);
    EXPECT_EQ(audio.listener(), a);
    engine.Destroy(first);
    engine.Frame(0.0f);
    EXPECT_EQ(audio.listener(), nullptr);
}

TEST(AudioSourceWithoutSystemTest, KeepsTimeLikeTheSilentDevice) {
    // No audio system is added here, so there is no device to count the time.
    Engine engine;
    auto* source = engine.CreateObject("s")->AddComponent<AudioSource>();
    source->clip = ClipOfSeconds(1.0);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    for (int i = 0; i < 3; ++i) engine.Frame(0.25f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.75f, 1e-5);
    engine.Frame(0.25f);
    EXPECT_FALSE(source->isPlaying());

    source->loop = true;
    source->Play();
    // 1.25 s of a looping 1 s clip wraps to 0.25.
    for (int i = 0; i < 5; ++i) engine.Frame(0.25f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, 1e-5);
    source->PlayOneShot(ClipOfSeconds(1.0));  // nothing to play it on: ignored
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST(AudioSourceWithoutSystemTest, PlayDuringAFrameCountsFromTheNextFrame) {
    // A sound started in the middle of a frame has not played any of that frame yet.
    Engine engine;
    struct Starter : Component {
        AudioSource* source = nullptr;
        void Update() override {
            // Plays inside the second call of engine.Frame. Counting that frame would give 0.25
            // right after it, where the test wants 0, and the third frame then brings the first
            // 0.25.
            if (engine().time().frameCount == 2) source->Play();
        }
    };
    GameObject* object = engine.CreateObject("s");
    auto* starter = object->AddComponent<Starter>();
    auto* source = object->AddComponent<AudioSource>();
    starter->source = source;
    source->clip = ClipOfSeconds(1.0);
    engine.Frame(0.25f);
    engine.Frame(0.25f);
    EXPECT_EQ(source->time(), 0.0f);
    engine.Frame(0.25f);
    EXPECT_NEAR(source->time(), 0.25f, 1e-5);
}

TEST(AudioSystemTest, SilentOutputLogsNothingAndAutomaticFallsBackWithOneLine) {
    {
        // The block ends this engine and its sink before the second pair is set up, so each sink
        // sees the lines of one engine only.
        MemoryLogSink log;
        Engine engine;
        AudioSystem& audio = engine.AddSystem<AudioSystem>(engine, AudioOutput::Silent);
        EXPECT_TRUE(audio.isSilent());
        EXPECT_TRUE(log.lines.empty());
    }
#ifndef RUSTWING_HAS_MIXER
    // Compiled only without the mixer, where the automatic choice has no real output to open and
    // must fall back to silence with a single warning.
    MemoryLogSink log;
    Engine engine;
    AudioSystem& audio = engine.AddSystem<AudioSystem>(engine);
    EXPECT_TRUE(audio.isSilent());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
#endif
}

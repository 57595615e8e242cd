// The SDL_mixer output, heard through SDL's disk driver: what would reach the speakers is
// written to a file, paced a little faster than real time.
#ifdef RUSTWING_HAS_MIXER

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioStream.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioDevice.h"
#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

std::shared_ptr<AudioClip> Sine(float hertz, float seconds, float amplitude) {
    std::vector<float> samples(static_cast<size_t>(seconds * AudioClip::kSampleRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = amplitude *
                     std::sin(6.2831853f * hertz * static_cast<float>(i) / AudioClip::kSampleRate);
    }
    return AudioClip::FromFloat("sine", 1, samples);
}

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, hadOld_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

struct DiskOutput {
    testsupport::TempDir folder{"rustwing-mixer"};
    std::string file = (folder.path() / "out.raw").string();
    ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv path{"SDL_DISKAUDIOFILE", file};
    ScopedEnv pace{"SDL_DISKAUDIODELAY", "2"};  // ms a block: about ten times real time

    // Waits until the mixer has written that many seconds of sound (or gives up).
    void WaitForSeconds(double seconds) const {
        const auto bytes = static_cast<std::uintmax_t>(seconds * 44100 * 4);
        for (int i = 0; i < 500; ++i) {
            std::error_code ignored;
            if (std::filesystem::file_size(file, ignored) >= bytes) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Interleaved left, right samples.
    std::vector<int16_t> Read() const {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                              (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        }
        return samples;
    }
};

// Everything written to the process's stderr (by us or by a C library) while it lives.
class StderrCapture {
  public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrCapture() { Restore(); }
    std::string Finish() {
        Restore();
        std::ifstream in(path_);
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    void Restore() {
        if (saved_ < 0) return;
        std::cerr.flush();
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    testsupport::TempDir folder_{"rustwing-stderr"};
    std::string path_ = (folder_.path() / "stderr.txt").string();
    int saved_ = -1;
};

}  // namespace

TEST(MixerAudioDeviceTest, PlaysAtPitchOnTheSideItIsPannedTo) {
    DiskOutput output;
    {
        std::string error;
        auto device = MixerAudioDevice::Open(error);
        ASSERT_NE(device, nullptr) << error;
        // Half a second of 440 Hz at double speed: a quarter second of 880 Hz, on the right.
        const VoiceId voice = device->Play(Sine(440.0f, 0.5f, 0.5f), {1.0f, 1.0f, 2.0f, false});
        ASSERT_NE(voice, 0u);
        EXPECT_EQ(device->audibleVoiceCount(), 1);
        output.WaitForSeconds(1.0);
    }
    const std::vector<int16_t> samples = output.Read();
    ASSERT_GT(samples.size(), 44100u);

    size_t first = samples.size();
    size_t last = 0;
    int crossings = 0;
    int16_t loudestLeft = 0;
    int16_t loudestRight = 0;
    for (size_t frame = 0; frame + 1 < samples.size() / 2; ++frame) {
        const int16_t left = samples[2 * frame];
        const int16_t right = samples[2 * frame + 1];
        loudestLeft = std::max<int16_t>(loudestLeft, static_cast<int16_t>(std::abs(left)));
        loudestRight = std::max<int16_t>(loudestRight, static_cast<int16_t>(std::abs(right)));
        if (right != 0) {
            first = std::min(first, frame);
            last = frame;
        }
        const int16_t next = samples[2 * (frame + 1) + 1];
        if ((right < 0) != (next < 0)) ++crossings;
    }
    EXPECT_EQ(loudestLeft, 0);
    EXPECT_NEAR(loudestRight, 16384, 300);
    ASSERT_LT(first, last);
    const double seconds = static_cast<double>(last - first + 1) / 44100.0;
    EXPECT_NEAR(seconds, 0.25, 0.005);
    EXPECT_NEAR(crossings / 2.0 / seconds, 880.0, 10.0);
}

// A streamed clip longer than its ring plays whole: the mixer lets go of the frames it has
// played, and the stream makes the next ones in their room while the voice plays on.
TEST(MixerAudioDeviceTest, PlaysAStreamedClipLongerThanItsRingToTheEnd) {
    constexpr size_t kFrames = 3 * 44100;
    auto pattern = [](size_t frame) { return static_cast<int16_t>(frame % 2000 * 8 - 8000); };
    auto source = [pattern, next = size_t{0}](int16_t* out, size_t count) mutable {
        const size_t made = std::min(count, kFrames - next);
        for (size_t f = 0; f < made; ++f) {
            out[2 * f] = pattern(next + f);
            out[2 * f + 1] = static_cast<int16_t>(-pattern(next + f));
        }
        next += made;
        return made;
    };
    const auto clip = AudioClip::Streamed(
        "streamed", std::make_shared<AudioStream>(2, kFrames, 16384, std::move(source)));
    DiskOutput output;
    {
        std::string error;
        auto device = MixerAudioDevice::Open(error);
        ASSERT_NE(device, nullptr) << error;
        ASSERT_NE(device->Play(clip, {1.0f, 0.0f, 1.0f, false}), 0u);
        output.WaitForSeconds(4.0);
    }
    const std::vector<int16_t> samples = output.Read();
    size_t start = 0;
    while (start < samples.size() / 2 && samples[2 * start] == 0) ++start;
    ASSERT_LE((start + kFrames) * 2, samples.size());
    for (size_t f = 0; f < kFrames; ++f) {
        ASSERT_EQ(samples[2 * (start + f)], pattern(f)) << f;
        ASSERT_EQ(samples[2 * (start + f) + 1], -pattern(f)) << f;
    }
}

TEST(MixerAudioDeviceTest, StopFadesOutInsteadOfCutting) {
    DiskOutput output;
    {
        std::string error;
        auto device = MixerAudioDevice::Open(error);
        ASSERT_NE(device, nullptr) << error;
        // A constant level: any cut would be a jump straight to zero.
        const auto flat = std::make_shared<AudioClip>("flat", 1, std::vector<int16_t>(44100, 8000));
        const VoiceId voice = device->Play(flat, {1.0f, 0.0f, 1.0f, true});
        output.WaitForSeconds(0.3);
        device->Stop(voice);
        output.WaitForSeconds(0.8);
    }
    const std::vector<int16_t> samples = output.Read();
    // From the first full-level sample on (the clip itself starts at full level) the sound
    // must glide down to silence, and stay there.
    size_t start = 0;
    while (start < samples.size() / 2 && samples[2 * start] != 8000) ++start;
    ASSERT_LT(start, samples.size() / 2);
    int largestStep = 0;
    for (size_t frame = start + 1; frame < samples.size() / 2; ++frame) {
        largestStep = std::max(largestStep, std::abs(samples[2 * frame] - samples[2 * frame - 2]));
    }
    EXPECT_LT(largestStep, 100);
    EXPECT_EQ(samples[samples.size() - 2], 0);
}

TEST(AudioSystemTest, FallsBackToSilenceWithOneLineWhenThereIsNoSoundOutput) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    MemoryLogSink log;
    Engine engine;
    AudioSystem& audio = engine.AddSystem<AudioSystem>(engine);
    EXPECT_TRUE(audio.isSilent());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
    EXPECT_EQ(log.lines[0].text.rfind("Audio: no sound output", 0), 0u) << log.lines[0].text;
}

// A machine without a sound card (a virtual display, a server): ALSA searches for a card and
// finds none. Only the game's own line may reach the terminal.
TEST(AudioSystemTest, NoSoundCardPrintsOnlyTheGamesOwnLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv card("AUDIODEV", "hw:CARD=RustwingNoSuchCard");
    StderrCapture capture;
    {
        Engine engine;
        EXPECT_TRUE(engine.AddSystem<AudioSystem>(engine).isSilent());
    }
    const std::string printed = capture.Finish();
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Audio: no sound output"), std::string::npos) << printed;
}

#endif

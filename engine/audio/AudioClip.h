#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound held in memory: 16-bit PCM, mono or stereo (interleaved left, right).
// Clips are shared between sources as std::shared_ptr<AudioClip> and never change once built.
class AudioClip {
  public:
    static constexpr int kSampleRate = 44100;

    // channels is 1 or 2 (anything else is taken as 1); a trailing half frame is dropped.
    AudioClip(std::string name, int channels, std::vector<int16_t> samples,
              int sampleRate = kSampleRate);

    // From float samples in -1..1; values outside are clamped, NaN becomes silence.
    static std::shared_ptr<AudioClip> FromFloat(std::string name, int channels,
                                                const std::vector<float>& samples,
                                                int sampleRate = kSampleRate);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Interleaved samples, frameCount() * channels() of them.
    const std::vector<int16_t>& samples() const { return samples_; }
    size_t frameCount() const { return samples_.size() / static_cast<size_t>(channels_); }
    // Seconds of sound.
    float length() const;

    // Sample of one channel as -1..1 (a mono clip answers the same for both channels).
    float SampleAt(size_t frame, int channel) const;

  private:
    std::string name_;
    int channels_ = 1;
    int sampleRate_ = kSampleRate;
    std::vector<int16_t> samples_;
};

}  // namespace engine

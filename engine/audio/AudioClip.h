#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioStream;

// A sound held in memory: 16-bit PCM, mono or stereo (interleaved left, right).
// Clips are shared between sources as std::shared_ptr<AudioClip> and never change once built.
// A streamed clip holds only a few seconds around where it is heard (long music): it plays
// once, from its start, on one voice.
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
    // One float sample in -1..1 as PCM: clamped, NaN as silence.
    static int16_t ToPcm(float sample);
    // A clip read from a stream, as long as the stream's sound.
    static std::shared_ptr<AudioClip> Streamed(std::string name,
                                               std::shared_ptr<AudioStream> stream);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Interleaved samples, frameCount() * channels() of them; none for a streamed clip.
    const std::vector<int16_t>& samples() const { return samples_; }
    size_t frameCount() const { return frames_; }
    bool isStreamed() const { return stream_ != nullptr; }
    const AudioStream* stream() const { return stream_.get(); }
    // Seconds of sound.
    float length() const;

    // Sample of one channel as -1..1 (a mono clip answers the same for both channels).
    float SampleAt(size_t frame, int channel) const;
    // The player of a streamed clip reads no frame before this one again (ignored by others).
    void Release(size_t frame) const;

  private:
    std::string name_;
    int channels_ = 1;
    int sampleRate_ = kSampleRate;
    std::vector<int16_t> samples_;
    size_t frames_ = 0;
    std::shared_ptr<AudioStream> stream_;
};

}  // namespace engine

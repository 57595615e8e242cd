/*
 * Holds decoded 16-bit sound, or stands in front of a stream that makes it on the go. SampleAt and
 * Release go to the stream when there is one; otherwise SampleAt reads the clip's own samples.
 * Float input passes through ToPcm before a clip is built.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioStream.h"

namespace engine {

AudioClip::AudioClip(std::string name, int channels, std::vector<int16_t> samples, int sampleRate)
    : name_(std::move(name)),
      channels_(channels == 2 ? 2 : 1),
      sampleRate_(sampleRate > 0 ? sampleRate : kSampleRate),
      samples_(std::move(samples)) {
    // Five stereo samples give 2 frames, and the resize then drops the fifth, so samples_ holds
    // whole frames.
    frames_ = samples_.size() / static_cast<size_t>(channels_);
    samples_.resize(frames_ * static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::Streamed(std::string name,
                                               std::shared_ptr<AudioStream> stream) {
    auto clip = std::make_shared<AudioClip>(std::move(name), stream->channels(),
                                            std::vector<int16_t>(), kSampleRate);
    // The constructor counted 0 frames from the empty samples, so the stream's count replaces it,
    // read before the pointer is moved away.
    clip->frames_ = stream->frameCount();
    clip->stream_ = std::move(stream);
    return clip;
}

int16_t AudioClip::ToPcm(float sample) {
    const float s = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    // Scaling by 32767 keeps 1.0 inside int16_t, where 32768 would overflow.
    return static_cast<int16_t>(std::lround(s * 32767.0f));
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, int channels,
                                                const std::vector<float>& samples, int sampleRate) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) pcm[i] = ToPcm(samples[i]);
    return std::make_shared<AudioClip>(std::move(name), channels, std::move(pcm), sampleRate);
}

float AudioClip::length() const {
    return static_cast<float>(static_cast<double>(frameCount()) / sampleRate_);
}

float AudioClip::SampleAt(size_t frame, int channel) const {
    if (stream_) return stream_->SampleAt(frame, channel);
    const size_t index =
        frame * static_cast<size_t>(channels_) + (channels_ == 2 && channel ? 1 : 0);
    // Frames past the end read as silence.
    return index < samples_.size() ? samples_[index] / 32768.0f : 0.0f;
}

void AudioClip::Release(size_t frame) const {
    if (stream_) stream_->Release(frame);
}

}  // namespace engine

#include "engine/audio/AudioStream.h"

#include <algorithm>
#include <chrono>

namespace engine {

AudioStream::AudioStream(int channels, size_t frameCount, size_t ringFrames, Source source)
    : channels_(channels == 2 ? 2 : 1),
      frameCount_(frameCount),
      ringFrames_(std::max(ringFrames, kBlockFrames)),
      source_(std::move(source)),
      ring_(ringFrames_ * static_cast<size_t>(channels_)),
      block_(kBlockFrames * static_cast<size_t>(channels_)) {
    while (!ended_.load() && MakeBlock()) {
    }
    if (!ended_.load()) maker_ = std::thread([this] { Run(); });
}

AudioStream::~AudioStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_.store(true);
    }
    wake_.notify_all();
    if (maker_.joinable()) maker_.join();
}

bool AudioStream::MakeBlock() {
    const size_t made = made_.load(std::memory_order_relaxed);
    if (made >= frameCount_) {
        ended_.store(true);
        return false;
    }
    // A frame's slot is free once the frame a whole ring before it has been let go.
    const size_t room = released_.load(std::memory_order_acquire) + ringFrames_ - made;
    const size_t wanted = std::min({kBlockFrames, room, frameCount_ - made});
    if (wanted < std::min(kBlockFrames, frameCount_ - made)) return false;
    const size_t got = std::min(source_(block_.data(), wanted), wanted);
    if (got == 0) {
        ended_.store(true);
        return false;
    }
    const auto stride = static_cast<size_t>(channels_);
    for (size_t f = 0; f < got; ++f) {
        const size_t slot = (made + f) % ringFrames_;
        for (size_t c = 0; c < stride; ++c) ring_[slot * stride + c] = block_[f * stride + c];
    }
    made_.store(made + got, std::memory_order_release);
    return true;
}

void AudioStream::Run() {
    while (!quit_.load() && !ended_.load()) {
        if (MakeBlock()) continue;
        if (ended_.load()) break;
        // Full: the reader frees room as it plays on; look again shortly.
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return quit_.load(); });
    }
}

float AudioStream::SampleAt(size_t frame, int channel) const {
    const size_t made = made_.load(std::memory_order_acquire);
    if (frame >= made || frame + ringFrames_ < made + 1) return 0.0f;
    const auto stride = static_cast<size_t>(channels_);
    const size_t index = (frame % ringFrames_) * stride + (stride == 2 && channel ? 1 : 0);
    return ring_[index] / 32768.0f;
}

void AudioStream::Release(size_t frame) {
    size_t seen = released_.load(std::memory_order_relaxed);
    if (frame > seen) released_.store(std::min(frame, made()), std::memory_order_release);
}

}  // namespace engine

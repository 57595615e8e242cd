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
        // Full: the reader frees room as it plays on and says so; look again shortly anyway.
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(20));
    }
}

float AudioStream::SampleAt(size_t frame, int channel) const {
    const size_t made = made_.load(std::memory_order_acquire);
    if (frame >= made || frame + ringFrames_ < made) return 0.0f;
    const auto stride = static_cast<size_t>(channels_);
    const size_t index = (frame % ringFrames_) * stride + (stride == 2 && channel ? 1 : 0);
    return ring_[index] / 32768.0f;
}

void AudioStream::Release(size_t frame) {
    const size_t seen = released_.load(std::memory_order_relaxed);
    frame = std::min(frame, made());
    if (frame <= seen) return;
    released_.store(frame, std::memory_order_release);
    // Room for a block: the maker goes on at once (the reader may be an audio callback, so
    // it only signals; a signal missed is made up by the maker's own timed look).
    if (frame / kBlockFrames != seen / kBlockFrames) wake_.notify_one();
}

}  // namespace engine

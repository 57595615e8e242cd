#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A long sound made a little ahead of where it is heard, on a thread of its own, and read once
// from start to end: a ring of a few seconds of 16-bit samples instead of the whole sound.
class AudioStream {
  public:
    // Writes up to `frames` interleaved frames of the sound that follow the last ones it wrote;
    // returns how many it wrote, 0 at the sound's end (or once it has given up).
    using Source = std::function<size_t(int16_t* out, size_t frames)>;

    // channels 1 or 2. The first ringFrames frames are made before it returns, so the sound can
    // start at once; the rest follow as the reader moves on.
    AudioStream(int channels, size_t frameCount, size_t ringFrames, Source source);
    // The thread making the sound stops within one block.
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    int channels() const { return channels_; }
    size_t frameCount() const { return frameCount_; }
    // Frames made so far.
    size_t made() const { return made_.load(std::memory_order_acquire); }

    // The reader's side (any one thread). A sample of a frame still in the ring as -1..1; 0 for
    // a frame not made yet (the maker fell behind) or already let go.
    float SampleAt(size_t frame, int channel) const;
    // Frames before this one are not read again: their room goes to the frames ahead.
    void Release(size_t frame);

  private:
    static constexpr size_t kBlockFrames = 4096;

    // Makes the next block if there is room for it; false when there was none.
    bool MakeBlock();
    void Run();

    int channels_;
    size_t frameCount_;
    size_t ringFrames_;
    Source source_;
    std::vector<int16_t> ring_;
    std::vector<int16_t> block_;
    std::atomic<size_t> made_{0};
    std::atomic<size_t> released_{0};
    std::atomic<bool> ended_{false};  // the source has nothing more
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread maker_;
};

}  // namespace engine

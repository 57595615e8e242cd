#pragma once

#include <array>
#include <cstddef>

#include "engine/render/Gl.h"

namespace engine {

// Keeps the driver from queueing frames without end. A driver that draws later than it is told
// (a software rasteriser under load, a busy GPU) keeps every queued frame's commands and
// buffers until it gets to them, so a game that never waits grows without bound. After each
// presented frame a fence marks its end; once more than `limit` frames are unfinished, the
// oldest is waited for. The context must be current on the calling thread.
class FramesInFlight {
  public:
    static constexpr int kMaxLimit = 4;

    // limit is clamped to 1..kMaxLimit.
    explicit FramesInFlight(int limit = 2);
    ~FramesInFlight();
    FramesInFlight(const FramesInFlight&) = delete;
    FramesInFlight& operator=(const FramesInFlight&) = delete;

    // Marks the end of the frame just handed to the driver, then waits until at most limit()
    // frames are still unfinished. Without fences (a context that refuses them) it finishes
    // the frame instead.
    void FrameQueued();
    // Frames handed over whose end the driver has not been seen to reach (0..limit()).
    int pending() const { return count_; }
    int limit() const { return limit_; }
    // How many times FrameQueued had to wait for an older frame.
    long long waits() const { return waits_; }

  private:
    void WaitOldest();

    std::array<GLsync, kMaxLimit + 1> fences_{};
    int first_ = 0;  // the oldest pending fence's slot
    int count_ = 0;
    int limit_;
    long long waits_ = 0;
};

}  // namespace engine

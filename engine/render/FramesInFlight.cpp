#include "engine/render/FramesInFlight.h"

#include <algorithm>

namespace engine {

FramesInFlight::FramesInFlight(int limit) : limit_(std::clamp(limit, 1, kMaxLimit)) {}

FramesInFlight::~FramesInFlight() {
    // Fences die with their context; only a live one may be asked to delete them.
    if (!HasCurrentGlContext()) return;
    for (int i = 0; i < count_; ++i) {
        glDeleteSync(fences_[static_cast<size_t>((first_ + i) % static_cast<int>(fences_.size()))]);
    }
}

void FramesInFlight::FrameQueued() {
    const int slots = static_cast<int>(fences_.size());
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) {
        glFinish();
        return;
    }
    fences_[static_cast<size_t>((first_ + count_) % slots)] = fence;
    ++count_;
    // Retire what is already done without waiting, so pending() tells how far the driver lags.
    while (count_ > 0) {
        GLsync oldest = fences_[static_cast<size_t>(first_)];
        if (glClientWaitSync(oldest, 0, 0) == GL_TIMEOUT_EXPIRED) break;
        glDeleteSync(oldest);
        first_ = (first_ + 1) % slots;
        --count_;
    }
    if (count_ > limit_) {
        ++waits_;
        while (count_ > limit_) WaitOldest();
    }
}

void FramesInFlight::WaitOldest() {
    GLsync oldest = fences_[static_cast<size_t>(first_)];
    // Flushes once so the fence is sure to be reached, then waits in one-second steps; a
    // failed wait (a lost context) gives up rather than hanging the game.
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    constexpr GLuint64 kSecond = 1'000'000'000;
    GLenum status = GL_TIMEOUT_EXPIRED;
    for (int tries = 0; tries < 10 && status == GL_TIMEOUT_EXPIRED; ++tries) {
        status = glClientWaitSync(oldest, flags, kSecond);
        flags = 0;
    }
    glDeleteSync(oldest);
    first_ = (first_ + 1) % static_cast<int>(fences_.size());
    --count_;
}

}  // namespace engine

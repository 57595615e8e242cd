#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/render/FramesInFlight.h"
#include "engine/render/Window.h"

namespace engine {
namespace {

// Work the software rasteriser takes much longer to draw than to be told: many scissored
// clears of a large window, each filled tile by tile on the rasteriser's threads.
void QueueSlowFrame(int width, int height, int frame) {
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < 120; ++i) {
        glScissor(i % 7, (i + frame) % 5, width - 8, height - 6);
        glClearColor(static_cast<float>(i % 3) / 2, static_cast<float>(frame % 4) / 3, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

class FramesInFlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        window = Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        const Vector2 size = window->drawableSize();
        width = static_cast<int>(size.x);
        height = static_cast<int>(size.y);
    }

    std::string error;
    std::unique_ptr<Window> window;
    int width = 0, height = 0;
};

TEST_F(FramesInFlightTest, NoMoreThanTheLimitIsLeftUnfinished) {
    for (const int limit : {1, 2, 3}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        FramesInFlight frames(limit);
        ASSERT_EQ(frames.limit(), limit);
        int most = 0;
        for (int frame = 0; frame < 12; ++frame) {
            QueueSlowFrame(width, height, frame);
            frames.FrameQueued();
            most = std::max(most, frames.pending());
        }
        EXPECT_LE(most, limit);
        EXPECT_GE(frames.pending(), 0);
        // Once the driver has caught up, the next frame retires every older one.
        glFinish();
        QueueSlowFrame(width, height, 0);
        frames.FrameQueued();
        EXPECT_LE(frames.pending(), 1);
    }
}

TEST_F(FramesInFlightTest, LimitsOutsideTheRangeAreClamped) {
    EXPECT_EQ(FramesInFlight(0).limit(), 1);
    EXPECT_EQ(FramesInFlight(99).limit(), FramesInFlight::kMaxLimit);
}

TEST_F(FramesInFlightTest, PresentingKeepsAtMostTwoFramesInTheDriver) {
    EXPECT_EQ(window->framesInFlight().limit(), 2);
    for (int frame = 0; frame < 12; ++frame) {
        QueueSlowFrame(width, height, frame);
        window->Present();
        ASSERT_LE(window->framesInFlight().pending(), 2) << "frame " << frame;
    }
}

}  // namespace
}  // namespace engine

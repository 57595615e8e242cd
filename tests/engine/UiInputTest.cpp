/*
 * Checks how queued input becomes per-frame state: what is queued between frames shows up when the
 * next frame runs, and one-frame signals are gone in the frame after. Each test queues keys, text
 * or pointer events, runs a frame and reads the input system, so the order of queueing, Frame and
 * reading is what is being tested.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

class UiInputTest : public ::testing::Test {
  protected:
    void Frame() { engine.Frame(1.0f / 60.0f); }

    Engine engine;
    // Registered with the engine so that Frame drives it; it has to follow engine, which its
    // initialiser uses.
    Input& input = engine.AddSystem<Input>();
};

TEST_F(UiInputTest, QueuedInputAppearsInTheNextFrameAndOnlyThere) {
    input.QueueClick({100, 200});
    input.QueueText("ab");
    EXPECT_TRUE(input.pointerEvents().empty());
    EXPECT_EQ(input.textThisFrame(), "");

    Frame();
    ASSERT_EQ(input.pointerEvents().size(), 2u);
    EXPECT_EQ(input.pointerEvents()[0].type, PointerEvent::Type::Down);
    EXPECT_EQ(input.pointerEvents()[1].type, PointerEvent::Type::Up);
    EXPECT_EQ(input.pointerEvents()[1].position, Vector2(100, 200));
    EXPECT_EQ(input.textThisFrame(), "ab");
    // The click's press and release both land in this frame, so the held state has already ended
    // while both events can still be read.
    EXPECT_FALSE(input.pointerHeld());

    Frame();
    EXPECT_TRUE(input.pointerEvents().empty());
    EXPECT_EQ(input.textThisFrame(), "");
}

TEST_F(UiInputTest, KeyDownAndUpLastOneFrameWhileHeldLasts) {
    input.SetKey("space", true);
    EXPECT_FALSE(input.GetKey("space"));  // not before the frame's input phase
    Frame();
    EXPECT_TRUE(input.GetKey("space"));
    EXPECT_TRUE(input.GetKeyDown("space"));
    EXPECT_FALSE(input.GetKeyUp("space"));

    input.SetKey("space", true);  // a repeat is no new press
    Frame();
    EXPECT_TRUE(input.GetKey("space"));
    EXPECT_FALSE(input.GetKeyDown("space"));

    input.SetKey("space", false);
    Frame();
    EXPECT_FALSE(input.GetKey("space"));
    EXPECT_TRUE(input.GetKeyUp("space"));

    Frame();
    EXPECT_FALSE(input.GetKeyUp("space"));
    EXPECT_FALSE(input.GetKey("a"));
}

TEST_F(UiInputTest, TapBetweenTwoFramesReportsDownAndUp) {
    input.SetKey("escape", true);
    // Both changes arrive before a frame runs. Keeping just the final state would lose the tap, so
    // the press and release are each reported although the key ends up not held.
    input.SetKey("escape", false);
    Frame();
    EXPECT_TRUE(input.GetKeyDown("escape"));
    EXPECT_TRUE(input.GetKeyUp("escape"));
    EXPECT_FALSE(input.GetKey("escape"));
}

TEST_F(UiInputTest, PointerHeldAcrossFramesUntilReleased) {
    input.QueuePointer({PointerEvent::Type::Down, {5, 5}, 3});
    Frame();
    EXPECT_TRUE(input.pointerHeld());
    input.QueuePointer({PointerEvent::Type::Move, {50, 60}, 3});
    Frame();
    // A move neither starts nor ends a hold; it just updates the position.
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition(), Vector2(50, 60));
    input.QueuePointer({PointerEvent::Type::Up, {50, 60}, 3});
    Frame();
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(UiInputTest, ClearDropsQueuedAndHeldInput) {
    input.SetKey("up", true);
    Frame();
    input.driving().throttle = 1;
    input.QueueText("x");
    // Drops the held key, the text still waiting and the driving values together; the frame that
    // follows shows that none of them comes back.
    input.Clear();
    Frame();
    EXPECT_FALSE(input.GetKey("up"));
    EXPECT_EQ(input.textThisFrame(), "");
    EXPECT_FLOAT_EQ(input.driving().throttle, 0);
}

}  // namespace
}  // namespace engine

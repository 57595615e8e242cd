/*
 * Checks how routines, the coroutines a component runs, advance with the engine's frames and when
 * they end. A routine's body runs inside StartRoutine up to its first co_await, and later parts
 * run inside engine.Frame. The test component's routines leave frame numbers or plain markers in
 * one vector, so a test starts routines, runs a counted number of frames and compares what was
 * left there. The later tests end routines early by stopping them, or by destroying or
 * deactivating their object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

// Waits convert to frames at this step: 0.05 s is 3 frames and 0.1 s is 6.
constexpr float kFrame = 1.0f / 60.0f;

// Records the frames at which its routines step.
class Stepper : public Component {
  public:
    // Holds frame numbers from EveryFrame and WaitThenMark, but fixed markers from the other
    // routines.
    std::vector<int64_t> steps;
    bool finished = false;

    Routine EveryFrame(int count) {
        for (int i = 0; i < count; ++i) {
            steps.push_back(engine().time().frameCount);
            co_await NextFrame{};
        }
        // The last step suspends too, so this line needs one more frame: EveryFrame(3) steps at 0,
        // 1 and 2 and finishes in the third Frame call.
        finished = true;
    }
    Routine WaitThenMark(double seconds) {
        co_await Seconds{seconds};
        steps.push_back(engine().time().frameCount);
        finished = true;
    }
    Routine Child() {
        co_await NextFrame{};
        steps.push_back(100);
    }
    Routine Parent() {
        steps.push_back(1);
        co_await Child();
        steps.push_back(2);
    }
    Routine StopsItself() {
        steps.push_back(1);
        co_await NextFrame{};
        // Called from inside the routine being stopped: the body still runs on to its next
        // co_await, so 2 is recorded and 3 is not.
        StopAllRoutines();
        steps.push_back(2);
        co_await NextFrame{};
        steps.push_back(3);  // never reached
    }
    // Counts its steps into a tally that outlives the component, and says when its frame goes.
    Routine CountForever(int* tally, bool* frameGone) {
        // A local's destructor runs when the coroutine frame is destroyed, even if it is suspended
        // in the endless loop, so the flag shows the frame was really freed.
        struct MarksItsEnd {
            bool* flag;
            ~MarksItsEnd() { *flag = true; }
        } end{frameGone};
        for (;;) {
            ++*tally;
            co_await NextFrame{};
        }
    }
};

struct RoutineTest : ::testing::Test {
    Engine engine{1};
    // Members are initialised in declaration order, so this must stay below engine.
    Stepper* stepper = engine.CreateObject("stepper")->AddComponent<Stepper>();
};

}  // namespace

TEST_F(RoutineTest, StartRunsTheBodyAtOnceToItsFirstSuspension) {
    stepper->StartRoutine(stepper->EveryFrame(3));
    ASSERT_EQ(stepper->steps.size(), 1u);  // before any frame
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    EXPECT_EQ(stepper->steps, (std::vector<int64_t>{0, 1, 2}));
    engine.Frame(kFrame);
    EXPECT_TRUE(stepper->finished);
    EXPECT_EQ(stepper->runningRoutineCount(), 0);
}

TEST_F(RoutineTest, SecondsWaitInGameTime) {
    stepper->StartRoutine(stepper->WaitThenMark(0.1));
    // Five frames make only about 0.083 s, short of the 0.1 s asked for.
    for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
    EXPECT_FALSE(stepper->finished);
    engine.Frame(kFrame);  // 6 frames of 1/60 s make 0.1 s
    EXPECT_TRUE(stepper->finished);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsButNotFrameSteps) {
    engine.time().timeScale = 0.0f;
    stepper->StartRoutine(stepper->WaitThenMark(0.05));
    auto* other = engine.CreateObject("other")->AddComponent<Stepper>();
    other->StartRoutine(other->EveryFrame(2));
    for (int i = 0; i < 120; ++i) engine.Frame(kFrame);
    EXPECT_FALSE(stepper->finished);
    EXPECT_TRUE(other->finished);
    engine.time().timeScale = 1.0f;
    // The 120 frozen frames counted for nothing, so the whole 0.05 s is still to wait: 3 frames.
    for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
    EXPECT_TRUE(stepper->finished);
}

TEST_F(RoutineTest, StopAllEndsEveryRoutineOfTheComponent) {
    stepper->StartRoutine(stepper->EveryFrame(100));
    stepper->StartRoutine(stepper->WaitThenMark(0.5));
    engine.Frame(kFrame);
    stepper->StopAllRoutines();
    const size_t stepsAtStop = stepper->steps.size();
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    EXPECT_EQ(stepper->steps.size(), stepsAtStop);
    EXPECT_EQ(stepper->runningRoutineCount(), 0);
}

TEST_F(RoutineTest, StopOneLeavesTheOthers) {
    RoutineId a = stepper->StartRoutine(stepper->EveryFrame(100));
    RoutineId b = stepper->StartRoutine(stepper->WaitThenMark(0.05));
    stepper->StopRoutine(a);
    EXPECT_FALSE(stepper->IsRoutineRunning(a));
    EXPECT_TRUE(stepper->IsRoutineRunning(b));
    for (int i = 0; i < 4; ++i) engine.Frame(kFrame);
    EXPECT_TRUE(stepper->finished);
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
    stepper->StartRoutine(stepper->StopsItself());
    for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
    EXPECT_EQ(stepper->steps, (std::vector<int64_t>{1, 2}));
}

TEST_F(RoutineTest, AwaitingARoutineRunsItAsPartOfTheParent) {
    stepper->StartRoutine(stepper->Parent());
    EXPECT_EQ(stepper->steps, (std::vector<int64_t>{1}));
    // One frame ends the child and resumes the parent: 100 and 2 arrive together, with no extra
    // frame between them.
    engine.Frame(kFrame);
    EXPECT_EQ(stepper->steps, (std::vector<int64_t>{1, 100, 2}));
}

TEST_F(RoutineTest, DestroyedComponentTakesItsRoutinesWithIt) {
    int tally = 0;
    bool frameGone = false;
    stepper->StartRoutine(stepper->CountForever(&tally, &frameGone));
    engine.Frame(kFrame);
    // One step came from StartRoutine and one from the frame.
    EXPECT_EQ(tally, 2);
    engine.Destroy(&stepper->gameObject());
    engine.Frame(kFrame);  // destroyed at the end of this frame
    EXPECT_EQ(engine.Find("stepper"), nullptr);
    // The routine's frame went with the component, and nothing steps it after: no step runs on
    // freed memory (sanitizer builds check that too).
    EXPECT_TRUE(frameGone);
    // Read only after the destroying frame, since the routine may still step in that frame before
    // its object goes.
    const int stepsBeforeTheEnd = tally;
    for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
    EXPECT_EQ(tally, stepsBeforeTheEnd);
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
    stepper->StartRoutine(stepper->EveryFrame(100));
    stepper->gameObject().SetActive(false);
    for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
    // The single step is the one StartRoutine ran before the object was deactivated.
    EXPECT_EQ(stepper->steps.size(), 1u);
    EXPECT_FALSE(stepper->StartRoutine(stepper->EveryFrame(1)));  // inactive: refused
}

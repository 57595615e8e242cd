/*
 * Feeds raw pointer, wheel, gamepad, tilt and key state into Input, steps an Engine, and checks
 * what can be read back. What a test queues or sets on Input becomes readable after the next Frame
 * call, so nearly every test alternates between the two. DrivingControls turns the same state into
 * the DrivingInput held by Input, a struct that scripts write too, so several tests pin down who
 * owns it and when. The two plain tests at the end call free functions and need no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/DrivingControls.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

using Type = PointerEvent::Type;

// GoogleTest builds a new fixture for each test, so no held key, pointer or control scheme leaks
// from one test into the next. Members are initialised in declaration order: engine has to come
// first because both systems are created through it, and the references stay usable while it
// lives.
class InputControlsTest : public ::testing::Test {
  protected:
    // One step of 1/60 s. Edges such as a press, a release or a pointer delta last for one such
    // step, so the number of calls between two checks matters.
    void Frame() { engine.Frame(1.0f / 60.0f); }
    void Pointer(Type type, Vector2 position, int pointerId) {
        input.QueuePointer({type, position, pointerId});
    }

    Engine engine;
    Input& input = engine.AddSystem<Input>();
    DrivingControls& controls = engine.AddSystem<DrivingControls>(engine);
};

// ---------------------------------------------------------------------------------------------
// Pointers, wheel, gamepad and tilt in Input

TEST_F(InputControlsTest, EachPointerIsFollowedOnItsOwn) {
    Pointer(Type::Down, {100, 100}, 1);
    Pointer(Type::Down, {1500, 200}, 2);
    Frame();
    EXPECT_EQ(input.heldPointerIds(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(input.PointerWentDown(1));
    EXPECT_EQ(input.PointerPosition(2), Vector2(1500, 200));
    EXPECT_EQ(input.PointerDelta(1), Vector2(0, 0));  // the press itself is no drag

    // Both moves land in one frame and must be summed: (100, 100) to (130, 90) gives (30, -10),
    // where the last move alone would give (20, -10).
    Pointer(Type::Move, {110, 100}, 1);
    Pointer(Type::Move, {130, 90}, 1);
    // The release carries a new position, so pointer 2 still reports a drag of 250 - 200 = 50 in
    // the frame in which it stops being held.
    Pointer(Type::Up, {1500, 250}, 2);
    Frame();
    EXPECT_FALSE(input.PointerWentDown(1));
    EXPECT_EQ(input.PointerDelta(1), Vector2(30, -10));
    EXPECT_EQ(input.PointerDelta(2), Vector2(0, 50));  // moved on its way up
    EXPECT_TRUE(input.PointerWentUp(2));
    EXPECT_FALSE(input.IsPointerHeld(2));
    EXPECT_EQ(input.heldPointerIds(), (std::vector<int>{1}));
    EXPECT_TRUE(input.pointerHeld());

    // A frame without events: the delta falls back to zero while the position of the held pointer
    // 1 stays.
    Frame();
    EXPECT_EQ(input.PointerDelta(1), Vector2(0, 0));  // deltas are per frame
    EXPECT_EQ(input.PointerPosition(1), Vector2(130, 90));
    EXPECT_FALSE(input.PointerWentUp(2));  // forgotten the frame after its release
    EXPECT_EQ(input.PointerPosition(2), Vector2(0, 0));
}

TEST_F(InputControlsTest, MovesOfAPointerNotHeldAreNoDrag) {
    Pointer(Type::Move, {10, 10}, 4);
    // Pointer 4 travels 50 units here but had no Down, as with a mouse hovering, so the travel
    // must not show up as a delta.
    Pointer(Type::Move, {60, 10}, 4);
    Frame();
    EXPECT_FALSE(input.IsPointerHeld(4));
    EXPECT_EQ(input.PointerDelta(4), Vector2(0, 0));
    EXPECT_FALSE(input.pointerHeld());
}

TEST_F(InputControlsTest, ClearForgetsHeldPointersAndWheel) {
    Pointer(Type::Down, {100, 100}, 1);
    input.QueueWheel(2);
    Frame();
    // This notch is still queued when Clear runs. Clear has to drop waiting events as well as
    // current state, or the next frame would report a delta of 1.
    input.QueueWheel(1);
    input.Clear();
    Frame();
    EXPECT_TRUE(input.heldPointerIds().empty());
    EXPECT_FALSE(input.pointerHeld());
    EXPECT_EQ(input.wheelDelta(), 0);
}

TEST_F(InputControlsTest, WheelNotchesAddUpWithinAFrame) {
    input.QueueWheel(1);
    input.QueueWheel(0.5f);
    // A NaN must be left out of the sum, since adding it to 1 + 0.5 would turn the whole frame's
    // delta into NaN.
    input.QueueWheel(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(input.wheelDelta(), 0);
    Frame();
    EXPECT_FLOAT_EQ(input.wheelDelta(), 1.5f);
    Frame();
    EXPECT_EQ(input.wheelDelta(), 0);
}

TEST_F(InputControlsTest, GamepadAxesAreKeptInRange) {
    // Sticks are clamped to -1..1 and triggers to 0..1, so -0.5 on a trigger reads 0. NaN reads as
    // 0 because it would pass through an ordinary comparison-based clamp.
    struct Case {
        GamepadAxis axis;
        float value;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {GamepadAxis::LeftX, -0.4f, -0.4f},
        {GamepadAxis::LeftX, -3, -1},
        {GamepadAxis::RightY, 2, 1},
        {GamepadAxis::LeftY, nan, 0},
        {GamepadAxis::RightTrigger, 0.7f, 0.7f},
        {GamepadAxis::LeftTrigger, -0.5f, 0},
        {GamepadAxis::RightTrigger, 1.5f, 1},
    };
    for (const Case& c : cases) {
        input.SetGamepadAxis(c.axis, c.value);
        Frame();
        EXPECT_FLOAT_EQ(input.GetGamepadAxis(c.axis), c.expected)
            << "axis " << static_cast<int>(c.axis) << " set to " << c.value;
    }
}

TEST_F(InputControlsTest, GamepadButtonsReportPressAndRelease) {
    input.SetGamepadConnected(true);
    input.SetGamepadButton(GamepadButton::A, true);
    EXPECT_FALSE(input.GetGamepadButton(GamepadButton::A));  // not before the input phase
    Frame();
    EXPECT_TRUE(input.gamepadConnected());
    EXPECT_TRUE(input.GetGamepadButton(GamepadButton::A));
    EXPECT_TRUE(input.GetGamepadButtonDown(GamepadButton::A));
    // Nothing is set before this frame, so the button stays held while its press edge has to end.
    Frame();
    EXPECT_TRUE(input.GetGamepadButton(GamepadButton::A));
    EXPECT_FALSE(input.GetGamepadButtonDown(GamepadButton::A));
    input.SetGamepadButton(GamepadButton::A, false);
    Frame();
    EXPECT_FALSE(input.GetGamepadButton(GamepadButton::A));
    EXPECT_TRUE(input.GetGamepadButtonUp(GamepadButton::A));
}

TEST_F(InputControlsTest, UnpluggingThePadLetsGoOfEverything) {
    input.SetGamepadConnected(true);
    input.SetGamepadAxis(GamepadAxis::LeftX, -1);
    input.SetGamepadAxis(GamepadAxis::RightTrigger, 1);
    input.SetGamepadButton(GamepadButton::B, true);
    Frame();
    // B is not let go first. The disconnect itself has to release it, and the release edge checked
    // below tells listeners that the hold has ended.
    input.SetGamepadConnected(false);
    Frame();
    EXPECT_FALSE(input.gamepadConnected());
    EXPECT_EQ(input.GetGamepadAxis(GamepadAxis::LeftX), 0);
    EXPECT_EQ(input.GetGamepadAxis(GamepadAxis::RightTrigger), 0);
    EXPECT_FALSE(input.GetGamepadButton(GamepadButton::B));
    EXPECT_TRUE(input.GetGamepadButtonUp(GamepadButton::B));
}

TEST_F(InputControlsTest, ClearReleasesThePadButKeepsItConnected) {
    input.SetGamepadConnected(true);
    input.SetGamepadAxis(GamepadAxis::LeftX, 1);
    input.SetGamepadButton(GamepadButton::A, true);
    Frame();
    // B is set after the last frame and so is still pending at Clear, while A is already held.
    // Both have to be gone afterwards.
    input.SetGamepadButton(GamepadButton::B, true);
    input.Clear();
    Frame();
    EXPECT_TRUE(input.gamepadConnected());
    EXPECT_EQ(input.GetGamepadAxis(GamepadAxis::LeftX), 0);
    EXPECT_FALSE(input.GetGamepadButton(GamepadButton::A));
    EXPECT_FALSE(input.GetGamepadButton(GamepadButton::B));
}

TEST_F(InputControlsTest, TiltTakesTheLatestFiniteReading) {
    EXPECT_FALSE(input.hasTilt());
    input.SetTilt({1, 9, 2});
    input.SetTilt({-2, 9, 1});
    // One infinite component rejects the whole reading, so the result is the second one, (-2, 9,
    // 1), and not a mix of the two.
    input.SetTilt({std::numeric_limits<float>::infinity(), 0, 0});
    Frame();
    EXPECT_TRUE(input.hasTilt());
    EXPECT_EQ(input.tilt(), Vector3(-2, 9, 1));
}

// ---------------------------------------------------------------------------------------------
// DrivingControls

TEST_F(InputControlsTest, TheLastPressSaysWhichKindOfInputIsInUse) {
    EXPECT_EQ(input.lastInputKind(), InputKind::None);
    struct Step {
        const char* what;
        std::function<void()> act;
        InputKind then;
    };
    // The steps share one engine and build on each other, so their order matters. Releases, moves,
    // plugging in and a stick at 0.3 leave the kind alone, although 0.3 lies beyond the 0.15 dead
    // zone used for steering. When presses share a frame, a pointer beats the pad and the pad
    // beats the keyboard.
    const Step steps[] = {
        {"a key goes down", [&] { input.SetKey("up", true); }, InputKind::Keyboard},
        {"the screen is touched",
         [&] {
             Pointer(Type::Down, {10, 10}, 1);
         },
         InputKind::Pointer},
        {"the finger moves and a key is let go",
         [&] {
             Pointer(Type::Move, {20, 10}, 1);
             input.SetKey("up", false);
         },
         InputKind::Pointer},
        {"the pad is plugged in", [&] { input.SetGamepadConnected(true); }, InputKind::Pointer},
        {"a stick drifts", [&] { input.SetGamepadAxis(GamepadAxis::LeftX, 0.3f); },
         InputKind::Pointer},
        {"a trigger is pulled", [&] { input.SetGamepadAxis(GamepadAxis::RightTrigger, 0.8f); },
         InputKind::Gamepad},
        {"the finger lifts",
         [&] {
             Pointer(Type::Up, {20, 10}, 1);
         },
         InputKind::Gamepad},
        {"a key and a pad button at once",
         [&] {
             input.SetKey("space", true);
             input.SetGamepadButton(GamepadButton::A, true);
         },
         InputKind::Gamepad},
        {"a key, a pad button and a touch at once",
         [&] {
             input.SetKey("w", true);
             input.SetGamepadButton(GamepadButton::B, true);
             Pointer(Type::Down, {10, 10}, 2);
         },
         InputKind::Pointer},
        {"a key goes down", [&] { input.SetKey("a", true); }, InputKind::Keyboard},
        {"focus is lost", [&] { input.Clear(); }, InputKind::Keyboard},
    };
    for (const Step& step : steps) {
        step.act();
        Frame();
        EXPECT_EQ(input.lastInputKind(), step.then) << step.what;
    }
}

TEST_F(InputControlsTest, KeyboardDrives) {
    struct Case {
        std::vector<std::string> keys;
        float throttle, steer, brake, handbrake;
        bool boost;
    };
    // Opposite keys cancel to a steer of 0. Either shift key boosts, and the last row checks that
    // steer, throttle and boost combine.
    const Case cases[] = {
        {{"up"}, 1, 0, 0, 0, false},
        {{"w"}, 1, 0, 0, 0, false},
        {{"down"}, 0, 0, 1, 0, false},
        {{"s"}, 0, 0, 1, 0, false},
        {{"left"}, 0, -1, 0, 0, false},
        {{"a"}, 0, -1, 0, 0, false},
        {{"right"}, 0, 1, 0, 0, false},
        {{"d"}, 0, 1, 0, 0, false},
        {{"left", "right"}, 0, 0, 0, 0, false},
        {{"space"}, 0, 0, 0, 1, false},
        {{"left shift"}, 0, 0, 0, 0, true},
        {{"right shift", "w", "d"}, 1, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& key : c.keys) {
            input.SetKey(key, true);
            label += key + " ";
        }
        Frame();
        const DrivingInput& d = input.driving();
        EXPECT_FLOAT_EQ(d.throttle, c.throttle) << label;
        EXPECT_FLOAT_EQ(d.steer, c.steer) << label;
        EXPECT_FLOAT_EQ(d.brake, c.brake) << label;
        EXPECT_FLOAT_EQ(d.handbrake, c.handbrake) << label;
        EXPECT_EQ(d.boost, c.boost) << label;
        for (const std::string& key : c.keys) input.SetKey(key, false);
        // Runs a frame with the keys up so that the next case starts with nothing held; otherwise
        // "up" would still count as throttle in the cases after it.
        Frame();
    }
}

TEST_F(InputControlsTest, ScriptWrittenInputHoldsWhileNoControlIsTouched) {
    // A reference to the live struct, so the writes below play the script's part and later reads
    // see what the controls wrote.
    DrivingInput& driving = input.driving();
    driving.throttle = 1;
    driving.steer = 0.5f;
    driving.autopilot = true;
    // Several frames, because controls that wrote zeros while idle would wipe the script's values
    // on the first one.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FLOAT_EQ(driving.throttle, 1);
    EXPECT_FLOAT_EQ(driving.steer, 0.5f);

    // A key takes over while held, and lets go of the car when released...
    input.SetKey("down", true);
    Frame();
    // Only the brake key is down, yet throttle and steer drop to 0 too: the controls replace the
    // whole set of driving values, not just the axis being touched.
    EXPECT_FLOAT_EQ(driving.throttle, 0);
    EXPECT_FLOAT_EQ(driving.steer, 0);
    EXPECT_FLOAT_EQ(driving.brake, 1);
    input.SetKey("down", false);
    // In the frame after the release the controls write zeros once. Without that the brake would
    // stay at 1 with no key held.
    Frame();
    EXPECT_FLOAT_EQ(driving.brake, 0);
    EXPECT_TRUE(driving.autopilot);  // never the controls' business

    // ...after which the script has the car again.
    driving.throttle = 0.25f;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FLOAT_EQ(driving.throttle, 0.25f);
}

TEST_F(InputControlsTest, FocusLossLetsGoOfTheCar) {
    input.SetKey("up", true);
    Frame();
    ASSERT_FLOAT_EQ(input.driving().throttle, 1);
    // The key gets no release event here. The controls must still notice that the input has gone
    // and zero the throttle, or the car would keep driving at 1.
    input.Clear();
    Frame();
    EXPECT_FLOAT_EQ(input.driving().throttle, 0);
    EXPECT_FALSE(controls.active());
}

TEST_F(InputControlsTest, GamepadDrivesBeyondItsDeadZones) {
    DrivingInput& driving = input.driving();
    driving.steer = 0.3f;  // as a script left it
    input.SetGamepadConnected(true);
    // The stick's 0.1 is below its dead zone of 0.15 and the trigger's 0.03 below its 0.05, so the
    // pad counts as untouched and the script's steer of 0.3 survives.
    input.SetGamepadAxis(GamepadAxis::LeftX, 0.1f);  // resting stick drift
    input.SetGamepadAxis(GamepadAxis::RightTrigger, 0.03f);
    Frame();
    EXPECT_FLOAT_EQ(driving.steer, 0.3f);
    EXPECT_FALSE(controls.active());

    input.SetGamepadAxis(GamepadAxis::LeftX, -0.575f);  // (0.575 - 0.15) / 0.85 = 0.5
    input.SetGamepadAxis(GamepadAxis::RightTrigger, 1);
    input.SetGamepadAxis(GamepadAxis::LeftTrigger, 0.525f);  // (0.525 - 0.05) / 0.95 = 0.5
    input.SetGamepadButton(GamepadButton::A, true);
    input.SetGamepadButton(GamepadButton::B, true);
    Frame();
    EXPECT_FLOAT_EQ(driving.steer, -0.5f);
    EXPECT_FLOAT_EQ(driving.throttle, 1);
    EXPECT_FLOAT_EQ(driving.brake, 0.5f);
    EXPECT_FLOAT_EQ(driving.handbrake, 1);
    EXPECT_TRUE(driving.boost);
}

TEST_F(InputControlsTest, StrongestSourceWinsPerAxis) {
    input.SetGamepadAxis(GamepadAxis::LeftX, -0.575f);        // steer -0.5
    input.SetGamepadAxis(GamepadAxis::RightTrigger, 0.525f);  // throttle 0.5
    input.SetKey("right", true);                              // steer 1
    // The larger magnitude wins and keeps its sign: 1 beats -0.5, where a sum would give 0.5.
    // Throttle is decided separately, so the pad's 0.5 stands against a keyboard that gives 0.
    Frame();
    EXPECT_FLOAT_EQ(input.driving().steer, 1);
    EXPECT_FLOAT_EQ(input.driving().throttle, 0.5f);
    input.SetKey("right", false);
    // The stick has not moved, so its steer returns from the held axis value without a new event.
    Frame();
    EXPECT_FLOAT_EQ(input.driving().steer, -0.5f);
}

TEST_F(InputControlsTest, TiltSteersOnlyInTheTiltScheme) {
    // Held in landscape, reclined, the right edge rolled 16.5 degrees down.
    const float roll = glm::radians(16.5f);
    const float g = 9.81f;
    // The 0.7 on z is the recline; x and y shrink by the same factor, so -x / y is still tan(16.5
    // degrees). Taking the roll from x against the full 9.81 would give about 11.5 degrees and a
    // steer near 0.31.
    input.SetTilt({-g * 0.7f * std::sin(roll), g * 0.7f * std::cos(roll), g * 0.7f});
    Frame();
    EXPECT_FLOAT_EQ(input.driving().steer, 0);

    // No new reading is set after the switch: the stored one takes effect as soon as the scheme
    // uses it.
    controls.SetControlScheme(ControlScheme::Tilt);
    Frame();
    // (16.5 - 3) / (30 - 3) = 0.5
    EXPECT_NEAR(input.driving().steer, 0.5f, 1e-4f);
}

TEST_F(InputControlsTest, TiltSteeringFollowsTheRoll) {
    controls.SetControlScheme(ControlScheme::Tilt);
    struct Case {
        Vector3 reading;
        float steer;
    };
    // In the second row the roll is atan(0.3 / 9.8), about 1.8 degrees and inside the 3 degree
    // dead zone. For 45 degrees the formula gives (45 - 3) / 27 = 1.56, clamped to 1. In the flat
    // row x and y alone would read as 45 degrees left, so a small x and y beside a large z must
    // count as no roll.
    const Case cases[] = {
        {{0, 9.8f, 0}, 0},        // upright and level
        {{0.3f, 9.8f, 0}, 0},     // within the dead zone
        {{9.8f, 0, 0}, -1},       // rolled fully left
        {{-5, 5, 0}, 1},          // 45 degrees right: past full lock
        {{0.5f, 0.5f, 9.8f}, 0},  // lying flat: no steady roll
    };
    for (const Case& c : cases) {
        input.SetTilt(c.reading);
        Frame();
        EXPECT_NEAR(input.driving().steer, c.steer, 1e-4f)
            << c.reading.x << " " << c.reading.y << " " << c.reading.z;
    }
}

// Covers the four valid numbers and the first invalid one on either side, since a stored setting
// may hold a number that matches no scheme.
TEST(ControlSchemeSetting, OutOfRangeFallsBackToTouchButtons) {
    EXPECT_EQ(ControlSchemeFromSetting(0), ControlScheme::TouchButtons);
    EXPECT_EQ(ControlSchemeFromSetting(1), ControlScheme::Tilt);
    EXPECT_EQ(ControlSchemeFromSetting(2), ControlScheme::SteeringWheel);
    EXPECT_EQ(ControlSchemeFromSetting(3), ControlScheme::Joystick);
    EXPECT_EQ(ControlSchemeFromSetting(4), ControlScheme::TouchButtons);
    EXPECT_EQ(ControlSchemeFromSetting(-1), ControlScheme::TouchButtons);
}

// Beyond the zone the value is (0.6 - 0.2) / (1 - 0.2) = 0.5, so output starts from 0 at the edge
// instead of jumping, and full travel still reaches 1. The edge itself counts as inside, and the
// sign is kept.
TEST(DeadZone, RescalesTheTravelBeyondIt) {
    EXPECT_FLOAT_EQ(ApplyDeadZone(0.1f, 0.2f), 0);
    EXPECT_FLOAT_EQ(ApplyDeadZone(-0.2f, 0.2f), 0);
    EXPECT_FLOAT_EQ(ApplyDeadZone(0.6f, 0.2f), 0.5f);
    EXPECT_FLOAT_EQ(ApplyDeadZone(-1, 0.2f), -1);
    EXPECT_FLOAT_EQ(ApplyDeadZone(std::numeric_limits<float>::quiet_NaN(), 0.2f), 0);
}

}  // namespace
}  // namespace engine

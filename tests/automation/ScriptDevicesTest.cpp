// Driving input as the devices deliver it (gamepad, tilt, fingers) and the readings of a moving
// body (body, mark, print body).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScriptFixture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "engine/vehicle/VehicleController.h"

namespace automation_test {
namespace {

using engine::GameObject;
using engine::GamepadAxis;
using engine::GamepadButton;
using engine::Vector2;
using engine::Vector3;
using ::testing::HasSubstr;

// Boost is not carried over from the earlier command: a drive line that leaves the value out
// switches it off.
TEST_F(ScriptTest, DriveBoostsOnlyWhenItsFifthValueSaysSo) {
    EXPECT_EQ(Run("drive 1 0 0 0 1\n").code, 0);
    EXPECT_TRUE(input.driving().boost);
    EXPECT_EQ(Run("drive 1 0\n").code, 0);
    EXPECT_FALSE(input.driving().boost);
}

// Follows one pad through its life: refused before it connects, used, then unplugged and refused
// again. Input state is read after a frame has run, since the frame is what delivers it.
TEST_F(ScriptTest, AGamepadMustBePluggedInBeforeItSendsAnything) {
    RunResult result = Run("gamepad axis leftx 1\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output,
              "FAIL 1: gamepad axis leftx 1: no gamepad connected (gamepad connect first)\n");

    // Plugged in and used within one frame, as a pad that is moved while it connects.
    result =
        Run("gamepad connect\ngamepad axis leftx -0.5\ngamepad axis righttrigger 1\n"
            "gamepad button a down\nframes 1\n");
    ASSERT_EQ(result.code, 0) << result.output;
    EXPECT_TRUE(input.gamepadConnected());
    EXPECT_FLOAT_EQ(input.GetGamepadAxis(GamepadAxis::LeftX), -0.5f);
    EXPECT_FLOAT_EQ(input.GetGamepadAxis(GamepadAxis::RightTrigger), 1);
    EXPECT_TRUE(input.GetGamepadButtonDown(GamepadButton::A));
    EXPECT_EQ(input.lastInputKind(), engine::InputKind::Gamepad);

    // The third command is refused although no frame has run since the disconnect, so the check
    // does not wait for the input state to catch up.
    result = Run("gamepad button a up\ngamepad disconnect\ngamepad button b down\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.output, HasSubstr("FAIL 3: gamepad button b down: no gamepad"));
    // The failed script ran no frame, so the test steps one itself to let the disconnect reach the
    // input. Button A must then no longer read as held.
    engine.Frame(ScriptRunner::kFrameSeconds);
    EXPECT_FALSE(input.gamepadConnected());
    EXPECT_FALSE(input.GetGamepadButton(GamepadButton::A));
}

// The command just queues the reading: it runs no frame, and the input shows no tilt until the
// test steps one by hand.
TEST_F(ScriptTest, TiltIsOneAccelerometerReadingForTheNextFrame) {
    EXPECT_EQ(Run("tilt -0.5 0.8 0.2\n").code, 0);
    EXPECT_FALSE(input.hasTilt());  // no frame has run
    EXPECT_EQ(frames(), 0);
    engine.Frame(ScriptRunner::kFrameSeconds);
    EXPECT_TRUE(input.hasTilt());
    EXPECT_EQ(input.tilt(), Vector3(-0.5f, 0.8f, 0.2f));
}

// A 200 × 100 button at the canvas centre, and a cover over its right half.
class FingerTest : public ScriptTest {
  protected:
    GameObject* canvas = engine::CreateCanvas(engine, "Canvas");
    GameObject* pad =
        engine::CreateButton(engine, &canvas->transform(), "Pad", At({0, 0}, {200, 100}), "");
    // The middle of the 1920 by 1080 canvas, where Pad is centred; the offsets in finger commands
    // are added to it.
    Vector2 centre{960, 540};
};

TEST_F(FingerTest, FingersPressDragAndLiftWithoutRunningAFrame) {
    RunResult result =
        Run("finger 1 down Pad\nfinger 2 down Pad -60 20\nframes 1\n"
            "finger 2 move Pad 300 -200\nframes 1\n");
    ASSERT_EQ(result.code, 0) << result.output;
    // Both frames come from the two frames commands, so several fingers can act within the same
    // frame.
    EXPECT_EQ(frames(), 2);
    EXPECT_TRUE(input.IsPointerHeld(1));
    EXPECT_EQ(input.PointerPosition(1), centre);
    EXPECT_TRUE(input.IsPointerHeld(2));
    // Dragged well off the control: a move needs no control under the finger.
    EXPECT_EQ(input.PointerPosition(2), centre + Vector2(300, -200));
    // The finger went from (-60, 20) to (300, -200) relative to the centre, which is 360 to the
    // right and 220 down.
    EXPECT_EQ(input.PointerDelta(2), Vector2(360, -220));

    ASSERT_EQ(Run("finger 2 up\nframes 1\n").code, 0);
    EXPECT_TRUE(input.PointerWentUp(2));
    EXPECT_EQ(input.PointerPosition(2), centre + Vector2(300, -200));  // lifted where it was
    EXPECT_TRUE(input.IsPointerHeld(1));
}

TEST_F(FingerTest, AFingerGoesDownOnlyWhereItsControlTakesInput) {
    // Cover spans 30 to 130 to the right of the centre, and Pad ends at 100. An offset of 60
    // therefore lands on Cover, while -60 is still open. The offset of 300 upwards is off both
    // buttons and finds nothing.
    engine::CreateButton(engine, &canvas->transform(), "Cover", At({80, 0}, {100, 100}), "");
    RunResult result = Run("finger 1 down Pad 60 0\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "FAIL 1: finger 1 down Pad 60 0: Cover\n");
    result = Run("finger 1 down Pad 0 300\n");
    EXPECT_EQ(result.output, "FAIL 1: finger 1 down Pad 0 300: nothing\n");
    result = Run("finger 1 down Nowhere\n");
    EXPECT_EQ(result.output, "FAIL 1: finger 1 down Nowhere: no object Nowhere\n");
    EXPECT_EQ(Run("finger 1 down Pad -60 0\nframes 1\n").code, 0);
    EXPECT_EQ(input.PointerPosition(1), centre + Vector2(-60, 0));
}

// A car that goes wherever the test puts it: a body outside any physics world keeps the pose
// and velocity it is given.
class BodyTest : public ScriptTest {
  protected:
    GameObject* car = engine.CreateObject("Car");
    engine::Rigidbody* body = car->AddComponent<engine::Rigidbody>();

    // A heading of 0 faces +z and 90 faces +x. The velocity is in world axes and metres per
    // second, so it need not follow the nose.
    void Place(Vector3 position, float headingDegrees, Vector3 velocity) {
        car->transform().SetPosition(position);
        car->transform().SetRotation(
            glm::angleAxis(glm::radians(headingDegrees), Vector3(0, 1, 0)));
        body->SetVelocity(velocity);
    }
};

// The speed is the length of (10, 0, -5), about 11.18 m/s or 40.25 km/h, hence the two bounds.
// Facing +x, the right-hand side is -z, so sideways is 5 m/s to the right: +18 km/h.
TEST_F(BodyTest, SpeedsAreKilometresPerHourAlongAndAcrossTheNose) {
    Place({0, 0, 0}, 90, {10, 0, -5});  // facing +x, sliding towards -z
    EXPECT_EQ(Run("expect body Car speed > 40.2\nexpect body Car speed < 40.3\n"
                  "expect body Car forward = 36\nexpect body Car sideways = 18\n")
                  .code,
              0);
    // Rolling backwards makes forward negative, while speed has no sign.
    Place({0, 0, 0}, 90, {-5, 0, 0});
    EXPECT_EQ(Run("expect body Car forward = -18\nexpect body Car speed = 18\n").code, 0);
    RunResult result = Run("expect body Car speed >= 20\n");
    EXPECT_EQ(result.output, "FAIL 1: expect body Car speed >= 20: 18 km/h\n");
}

TEST_F(BodyTest, MovedTurnedAndGainedCountFromTheMark) {
    RunResult result = Run("expect body Car moved < 1\n");
    EXPECT_EQ(result.output,
              "FAIL 1: expect body Car moved < 1: no mark for Car (mark it first)\n");

    Place({0, 0, 0}, 170, {0, 0, 0});
    ASSERT_EQ(Run("mark Car\n").code, 0);
    // Across the line behind the car: turning right from 170 degrees to -160 is 30 degrees.
    Place({3, 0, 4}, -160, {0, 0, 5});
    // From the mark, (3, 0, 4) is 5 metres away, and 5 m/s gained from rest is 18 km/h. The turn
    // has bounds because the heading is worked out from a rotation.
    result =
        Run("expect body Car moved = 5\nexpect body Car turned > 29.9\n"
            "expect body Car turned < 30.1\nexpect body Car gained = 18\n");
    EXPECT_EQ(result.code, 0) << result.output;
    // From 170 degrees to 150 is a turn to the left, so turned is negative. The speed of 1 m/s is
    // 3.6 km/h above the mark, too little for the second check.
    Place({3, 0, 4}, 150, {0, 0, 1});
    result = Run("expect body Car turned < 0\nexpect body Car gained > 5\n");
    EXPECT_EQ(result.output, "FAIL 2: expect body Car gained > 5: 3.6 km/h\n");

    // Marking again starts afresh; other paths keep their own marks.
    ASSERT_EQ(Run("mark Car\n").code, 0);
    // The pose has not changed since the new mark, so both readings are back at zero.
    EXPECT_EQ(Run("expect body Car moved = 0\nexpect body Car turned = 0\n").code, 0);
    EXPECT_EQ(Run("mark Nowhere\n").output, "FAIL 1: mark Nowhere: no object Nowhere\n");
}

TEST_F(BodyTest, TheAtPlayerPathIsThePlayersCarAndPrintShowsEverything) {
    EXPECT_EQ(Run("expect body @player speed = 0\n").output,
              "FAIL 1: expect body @player speed = 0: no player's car\n");
    auto* controller = car->AddComponent<engine::VehicleController>();
    // A controller alone is not enough: until isPlayerCar is set, the path finds no car.
    EXPECT_EQ(Run("expect body @player speed = 0\n").output,
              "FAIL 1: expect body @player speed = 0: no player's car\n");
    controller->isPlayerCar = true;
    Place({1, 2, 3}, 0, {0, 0, 10});
    ASSERT_EQ(Run("mark @player\n").code, 0);
    EXPECT_EQ(Run("expect body @player forward = 36\n").code, 0);
    // Unlike expect, print does not fail on an object it cannot find: it says so in the line and
    // goes on, so all three commands count. This fixture creates no canvas, so that name is
    // missing too.
    EXPECT_EQ(Run("print body @player\nprint body Nowhere\nprint body Canvas\n").output,
              "@player = speed 36 forward 36 sideways 0 at 1 2 3 heading 0 moved 0 turned 0 "
              "gained 0\n"
              "Nowhere = (no object Nowhere)\nCanvas = (no object Canvas)\nOK 3 commands\n");
    // Lamp exists but has no Rigidbody, which gets a message of its own.
    engine.CreateObject("Lamp");
    EXPECT_EQ(Run("expect body Lamp speed = 0\n").output,
              "FAIL 1: expect body Lamp speed = 0: no physics body at Lamp\n");
}

}  // namespace
}  // namespace automation_test

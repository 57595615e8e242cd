// A car that ends on its roof or side, or off its wheels, is set back on them.
#include <cmath>

#include "VehicleTestSupport.h"

namespace vehicle_test {
namespace {

// The tilt is multiplied onto the right of the car's rotation, so its axes are the car's own: Z
// runs along the nose and X to the right. A turn about Z rolls the car and leaves its nose where
// it was; -88 degrees about X swings the nose almost straight up.
struct Flip {
    const char* name;
    Quaternion tilt;   // on top of the car's heading
    bool mayFallBack;  // a box car dropped on its side may topple back onto its wheels itself
};

TEST_F(VehicleTest, ACarOnItsRoofOrSideIsSetUprightWithinAFewSeconds) {
    const Flip flips[] = {
        {"roof", glm::angleAxis(glm::radians(180.0f), Vector3(0, 0, 1)), false},
        {"left side", glm::angleAxis(glm::radians(90.0f), Vector3(0, 0, 1)), true},
        {"right side", glm::angleAxis(glm::radians(-90.0f), Vector3(0, 0, 1)), true},
        {"on its tail", glm::angleAxis(glm::radians(-88.0f), Vector3(1, 0, 0)), true},
        {"roof, a little rolled", glm::angleAxis(glm::radians(160.0f), Vector3(0, 0, 1)), false},
    };
    for (const Flip& flip : flips) {
        // Each flip gets a fresh engine and ground, so resetCount() starts from zero and no car
        // from an earlier flip lies in the way.
        VehicleScene scene;
        TestCar car = scene.MakeCar("Car", Vector3(10.0f, 1.5f, 5.0f), 30.0f);
        car.object->transform().SetRotation(car.object->transform().rotation() * flip.tilt);
        // Simulate returns early once the condition holds, or the full 6 seconds if it never does,
        // so a car that is not recovered also fails the 4 second limit below.
        const float seconds = scene.Simulate(6.0f, [&] {
            return car.controller->resetCount() > 0 ||
                   (flip.mayFallBack && car.up().y > 0.99f && car.controller->isGrounded());
        });
        EXPECT_LT(seconds, 4.0f) << flip.name;
        if (!flip.mayFallBack) {
            EXPECT_EQ(car.controller->resetCount(), 1) << flip.name;
        }
        // A reset leaves the car a little above the ground, so the wheels can only be checked
        // after it has dropped and settled.
        scene.Simulate(2.0f);  // lands
        EXPECT_GT(car.up().y, 0.99f) << flip.name;
        if (!flip.mayFallBack) {  // where it lay
            // Height is left out: only the drift across the ground from the starting point (10, 5)
            // counts.
            EXPECT_LT(glm::length(Vector3(car.position().x - 10.0f, 0, car.position().z - 5.0f)),
                      3.0f)
                << flip.name;
        }
        for (WheelCollider* wheel : car.wheels) EXPECT_TRUE(wheel->isGrounded()) << flip.name;
        // Checked after the extra 2 seconds, so a second reset while landing would show. A car
        // that toppled back by itself may have a count of 0.
        EXPECT_LE(car.controller->resetCount(), 1) << flip.name;  // once at most
    }
}

TEST_F(VehicleTest, RecoveryFacesTheWayTheCarWasHeading) {
    TestCar car = MakeCar("Car", Vector3(0.0f, 1.5f, 0.0f), 30.0f);
    car.object->transform().SetRotation(car.object->transform().rotation() *
                                        glm::angleAxis(glm::radians(180.0f), Vector3(0, 0, 1)));
    // Stops on the very frame of the reset, so the checks below see the car as it was placed,
    // before it has had time to fall.
    Simulate(6.0f, [&] { return car.controller->resetCount() > 0; });
    ASSERT_EQ(car.controller->resetCount(), 1);
    EXPECT_NEAR(car.yawDegrees(), 30.0f, 2.0f);
    // A little above the ground, not on it, and not moving.
    EXPECT_NEAR(car.object->transform().position().y, car.controller->resetHeight, 0.05f);
    // The vertical part is dropped because gravity may already have acted on the car in that
    // frame.
    const Vector3 velocity = car.body->velocity();
    EXPECT_LT(glm::length(Vector3(velocity.x, 0.0f, velocity.z)), 0.01f);  // only falling
}

TEST_F(VehicleTest, AnUprightCarIsNeverReset) {
    TestCar car = MakeCar("Car");
    Drive(car, 0.0f);
    Simulate(5.0f);  // standing still on its wheels
    EXPECT_EQ(car.controller->resetCount(), 0);
}

TEST_F(VehicleTest, AWreckWithItsEngineOffStaysWhereItLies) {
    TestCar car = MakeCar("Car", Vector3(0.0f, 1.5f, 0.0f));
    car.object->transform().SetRotation(glm::angleAxis(glm::radians(180.0f), Vector3(0, 0, 1)));
    car.controller->KillOrStartEngine();
    // Longer than the 4 seconds in which the roof cases above must be reset, so a count of 0 does
    // not just mean that the reset is still to come.
    Simulate(6.0f);
    EXPECT_EQ(car.controller->resetCount(), 0);
    // An up vector below -0.9 means the car lies within about 26 degrees of fully upside down.
    EXPECT_LT(car.up().y, -0.9f);
}

TEST_F(VehicleTest, RecoveryCanBeSwitchedOff) {
    TestCar car = MakeCar("Car", Vector3(0.0f, 1.5f, 0.0f));
    car.object->transform().SetRotation(glm::angleAxis(glm::radians(180.0f), Vector3(0, 0, 1)));
    car.controller->recoveryEnabled = false;
    Simulate(6.0f);
    EXPECT_EQ(car.controller->resetCount(), 0);
}

TEST_F(VehicleTest, ACarStuckOffItsWheelsIsReset) {
    // Balanced on a post under its belly, all four wheels in the air.
    GameObject* post = engine.CreateObject("Post");
    post->transform().SetPosition(Vector3(0.0f, 0.5f, 0.0f));
    post->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f, 1.0f, 1.0f));
    // MakeCar adds 0.12, so the car's origin starts at 1.02 and the chassis underside, 0.25
    // higher, at 1.27. It drops 0.27 onto the post's top at 1.0, which leaves the wheel mounts at
    // about 1.10.
    TestCar car = MakeCar("Car", Vector3(0.0f, 0.9f, 0.0f));
    Simulate(1.0f);
    // Confirms the setup first: the car is to be reset for having no ground under its wheels, not
    // for lying tilted.
    ASSERT_FALSE(car.controller->isGrounded());
    Simulate(4.0f, [&] { return car.controller->resetCount() > 0; });
    EXPECT_EQ(car.controller->resetCount(), 1);
}

TEST_F(VehicleTest, ResetUprightFromOutsidePlacesTheCarWithoutAKick) {
    TestCar car = MakeCar("Car");
    ASSERT_GT(Simulate(20.0f,
                       [&] {
                           // The inputs are written after each frame, so the first frame still
                           // runs on the car's starting inputs. Steering along with full gas gives
                           // the car a turning motion that the reset has to take away.
                           Drive(car, 1.0f, 0.3f);
                           return car.forwardSpeed() > 50.0f;
                       }),
              0.0f);
    car.controller->ResetUpright();
    // Two fixed steps, enough for leftover spin to show in the body's angular velocity.
    Simulate(0.04f);
    EXPECT_LT(glm::length(car.body->angularVelocity()), 0.5f);
    Drive(car, 0.0f);
    Simulate(2.0f);
    EXPECT_GT(car.up().y, 0.99f);
}

}  // namespace
}  // namespace vehicle_test

// Wheel colliders: the friction curve, the suspension, the contact, and the wheel model.
#include <cmath>

#include "VehicleTestSupport.h"

namespace vehicle_test {
namespace {

// The angle is unsigned, from 0 to 180 degrees. Rounding can push the dot product of two unit
// vectors just past 1, where acos gives NaN, hence the clamp.
float AngleBetween(const Vector3& a, const Vector3& b) {
    return glm::degrees(
        std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(WheelFrictionCurveTest, RisesToTheExtremumThenFallsToTheAsymptote) {
    // The values are the extremum's slip and grip (0.2, 1.2), the asymptote's slip and grip (0.6,
    // 0.8) and the stiffness.
    const WheelFrictionCurve curve{0.2f, 1.2f, 0.6f, 0.8f, 1.0f};
    struct Case {
        float slip, grip;
    };
    // Slip counts by size, so -0.2 grips like 0.2. Slip 0.4 lies halfway between the two points
    // and gives the mean of 1.2 and 0.8, which is 1.0; past 0.6 the grip stays at 0.8.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.2f, 1.2f}, Case{-0.2f, 1.2f}, Case{0.6f, 0.8f},
                          Case{3.0f, 0.8f}, Case{0.4f, 1.0f}}) {
        EXPECT_NEAR(curve.Evaluate(c.slip), c.grip, 1e-4f) << "slip " << c.slip;
    }
    // At half the extremum's slip a straight line would give 0.6, so the curve has to lie above
    // that line.
    EXPECT_GT(curve.Evaluate(0.1f), 0.5f * 1.2f);  // steep at first
    EXPECT_LT(curve.Evaluate(0.1f), 1.2f);
    WheelFrictionCurve stiffer = curve;
    stiffer.stiffness = 2.0f;
    // Stiffness scales the grip: 2 x 1.2 = 2.4 at the same slip.
    EXPECT_NEAR(stiffer.Evaluate(0.2f), 2.4f, 1e-4f);
}

// A box on four wheels with no controller: each wheel steps itself.
struct LoneWheelsTest : VehicleTest {
    GameObject* box = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};

    // Runs before each test body, so every test starts with a new cart just placed above the
    // ground and has to simulate for a while before the wheels have settled.
    void SetUp() override {
        box = engine.CreateObject("Cart");
        box->transform().SetPosition(Vector3(0.0f, 0.5f, 0.0f));
        body = box->AddComponent<Rigidbody>();
        body->SetMass(800.0f);
        box->AddComponent<BoxCollider>()->SetSize(Vector3(1.6f, 0.4f, 3.0f));
        for (int i = 0; i < 4; ++i) {
            GameObject* mount = engine.CreateObject("Wheel", &box->transform());
            // Odd indices go to the right and the first two to the front, which gives the same
            // order as TestCar: front left, front right, rear left, rear right.
            mount->transform().SetLocalPosition(
                Vector3(i % 2 ? 0.7f : -0.7f, 0.0f, i < 2 ? 1.2f : -1.2f));
            wheels[i] = mount->AddComponent<WheelCollider>();
        }
    }
};

TEST_F(LoneWheelsTest, SuspensionRestsAtItsTargetWhateverTheWeight) {
    // The same cart is reloaded while it stands. A spring of fixed stiffness would sink 6.25 times
    // as far under 2500 kg as under 400 kg; here the compression must come back to the same target
    // each time.
    for (float mass : {400.0f, 800.0f, 2500.0f}) {
        body->SetMass(mass);
        Simulate(3.0f);
        for (WheelCollider* wheel : wheels) {
            ASSERT_TRUE(wheel->isGrounded()) << mass;
            EXPECT_NEAR(wheel->compression(), wheel->targetPosition, 0.03f) << mass;
        }
        EXPECT_LT(glm::length(body->velocity()), 0.05f) << mass;
    }
}

TEST_F(LoneWheelsTest, GroundHitDescribesTheContact) {
    Simulate(2.0f);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.collider, ground->GetComponent<MeshCollider>());
    // 800 x 9.81 / 4 = 1962 N, with about 4% allowed for what is left of the settling.
    EXPECT_NEAR(hit.force, 800.0f * 9.81f / 4.0f, 80.0f);  // a quarter of the weight
    // The cart was never turned, so the wheel's forward and sideways directions match the world's
    // Z and X.
    EXPECT_NEAR(glm::dot(hit.forwardDir, Vector3(0, 0, 1)), 1.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(hit.sidewaysDir, Vector3(1, 0, 0)), 1.0f, 1e-3f);
    // The wheel's centre hangs below the mount by the travel left.
    const float hang = wheels[0]->suspensionDistance * (1.0f - wheels[0]->compression());
    // Compression runs from 0, hanging fully out, to 1, fully pushed in. At 0.25 the centre would
    // hang three quarters of suspensionDistance below the mount.
    EXPECT_NEAR(wheels[0]->wheelCenter().y, wheels[0]->transform().position().y - hang, 1e-3f);
    EXPECT_NEAR(hit.point.y, wheels[0]->wheelCenter().y - wheels[0]->radius, 2e-3f);
}

TEST_F(LoneWheelsTest, InTheAirNoWheelIsGroundedAndTheyKeepSpinning) {
    Simulate(1.0f);
    for (WheelCollider* wheel : wheels) wheel->motorTorque = 50.0f;
    Simulate(0.5f);
    const float rolling = wheels[0]->rpm();
    EXPECT_GT(rolling, 0.0f);
    // The motor is cut before the lift, so any speed left at the end is the wheel's own spin and
    // not torque still being applied.
    for (WheelCollider* wheel : wheels) wheel->motorTorque = 0.0f;
    // In the 0.2 seconds that follow the cart falls only about 0.2 m, so the wheels stay far out
    // of reach of the ground.
    box->transform().SetPosition(Vector3(0.0f, 20.0f, 0.0f));
    Simulate(0.2f);
    WheelHit hit;
    for (WheelCollider* wheel : wheels) {
        EXPECT_FALSE(wheel->isGrounded());
        EXPECT_FALSE(wheel->GetGroundHit(hit));
        EXPECT_EQ(wheel->compression(), 0.0f);  // hanging fully out
    }
    // With no road to slow it, the wheel must keep more than half of its speed.
    EXPECT_GT(wheels[0]->rpm(), 0.5f * rolling);
}

TEST_F(LoneWheelsTest, MotorTorqueDrivesAndBrakeTorqueHolds) {
    Simulate(1.0f);
    for (WheelCollider* wheel : wheels) wheel->motorTorque = 300.0f;
    Simulate(2.0f);
    EXPECT_GT(body->velocity().z, 2.0f);
    EXPECT_GT(wheels[0]->rpm(), 0.0f);
    for (WheelCollider* wheel : wheels) {
        // The motor torque stays set until it is changed, so it has to be cleared for the brakes
        // to work alone.
        wheel->motorTorque = 0.0f;
        wheel->brakeTorque = 3000.0f;
    }
    Simulate(3.0f);
    EXPECT_LT(glm::length(body->velocity()), 0.05f);
}

TEST_F(LoneWheelsTest, SphereCastWheelsStandTheSame) {
    // Switches the way the wheels find the ground; the resting compression must match the
    // default's to the same tolerance.
    for (WheelCollider* wheel : wheels) wheel->sphereCast = true;
    Simulate(3.0f);
    for (WheelCollider* wheel : wheels) {
        ASSERT_TRUE(wheel->isGrounded());
        EXPECT_NEAR(wheel->compression(), wheel->targetPosition, 0.03f);
    }
}

TEST_F(LoneWheelsTest, AWheelOnAnotherBodyPushesItDown) {
    // A platform resting on the ground, the cart on the platform: the platform carries it.
    GameObject* platform = engine.CreateObject("Platform");
    platform->transform().SetPosition(Vector3(0.0f, 0.25f, 0.0f));
    auto* deck = platform->AddComponent<Rigidbody>();
    deck->SetMass(100.0f);
    platform->AddComponent<BoxCollider>()->SetSize(Vector3(4.0f, 0.5f, 5.0f));
    // The deck is 0.5 thick and its top lies at y = 0.5, so the cart starts as far above it as
    // SetUp places it above the ground.
    box->transform().SetPosition(Vector3(0.0f, 1.0f, 0.0f));
    Simulate(3.0f);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, platform->GetComponent<BoxCollider>());
    // The tolerance is wider than on the static ground because the platform is itself a moving
    // body resting on a contact.
    EXPECT_NEAR(hit.point.y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(deck->velocity()), 0.05f);
}

TEST_F(VehicleTest, TheModelShowsSteerCamberAndSuspension) {
    TestCar car = MakeCar("Car");
    car.controller->tractionHelper = false;
    Simulate(1.0f);
    WheelCollider& left = *car.wheels[0];
    WheelCollider& right = *car.wheels[1];
    EXPECT_TRUE(left.isLeftSide());
    EXPECT_FALSE(right.isLeftSide());
    // At the wheel's centre, below its mount.
    EXPECT_NEAR(glm::length(car.nodes[0]->position() - left.wheelCenter()), 0.0f, 0.01f);

    Drive(car, 0.0f, 1.0f);
    Simulate(0.5f);
    const Vector3 heading = car.nodes[0]->forward();
    // AngleBetween gives no direction, so this checks only how far the wheel is turned; the dot
    // product with the car's right side then checks which way.
    EXPECT_NEAR(AngleBetween(heading, car.forward()), car.controller->steerAngle, 1.0f);
    EXPECT_GT(glm::dot(heading, car.object->transform().right()), 0.0f);  // > 0 steers right

    // Camber leans the tops of both front wheels outwards.
    Drive(car, 0.0f, 0.0f);
    // Both wheels get the same positive value, yet they must lean opposite ways, so the side of
    // the car decides the sign of the lean.
    left.camber = right.camber = 5.0f;
    Simulate(0.5f);
    const Vector3 carRight = car.object->transform().right();
    // A lean of 5 degrees gives a sideways part of sin 5, about 0.087, so 0.05 leaves room while
    // still ruling out an upright wheel.
    EXPECT_LT(glm::dot(car.nodes[0]->up(), carRight), -0.05f);  // left wheel's top leans left
    EXPECT_GT(glm::dot(car.nodes[1]->up(), carRight), 0.05f);
    EXPECT_NEAR(AngleBetween(car.nodes[0]->up(), car.up()), 5.0f, 0.2f);
}

TEST_F(VehicleTest, TheModelSpinsWithTheWheel) {
    TestCar car = MakeCar("Car");
    Simulate(0.5f);
    // A rear wheel, taken once the car has settled, so steering has no part in the change of
    // rotation measured later.
    const Quaternion still = car.nodes[2]->localRotation();
    Drive(car, 0.6f);
    Simulate(1.03f);
    EXPECT_GT(car.wheels[2]->rpm(), 10.0f);
    // This compares two poses, not the distance rolled: a wheel caught after a whole number of
    // turns could look unmoved. One degree is therefore enough, and the rpm check above covers the
    // speed.
    EXPECT_GT(glm::degrees(glm::angle(car.nodes[2]->localRotation() * glm::inverse(still))), 1.0f);
}

TEST_F(VehicleTest, TheControllerMakesCollidersForBareWheelNodes) {
    GameObject* object = engine.CreateObject("Bare");
    object->transform().SetPosition(Vector3(0.0f, 0.12f, 0.0f));
    object->AddComponent<Rigidbody>()->SetMass(1200.0f);
    auto* chassis = object->AddComponent<BoxCollider>();
    chassis->SetSize(Vector3(1.8f, 0.6f, 4.2f));
    chassis->SetCenter(Vector3(0.0f, 0.55f, 0.0f));
    Transform* nodes[4];
    for (int i = 0; i < 4; ++i) {
        // These nodes carry no wheel collider; the numbered names let the test tell below which
        // collider was made for which node.
        GameObject* node = engine.CreateObject("Wheel" + std::to_string(i), &object->transform());
        node->transform().SetLocalPosition(Vector3(i % 2 ? kHalfTrack : -kHalfTrack, kMountHeight,
                                                   i < 2 ? kHalfBase : -kHalfBase));
        // A right-hand model turned to face out keeps that turn.
        if (i % 2) node->transform().SetLocalRotation(glm::angleAxis(3.14159f, Vector3(0, 1, 0)));
        nodes[i] = &node->transform();
    }
    auto* controller = object->AddComponent<VehicleController>();
    controller->FrontLeftWheel = nodes[0];
    controller->FrontRightWheel = nodes[1];
    controller->RearLeftWheel = nodes[2];
    controller->RearRightWheel = nodes[3];
    controller->externalController = true;
    Simulate(1.0f);
    // Kept as a copy, to compare with the list after the wheels are refreshed.
    const std::vector<WheelCollider*> made = controller->wheels();
    ASSERT_EQ(made.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The list follows the order front left, front right, rear left, rear right, the same as
        // the nodes.
        EXPECT_EQ(made[static_cast<size_t>(i)]->wheelModel(), nodes[i]);
        EXPECT_EQ(made[static_cast<size_t>(i)]->gameObject().name(),
                  "Wheel" + std::to_string(i) + "Collider");
        EXPECT_TRUE(made[static_cast<size_t>(i)]->isGrounded());
    }
    // The node began half a turn round, so its forward must still point backwards after a second
    // of model updates, giving a dot product near -1.
    EXPECT_LT(glm::dot(nodes[1]->forward(), object->transform().forward()), -0.99f);
    // Asking again finds the same colliders.
    controller->RefreshWheels();
    // Compares the pointers in order, so a refresh that added colliders or replaced them would
    // fail here.
    EXPECT_EQ(controller->wheels(), made);
    controller->gasInput = 1.0f;
    Simulate(2.0f);
    EXPECT_GT(controller->forwardSpeed(), 10.0f);
}

TEST_F(VehicleTest, TheCentreOfMassSitsLowBetweenTheAxles) {
    TestCar car = MakeCar("Car");
    Simulate(0.1f);
    const Vector3 center = car.body->centerOfMass();
    EXPECT_NEAR(center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(center.z, 0.0f, 1e-4f);
    // The chassis box is centred at 0.55 and the mounts sit at 0.35, so a centre of mass taken
    // from the box alone would fail.
    EXPECT_LT(center.y, kMountHeight);  // at the wheel centres, below the chassis box's middle
}

TEST_F(VehicleTest, WheelListLeavesOutDestroyedWheels) {
    TestCar car = MakeCar("Car");
    Simulate(0.1f);
    ASSERT_EQ(car.controller->wheels().size(), 4u);
    // Removes only the collider's mount; the wheel node stays. car.wheels[3] must not be used
    // after this.
    engine.Destroy(&car.wheels[3]->gameObject());
    Simulate(0.1f);
    EXPECT_EQ(car.controller->wheels().size(), 3u);
    Drive(car, 1.0f);
    Simulate(1.0f);  // still steps without it
    // A bad value from the missing wheel would spread through the forces into the body's position
    // as NaN or infinity.
    EXPECT_TRUE(std::isfinite(car.position().x));
}

TEST_F(VehicleTest, ExtraRearWheelsAreDrivenOnlyWhenAsked) {
    TestCar car = MakeCar("Car");
    GameObject* mount = engine.CreateObject("ExtraWheel", &car.object->transform());
    mount->transform().SetLocalPosition(Vector3(0.0f, kMountHeight, -kHalfBase));
    auto* extra = mount->AddComponent<WheelCollider>();
    // The extra collider was added by hand and belongs to none of the four wheel nodes; the
    // refresh brings it into the controller's list.
    car.controller->RefreshWheels();
    EXPECT_EQ(car.controller->wheels().size(), 5u);
    Drive(car, 1.0f);
    Simulate(0.5f);
    EXPECT_EQ(extra->motorTorque, 0.0f);
    // Takes effect on the running car without another refresh.
    car.controller->applyEngineTorqueToExtraRearWheelColliders = true;
    Simulate(0.1f);
    EXPECT_GT(extra->motorTorque, 0.0f);
    // The extra wheel receives as much torque as the rear left one, not a share taken at another
    // rate.
    EXPECT_NEAR(extra->motorTorque, car.wheels[2]->motorTorque, 1e-3f);
}

TEST_F(VehicleTest, HiddenWheelCollidersStopCarryingTheCar) {
    TestCar car = MakeCar("Car");
    Simulate(1.0f);
    for (WheelCollider* wheel : car.wheels) wheel->gameObject().SetActive(false);
    Simulate(2.0f);
    // The chassis underside is 0.25 above the car's origin, so lying on it puts the origin at
    // about -0.25, while a car on its wheels keeps it near 0.
    EXPECT_LT(car.position().y, 0.0f);  // down on its chassis
}

}  // namespace
}  // namespace vehicle_test

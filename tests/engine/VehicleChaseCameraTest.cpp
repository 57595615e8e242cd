// The chase camera: behind and above the car, eased, clear of walls, other cars and ground.
#include "VehicleTestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/FixedJoint.h"
#include "engine/vehicle/ChaseCamera.h"

namespace vehicle_test {
namespace {

struct ChaseCameraTest : VehicleTest {
    GameObject* cameraObject = engine.CreateObject("MotraCamera");
    Camera* camera = cameraObject->AddComponent<Camera>();
    ChaseCamera* chase = cameraObject->AddComponent<ChaseCamera>();

    Vector3 cameraPosition() const { return cameraObject->transform().position(); }
    // How far the near plane's corners are from the camera: a wall nearer than that shows
    // through.
    float NearPlaneReach() const {
        const float h = camera->nearClipPlane * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
        return glm::length(Vector3(h * 16.0f / 9.0f, h, camera->nearClipPlane));
    }
    // A still box (a wall), or a moving one (another car) when it has a mass.
    GameObject* Block(const char* name, const Vector3& at, const Vector3& size, float mass = 0) {
        GameObject* block = engine.CreateObject(name);
        block->transform().SetPosition(at);
        block->AddComponent<BoxCollider>()->SetSize(size);
        if (mass > 0) block->AddComponent<Rigidbody>()->SetMass(mass);
        return block;
    }
    // How squarely the camera looks at a point (1: dead centre).
    float AimAt(const Vector3& point) const {
        return glm::dot(cameraObject->transform().forward(),
                        glm::normalize(point - cameraPosition()));
    }
};

TEST_F(ChaseCameraTest, SettlesBehindAndAboveTheCarLookingAtIt) {
    TestCar car = MakeCar("Car", Vector3(0.0f), 40.0f);
    chase->playerCar = &car.object->transform();
    Drive(car, 0.6f);
    Simulate(8.0f);
    const Vector3 offset = cameraPosition() - car.position();
    EXPECT_LT(glm::dot(offset, car.forward()), -0.8f * chase->distance);  // behind
    EXPECT_NEAR(offset.y, chase->height, 0.5f);                           // above
    EXPECT_GT(AimAt(car.position()), 0.95f);
    EXPECT_NEAR(glm::length(Vector3(offset.x, 0, offset.z)), chase->distance, 2.0f);
}

TEST_F(ChaseCameraTest, LeavesTheFarClipAsTheGameSetIt) {
    camera->farClipPlane = 800.0f;  // the stored view distance
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    Drive(car, 1.0f);
    Simulate(3.0f);
    EXPECT_EQ(camera->farClipPlane, 800.0f);
}

TEST_F(ChaseCameraTest, EasesOverWhenSwitchedOnAndSnapsOnlyWhenAsked) {
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    chase->SetEnabled(false);
    cameraObject->transform().SetPosition(Vector3(0.0f, 40.0f, 100.0f));  // an intro flight's end
    Simulate(0.5f);
    EXPECT_EQ(cameraPosition(), Vector3(0.0f, 40.0f, 100.0f));  // off: untouched

    chase->SetEnabled(true);
    engine.Frame(0.02f);
    const float moved = glm::length(cameraPosition() - Vector3(0.0f, 40.0f, 100.0f));
    EXPECT_GT(moved, 0.1f);
    EXPECT_LT(moved, 20.0f);  // no jump
    Simulate(5.0f);
    EXPECT_LT(glm::length(cameraPosition() - car.position()), chase->distance + 3.0f);

    cameraObject->transform().SetPosition(Vector3(0.0f, 40.0f, 100.0f));
    chase->SnapToTarget();
    EXPECT_LT(glm::length(cameraPosition() - car.position()), chase->distance + 3.0f);
}

TEST_F(ChaseCameraTest, StaysInFrontOfAWallBehindTheCar) {
    Block("Wall", {0.0f, 2.0f, -5.0f}, {20.0f, 4.0f, 1.0f});  // its face 4.5 m behind the car
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    chase->height = 1.5f;
    Simulate(3.0f);
    // On the car's side of the wall, and far enough from it that the near plane stays out.
    EXPECT_GT(cameraPosition().z, -4.5f + NearPlaneReach() - 0.02f);
    EXPECT_LT(cameraPosition().z, -3.0f);  // as far back as the wall lets it
}

// A wall put between the car and the camera: the next frame the camera is on the car's side of
// it; once it is gone, the camera eases back out to where it was, without a jump.
TEST_F(ChaseCameraTest, ComesInAtOnceBeforeAWallAndEasesBackOutWhenItGoes) {
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    Simulate(4.0f);
    const Vector3 settled = cameraPosition();
    ASSERT_LT(settled.z, -5.0f);

    GameObject* wall = Block("Wall", {0.0f, 2.0f, -3.5f}, {20.0f, 6.0f, 1.0f});  // face at -3
    engine.Frame(0.02f);
    EXPECT_GT(cameraPosition().z, -3.0f + NearPlaneReach() - 0.02f);
    Simulate(1.0f);
    EXPECT_GT(cameraPosition().z, -3.0f + NearPlaneReach() - 0.02f);
    EXPECT_LT(cameraPosition().z, -1.5f);

    engine.Destroy(wall);
    Vector3 last = cameraPosition();
    float biggestStep = 0.0f;
    for (int i = 0; i < 150; ++i) {
        engine.Frame(0.02f);
        biggestStep = std::max(biggestStep, glm::length(cameraPosition() - last));
        last = cameraPosition();
    }
    EXPECT_LT(biggestStep, 0.25f);  // eased, not jumped (the way out is 3 m)
    EXPECT_NEAR(glm::length(cameraPosition() - settled), 0.0f, 0.1f);
}

// Other cars are in the way too when they stand between the car and the camera; one below the
// line of sight is not.
struct BlockerCase {
    const char* name;
    Vector3 size;
    bool inTheWay;
};

void PrintTo(const BlockerCase& c, std::ostream* out) {
    *out << c.name;
}

class ChaseCameraBlockerTest : public ChaseCameraTest,
                               public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(ChaseCameraBlockerTest, AnotherCarBehindStopsItOnlyWhenInTheWay) {
    const BlockerCase c = GetParam();
    TestCar car = MakeCar("Car");
    // 4 m behind the car's middle, its front 3 m behind; gravity keeps it on the ground.
    Block(c.name, {0.0f, c.size.y * 0.5f, -3.0f - c.size.z * 0.5f}, c.size, 1500.0f);
    chase->playerCar = &car.object->transform();
    Simulate(3.0f);
    if (c.inTheWay) {
        EXPECT_GT(cameraPosition().z, -3.0f + NearPlaneReach() - 0.05f);
    } else {
        EXPECT_LT(cameraPosition().z, -0.8f * chase->distance);  // over it, at full distance
    }
}

INSTANTIATE_TEST_SUITE_P(ChaseCamera, ChaseCameraBlockerTest,
                         ::testing::Values(BlockerCase{"Low", {1.8f, 0.9f, 2.0f}, false},
                                           BlockerCase{"Truck", {2.4f, 3.5f, 2.0f}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The car's own parts behind it, one riding on a joint (a loose panel) and one a body of its own
// below it, never stop the camera: they are the car it looks at.
TEST_F(ChaseCameraTest, TheCarsOwnPartsAreNotInTheWay) {
    TestCar car = MakeCar("Car");
    GameObject* panel = Block("Panel", {0.0f, 1.8f, -3.5f}, {2.0f, 1.6f, 0.2f}, 20.0f);
    panel->AddComponent<FixedJoint>()->SetConnectedBody(car.body);
    GameObject* part = Block("Part", {0.0f, 1.8f, -2.6f}, {2.0f, 1.6f, 0.2f}, 20.0f);
    part->transform().SetParent(&car.object->transform(), true);
    part->GetComponent<Rigidbody>()->SetIsKinematic(true);
    chase->playerCar = &car.object->transform();
    Simulate(3.0f);
    EXPECT_LT(cameraPosition().z, -0.8f * chase->distance);
    // The same panel, once it has come off, is in the way like anything else.
    panel->GetComponent<FixedJoint>()->SetBreakForce(0.0f);
    panel->GetComponent<Rigidbody>()->SetIsKinematic(true);
    part->transform().SetParent(nullptr, true);
    Simulate(0.5f);
    EXPECT_GT(cameraPosition().z, -2.6f);
}

TEST_F(ChaseCameraTest, NeverGoesBelowTheGround) {
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    chase->height = -3.0f;  // asks for a place under the road
    Simulate(3.0f);
    EXPECT_GE(cameraPosition().y, chase->clearance - 1e-3f);
}

TEST_F(ChaseCameraTest, FollowsThePlayerCarWhenGivenNone) {
    TestCar other = MakeCar("Other", Vector3(-20.0f, 0.0f, 0.0f));
    TestCar player = MakeCar("Player", Vector3(20.0f, 0.0f, 0.0f));
    player.controller->isPlayerCar = true;
    EXPECT_EQ(chase->followed(), &player.object->transform());
    Simulate(4.0f);
    EXPECT_LT(glm::length(cameraPosition() - player.position()), chase->distance + 3.0f);

    // A respawned player car is picked up the same way; an explicit car wins.
    chase->playerCar = &other.object->transform();
    EXPECT_EQ(chase->followed(), &other.object->transform());
    engine.Destroy(other.object);
    Simulate(0.1f);
    EXPECT_EQ(chase->followed(), &player.object->transform());
    chase->followPlayerCar = false;
    EXPECT_EQ(chase->followed(), nullptr);
}

// Two games in one process (two engines) never see each other's player car, also when one
// engine goes first.
TEST_F(ChaseCameraTest, FindsOnlyItsOwnEnginesPlayerCar) {
    auto other = std::make_unique<VehicleScene>();
    TestCar otherPlayer = other->MakeCar("OtherPlayer");
    otherPlayer.controller->isPlayerCar = true;
    EXPECT_EQ(VehicleController::FindPlayerCar(engine), nullptr);
    EXPECT_EQ(chase->followed(), nullptr);

    TestCar player = MakeCar("Player");
    player.controller->isPlayerCar = true;
    EXPECT_EQ(VehicleController::FindPlayerCar(engine), player.controller);
    EXPECT_EQ(VehicleController::FindPlayerCar(other->engine), otherPlayer.controller);

    other.reset();
    EXPECT_EQ(VehicleController::FindPlayerCar(engine), player.controller);
    engine.Destroy(player.object);
    Simulate(0.1f);
    EXPECT_EQ(VehicleController::FindPlayerCar(engine), nullptr);
}

}  // namespace
}  // namespace vehicle_test

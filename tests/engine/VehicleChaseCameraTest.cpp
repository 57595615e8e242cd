// The chase camera: behind and above the car, eased, clear of walls and ground.
#include "VehicleTestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/vehicle/ChaseCamera.h"

namespace vehicle_test {
namespace {

struct ChaseCameraTest : VehicleTest {
    GameObject* cameraObject = engine.CreateObject("MotraCamera");
    Camera* camera = cameraObject->AddComponent<Camera>();
    ChaseCamera* chase = cameraObject->AddComponent<ChaseCamera>();

    Vector3 cameraPosition() const { return cameraObject->transform().position(); }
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
    GameObject* wall = engine.CreateObject("Wall");
    wall->transform().SetPosition(Vector3(0.0f, 2.0f, -5.0f));  // 5 m behind the car's middle
    wall->AddComponent<BoxCollider>()->SetSize(Vector3(20.0f, 4.0f, 1.0f));
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    chase->height = 1.5f;
    Simulate(3.0f);
    EXPECT_GT(cameraPosition().z, -4.5f);  // on the car's side of the wall's face
    EXPECT_LT(cameraPosition().z, 0.0f);   // still behind the car
}

TEST_F(ChaseCameraTest, NeverGoesBelowTheGround) {
    TestCar car = MakeCar("Car");
    chase->playerCar = &car.object->transform();
    chase->height = -3.0f;  // asks for a place under the road
    Simulate(3.0f);
    EXPECT_GE(cameraPosition().y, chase->clearance - 1e-3f);
}

TEST_F(ChaseCameraTest, OtherCarsDoNotPushItAbout) {
    TestCar car = MakeCar("Car");
    MakeCar("Behind", Vector3(0.0f, 0.0f, -5.0f));
    chase->playerCar = &car.object->transform();
    Simulate(3.0f);
    EXPECT_LT(cameraPosition().z, -0.8f * chase->distance);  // right through the other car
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

}  // namespace
}  // namespace vehicle_test

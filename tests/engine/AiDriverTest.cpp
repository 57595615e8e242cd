// The computer driver: laps of a waypoint loop, chasing and ramming, backing out when stuck.
#include <vector>

#include "VehicleTestSupport.h"
#include "engine/input/Input.h"
#include "engine/vehicle/AiDriver.h"

namespace vehicle_test {
namespace {

// Remembers the objects its car ran into.
struct HitLog : Component {
    std::vector<GameObject*> others;
    void OnCollisionEnter(const Collision& collision) override {
        others.push_back(collision.gameObject);
    }
    bool Hit(const GameObject* other) const {
        return std::find(others.begin(), others.end(), other) != others.end();
    }
};

// A closed 80 × 40 m rectangle, corners first, with the middle of each long side between.
const std::vector<Vector3> kLoop = {{-40, 0, -20}, {0, 0, -20}, {40, 0, -20},
                                    {40, 0, 20},   {0, 0, 20},  {-40, 0, 20}};

struct AiDriverTest : VehicleTest {
    AiDriver* AddDriver(TestCar& car) {
        auto* driver = car.object->AddComponent<AiDriver>();
        return driver;
    }
    // Entries into the pass radius of a point, counted from outside it.
    struct PassCounter {
        Vector3 point;
        float radius;
        bool inside = true;  // the start does not count
        int passes = 0;
        void Step(const Vector3& at) {
            const bool in = glm::length(Vector3(at.x - point.x, 0, at.z - point.z)) < radius;
            if (in && !inside) ++passes;
            inside = in;
        }
    };
};

TEST_F(AiDriverTest, LapsAClosedLoopThreeTimesWithoutGettingStuck) {
    TestCar car = MakeCar("Car", Vector3(-20, 0, -20), 90.0f);  // on the first side, heading +X
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(kLoop);
    PassCounter first{kLoop[0], static_cast<float>(driver->passRadius)};
    first.inside = false;
    float lowestUp = 1.0f;
    const float seconds = Simulate(120.0f, [&] {
        first.Step(car.position());
        lowestUp = std::min(lowestUp, car.up().y);
        return first.passes >= 3;
    });
    EXPECT_EQ(first.passes, 3) << "after " << seconds << " s";
    EXPECT_LT(seconds, 75.0f);
    EXPECT_EQ(driver->timesStuck(), 0);
    EXPECT_EQ(car.controller->resetCount(), 0);
    EXPECT_GT(lowestUp, 0.9f);
    EXPECT_GE(driver->lapsCompleted(), 2);  // its own count: passing waypoint 0
    EXPECT_TRUE(car.controller->externalController);
    RecordProperty("secondsForThreeLaps", std::to_string(seconds));
}

TEST_F(AiDriverTest, FollowsWaypointObjectsAndSlowsForCorners) {
    std::vector<Transform*> nodes;
    for (size_t i = 0; i < kLoop.size(); ++i) {
        GameObject* point = engine.CreateObject("Waypoint" + std::to_string(i));
        point->transform().SetPosition(kLoop[i]);
        nodes.push_back(&point->transform());
    }
    TestCar car = MakeCar("Car", Vector3(-20, 0, -20), 90.0f);
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(nodes);
    EXPECT_EQ(driver->waypointCount(), 6);
    // Fastest on the straight, slower through the corner at (40, -20).
    float straight = 0.0f, corner = 1e9f;
    Simulate(25.0f, [&] {
        const Vector3 p = car.position();
        if (std::abs(p.z + 20.0f) < 3.0f && p.x > -5.0f && p.x < 5.0f) {
            straight = std::max(straight, car.forwardSpeed());
        }
        if (glm::length(Vector3(p.x - 40.0f, 0.0f, p.z + 20.0f)) < 12.0f) {
            corner = std::min(corner, car.forwardSpeed());
        }
        return false;
    });
    EXPECT_GT(straight, 40.0f);
    EXPECT_LT(corner, straight - 10.0f);
    EXPECT_GT(corner, 15.0f);  // slows, does not stop
}

TEST_F(AiDriverTest, ADestroyedWaypointIsLeftOut) {
    std::vector<Transform*> nodes;
    for (const Vector3& p : kLoop) {
        GameObject* point = engine.CreateObject("Waypoint");
        point->transform().SetPosition(p);
        nodes.push_back(&point->transform());
    }
    TestCar car = MakeCar("Car", Vector3(-20, 0, -20), 90.0f);
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(nodes);
    engine.Destroy(&nodes[1]->gameObject());
    Simulate(20.0f);  // drives on through the hole without touching the removed object
    EXPECT_EQ(driver->timesStuck(), 0);
    EXPECT_GT(car.controller->speed(), 10.0f);
}

TEST_F(AiDriverTest, ChaserRamsItsTarget) {
    TestCar prey = MakeCar("Prey", Vector3(20, 0, 40), 90.0f);  // ahead and to the side, moving
    TestCar hunter = MakeCar("Hunter");
    auto* log = hunter.object->AddComponent<HitLog>();
    AiDriver* driver = AddDriver(hunter);
    driver->mode = AiDriver::Mode::ChaseTarget;
    driver->target = &prey.object->transform();
    Drive(prey, 0.5f);
    const float seconds = Simulate(30.0f, [&] { return log->Hit(prey.object); });
    EXPECT_TRUE(log->Hit(prey.object));
    EXPECT_LT(seconds, 15.0f);
    RecordProperty("secondsToHit", std::to_string(seconds));
}

TEST_F(AiDriverTest, TargetCanChangeAtAnyTime) {
    TestCar left = MakeCar("Left", Vector3(-30, 0, 20));
    TestCar right = MakeCar("Right", Vector3(30, 0, 20));
    TestCar hunter = MakeCar("Hunter");
    auto* log = hunter.object->AddComponent<HitLog>();
    AiDriver* driver = AddDriver(hunter);
    driver->mode = AiDriver::Mode::ChaseTarget;
    driver->target = &left.object->transform();
    Simulate(1.0f);
    EXPECT_LT(hunter.controller->steerInput, 0.0f);  // heading for the left one
    driver->target = &right.object->transform();
    Simulate(20.0f, [&] { return log->Hit(right.object); });
    EXPECT_TRUE(log->Hit(right.object));
    EXPECT_FALSE(log->Hit(left.object));
}

TEST_F(AiDriverTest, AChaserWhoseTargetIsGoneSlowsDown) {
    TestCar prey = MakeCar("Prey", Vector3(0, 0, 60));
    TestCar hunter = MakeCar("Hunter");
    AiDriver* driver = AddDriver(hunter);
    driver->mode = AiDriver::Mode::ChaseTarget;
    driver->target = &prey.object->transform();
    Simulate(2.0f);
    engine.Destroy(prey.object);
    Simulate(15.0f);
    EXPECT_EQ(driver->target.get(), nullptr);
    EXPECT_LT(hunter.controller->speed(), 2.0f);
}

TEST_F(AiDriverTest, StuckAgainstAWallBacksOutAndDrivesOn) {
    GameObject* wall = engine.CreateObject("Wall");
    wall->transform().SetPosition(Vector3(0.0f, 1.0f, 4.0f));
    wall->AddComponent<BoxCollider>()->SetSize(Vector3(20.0f, 2.0f, 1.0f));
    TestCar car = MakeCar("Car");  // nose 1.4 m from the wall, the way on lies beyond it
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(std::vector<Vector3>{{0, 0, 40}, {40, 0, 40}, {40, 0, -20}});
    bool backedOut = false;
    float farthestBack = 0.0f;
    Simulate(6.0f, [&] {
        backedOut = backedOut || driver->reversing();
        farthestBack = std::min(farthestBack, car.position().z);
        return false;
    });
    EXPECT_TRUE(backedOut);
    EXPECT_GE(driver->timesStuck(), 1);
    EXPECT_LT(farthestBack, -1.5f);  // it really went backwards
    // And then it finds its way round.
    Simulate(30.0f, [&] { return car.position().z > 10.0f; });
    EXPECT_GT(car.position().z, 10.0f);
}

TEST_F(AiDriverTest, FacingTheWrongWayBetweenWallsItTurnsRoundInsteadOfDrivingOn) {
    // A walled road, 19.4 m between its walls, running along +X; the car stands in it the wrong
    // way round (as after a spin), with the steering lock of a small hatchback.
    for (const float z : {-10.0f, 10.0f}) {
        GameObject* wall = engine.CreateObject("Wall");
        wall->transform().SetPosition(Vector3(100.0f, 1.5f, z));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(400.0f, 3.0f, 0.6f));
    }
    TestCar car = MakeCar("Car", Vector3(20, 0, 3.0f), -90.0f);
    car.controller->steerAngle = 20.0f;
    AiDriver* driver = AddDriver(car);
    std::vector<Vector3> path;
    for (int i = 0; i < 12; ++i) path.push_back({40.0f + 18.0f * static_cast<float>(i), 0, 0});
    driver->SetWaypoints(path);
    float leastX = car.position().x;
    const float seconds = Simulate(30.0f, [&] {
        leastX = std::min(leastX, car.position().x);
        return car.position().x > 80.0f;
    });
    EXPECT_GT(car.position().x, 80.0f) << "after " << seconds << " s";
    // The walls once held it on its course the wrong way for more than 100 m.
    EXPECT_GT(leastX, 5.0f);
}

TEST_F(AiDriverTest, GoesRoundAStandingCarInItsWay) {
    TestCar blocker = MakeCar("Blocker", Vector3(0, 0, -20), 90.0f);
    blocker.controller->handbrakeInput = 1.0f;
    TestCar car = MakeCar("Car", Vector3(-35, 0, -20), 90.0f);
    auto* log = car.object->AddComponent<HitLog>();
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(kLoop);
    Simulate(8.0f, [&] { return car.position().x > 15.0f; });
    EXPECT_GT(car.position().x, 15.0f);  // got past
    EXPECT_FALSE(log->Hit(blocker.object));
}

TEST_F(AiDriverTest, OvertakesASlowerCar) {
    // A long straight: the slow car keeps to it at about 25 km/h.
    const std::vector<Vector3> straight = {{-100, 0, 0}, {400, 0, 0}, {400, 0, 60}, {-100, 0, 60}};
    TestCar slow = MakeCar("Slow", Vector3(-40, 0, 0), 90.0f);
    TestCar car = MakeCar("Car", Vector3(-80, 0, 0), 90.0f);
    auto* log = car.object->AddComponent<HitLog>();
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(straight);
    float passedAt = -1.0f;
    const float seconds = Simulate(30.0f, [&] {
        slow.controller->gasInput = slow.forwardSpeed() < 25.0f ? 0.4f : 0.0f;
        slow.controller->steerInput = std::clamp(-slow.position().z * 0.2f, -0.3f, 0.3f);
        if (passedAt < 0.0f && car.position().x > slow.position().x + 8.0f) {
            passedAt = car.controller->speed();
        }
        return car.position().x > slow.position().x + 20.0f;
    });
    EXPECT_GT(car.position().x, slow.position().x + 20.0f) << "after " << seconds << " s";
    EXPECT_FALSE(log->Hit(slow.object));
    EXPECT_GT(passedAt, 35.0f);  // passed at speed, not by stopping behind it
}

TEST_F(AiDriverTest, LeavesTheInputsAloneWhileTheCarCannotBeControlled) {
    TestCar car = MakeCar("Car", Vector3(-20, 0, -20), 90.0f);
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(kLoop);
    car.controller->canControl = false;
    car.controller->handbrakeInput = 1.0f;  // held on the grid
    Simulate(3.0f);
    EXPECT_EQ(car.controller->handbrakeInput, 1.0f);
    EXPECT_EQ(car.controller->gasInput, 0.0f);
    EXPECT_EQ(driver->timesStuck(), 0);
    // The start: control, handbrake off. It drives.
    car.controller->canControl = true;
    car.controller->handbrakeInput = 0.0f;
    Simulate(3.0f);
    EXPECT_GT(car.controller->speed(), 20.0f);
}

TEST_F(AiDriverTest, DrivesThePlayerCarOnlyOnAutopilot) {
    Input& input = engine.AddSystem<Input>();
    TestCar car = MakeCar("Car", Vector3(-20, 0, -20), 90.0f);
    car.controller->isPlayerCar = true;
    car.controller->externalController = false;
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(kLoop);
    Simulate(2.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
    EXPECT_FALSE(car.controller->externalController);

    input.driving().autopilot = true;
    Simulate(3.0f);
    EXPECT_TRUE(car.controller->externalController);
    EXPECT_GT(car.controller->speed(), 20.0f);

    input.driving().autopilot = false;
    Simulate(0.1f);
    EXPECT_FALSE(car.controller->externalController);  // the player has it back
}

}  // namespace
}  // namespace vehicle_test

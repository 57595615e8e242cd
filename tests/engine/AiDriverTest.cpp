// The computer driver: laps of a waypoint loop, chasing and ramming, backing out when stuck.
#include <algorithm>
#include <vector>

#include "VehicleTestSupport.h"
#include "engine/core/MeshBuilders.h"
#include "engine/input/Input.h"
#include "engine/physics/FixedJoint.h"
#include "engine/vehicle/AiDriver.h"

namespace vehicle_test {
namespace {

// Remembers the objects its car ran into, and how fast they met.
struct HitLog : Component {
    std::vector<GameObject*> others;
    std::vector<float> closingSpeeds;  // m/s
    void OnCollisionEnter(const Collision& collision) override {
        others.push_back(collision.gameObject);
        closingSpeeds.push_back(glm::length(collision.relativeVelocity));
    }
    int Hits(const GameObject* other) const {
        return static_cast<int>(std::count(others.begin(), others.end(), other));
    }
    // How fast the n-th contact with `other` came (m/s; 0: there was none).
    float ClosingSpeed(const GameObject* other, int n) const {
        for (size_t i = 0; i < others.size(); ++i) {
            if (others[i] == other && n-- == 0) return closingSpeeds[i];
        }
        return 0.0f;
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
    // A driver that chases the target car (a derby's computer car).
    AiDriver* AddChaser(TestCar& hunter, TestCar& target) {
        AiDriver* driver = AddDriver(hunter);
        driver->mode = AiDriver::Mode::ChaseTarget;
        driver->target = &target.object->transform();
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

// A stadium loop: two straights `length` long joined by half circles of `radius`, waypoints
// about every 18 m. Driven anticlockwise from the start of the straight along z = -radius.
std::vector<Vector3> Stadium(float length, float radius) {
    std::vector<Vector3> path;
    const float half = length * 0.5f;
    const int along = static_cast<int>(length / 18.0f);
    const int round = std::max(3, static_cast<int>(glm::pi<float>() * radius / 18.0f));
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? 1.0f : -1.0f;  // +x along z = -radius, then back
        for (int i = 0; i < along; ++i) {
            const float x = -half + length * static_cast<float>(i) / static_cast<float>(along);
            path.push_back({sign * x, 0.0f, -sign * radius});
        }
        for (int i = 0; i < round; ++i) {
            const float a = glm::pi<float>() * static_cast<float>(i) / static_cast<float>(round);
            path.push_back(
                {sign * (half + radius * std::sin(a)), 0.0f, -sign * radius * std::cos(a)});
        }
    }
    return path;
}

struct BendCase {
    float radius;
    float brakeTorque;
};

class AiDriverBendTest : public ::testing::TestWithParam<BendCase>, public VehicleScene {};

TEST_P(AiDriverBendTest, BrakesInTimeForABendAndTakesItAtTheSpeedItsTyresHold) {
    const BendCase c = GetParam();
    const float length = 300.0f;
    TestCar car = MakeCar("Car", Vector3(-length * 0.5f, 0, -c.radius), 90.0f);
    car.controller->maxspeed = 170.0f;
    car.controller->engineTorque = 350.0f;
    car.controller->brakeTorque = c.brakeTorque;
    auto* driver = car.object->AddComponent<AiDriver>();
    driver->SetWaypoints(Stadium(length, c.radius));

    // The bend at +x: its entry, and its middle half (within 45° of its apex).
    const Vector3 centre(length * 0.5f, 0.0f, 0.0f);
    float straight = 0.0f, entry = -1.0f, slowest = 1e9f, fastest = 0.0f;
    float nearest = 1e9f, farthest = 0.0f;
    Simulate(30.0f, [&] {
        const Vector3 p = car.position();
        const float kmh = car.forwardSpeed();
        if (p.x < centre.x) {
            if (p.z < 0.0f && entry < 0.0f) straight = std::max(straight, kmh);
            return false;
        }
        if (entry < 0.0f) entry = kmh;
        const Vector3 out(p.x - centre.x, 0.0f, p.z - centre.z);
        if (std::abs(std::atan2(out.z, out.x)) < glm::radians(45.0f)) {
            slowest = std::min(slowest, kmh);
            fastest = std::max(fastest, kmh);
        }
        nearest = std::min(nearest, glm::length(out));
        farthest = std::max(farthest, glm::length(out));
        return p.z > c.radius * 0.5f && p.x < centre.x;  // out of the bend
    });
    const float safe = std::sqrt(driver->lateralAcceleration() * c.radius) * 3.6f;
    RecordProperty("safeKmh", std::to_string(safe));
    EXPECT_GT(straight, safe + 40.0f);  // fast on the straight,
    EXPECT_LT(entry, safe * 1.15f);     // braked in time,
    EXPECT_LT(fastest, safe * 1.15f);   // round at about the safe speed
    EXPECT_GT(slowest, safe * 0.75f);
    EXPECT_GT(nearest, c.radius - 5.0f);  // and on the road (a 16 m wide one would do)
    EXPECT_LT(farthest, c.radius + 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Bends, AiDriverBendTest,
                         ::testing::Values(BendCase{25.0f, 1500.0f}, BendCase{60.0f, 1500.0f},
                                           BendCase{25.0f, 400.0f}),
                         [](const auto& info) {
                             return "Radius" + std::to_string(static_cast<int>(info.param.radius)) +
                                    "Brakes" +
                                    std::to_string(static_cast<int>(info.param.brakeTorque));
                         });

// A straight path along +X from x = -100, waypoints every 18 m.
std::vector<Vector3> StraightAlongX(int count = 40) {
    std::vector<Vector3> path;
    for (int i = 0; i < count; ++i) path.push_back({-100.0f + 18.0f * static_cast<float>(i), 0, 0});
    return path;
}

TEST_F(AiDriverTest, ItsOwnPanelRidingOnAJointBeforeItsNoseIsNoObstacle) {
    // A bonnet that rides on a joint as a body of its own, right where the forward rays pass:
    // the driver once took it for a car ahead and weaved to get round it.
    TestCar car = MakeCar("Car", Vector3(-100, 0, 0), 90.0f);
    GameObject* hood = engine.CreateObject("hood", &car.object->transform());
    hood->transform().SetLocalPosition(Vector3(0.0f, 0.6f, 1.5f));
    hood->transform().SetParent(nullptr, true);
    hood->AddComponent<BoxCollider>()->SetSize(Vector3(1.4f, 0.3f, 1.0f));
    hood->AddComponent<Rigidbody>()->SetMass(12.0f);
    hood->AddComponent<FixedJoint>()->SetConnectedBody(car.body);
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(StraightAlongX());
    float widest = 0.0f, hardest = 0.0f;
    Simulate(12.0f, [&] {
        widest = std::max(widest, std::abs(car.position().z));
        if (car.position().x > -80.0f)
            hardest = std::max(hardest, std::abs(car.controller->steerInput));
        return false;
    });
    EXPECT_LT(widest, 0.5f);
    EXPECT_LT(hardest, 0.2f);
    EXPECT_GT(car.forwardSpeed(), 90.0f);
    EXPECT_EQ(driver->timesStuck(), 0);
}

TEST_F(AiDriverTest, SlowsForAKickerItSeesAheadAndFliesStraight) {
    // A ramp across the path at x = 200, 1 m high over 9 m: nothing it has met before.
    GameObject* ramp = engine.CreateObject("Ramp");
    ramp->transform().SetPositionAndRotation(Vector3(200.0f, 0.0f, 0.0f),
                                             glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    ramp->AddComponent<MeshCollider>()->SetSharedMesh(MeshBuilders::Ramp({16.0f, 1.0f, 9.0f}));
    TestCar car = MakeCar("Car", Vector3(-100, 0, 0), 90.0f);
    car.controller->maxspeed = 170.0f;
    car.controller->engineTorque = 350.0f;
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(StraightAlongX(30));
    float fastest = 0.0f, atRamp = -1.0f, widestYaw = 0.0f, lowestUp = 1.0f;
    Simulate(25.0f, [&] {
        const Vector3 p = car.position();
        if (p.x < 150.0f) fastest = std::max(fastest, car.forwardSpeed());
        if (atRamp < 0.0f && p.x > 195.5f) atRamp = car.forwardSpeed();
        if (p.x > 195.0f) widestYaw = std::max(widestYaw, std::abs(car.yawDegrees() - 90.0f));
        lowestUp = std::min(lowestUp, car.up().y);
        return p.x > 300.0f;
    });
    EXPECT_TRUE(driver->JumpAt(16) || driver->JumpAt(17));  // noted, for the next lap
    EXPECT_GT(fastest, driver->jumpSpeed + 40.0f);
    EXPECT_LT(atRamp, driver->jumpSpeed + 8.0f);
    EXPECT_LT(widestYaw, 10.0f);
    EXPECT_GT(lowestUp, 0.8f);
    EXPECT_GT(car.position().x, 300.0f);
}

TEST_F(AiDriverTest, KeepsItsDistanceBehindACarItCannotGetBy) {
    // A lane 3.4 m wide between walls: no room to pass the slow car in it.
    for (const float z : {-1.7f, 1.7f}) {
        GameObject* wall = engine.CreateObject("Wall");
        wall->transform().SetPosition(Vector3(200.0f, 1.0f, z + (z < 0.0f ? -0.3f : 0.3f)));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(700.0f, 2.0f, 0.6f));
    }
    TestCar slow = MakeCar("Slow", Vector3(-40, 0, 0), 90.0f);
    TestCar car = MakeCar("Car", Vector3(-90, 0, 0), 90.0f);
    auto* log = car.object->AddComponent<HitLog>();
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(StraightAlongX());
    float closest = 1e9f;
    Simulate(25.0f, [&] {
        // The slow car holds 40 km/h down the middle of the lane.
        slow.controller->gasInput = slow.forwardSpeed() < 40.0f ? 0.5f : 0.0f;
        const float off = slow.position().z * 0.8f + (90.0f - slow.yawDegrees()) / 15.0f;
        slow.controller->steerInput = std::clamp(off, -0.5f, 0.5f);
        closest = std::min(closest, slow.position().x - car.position().x);
        return false;
    });
    EXPECT_FALSE(log->Hit(slow.object));
    EXPECT_GT(closest, 4.5f);  // the two cars' middles: more than a car's length apart
    EXPECT_LT(slow.position().x - car.position().x, 20.0f);  // but following, not dropping back
    EXPECT_GT(car.forwardSpeed(), 30.0f);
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
    AddChaser(hunter, prey);
    Drive(prey, 0.5f);
    const float seconds = Simulate(30.0f, [&] { return log->Hit(prey.object); });
    EXPECT_TRUE(log->Hit(prey.object));
    EXPECT_LT(seconds, 15.0f);
    RecordProperty("secondsToHit", std::to_string(seconds));
}

TEST_F(AiDriverTest, AChaserBacksOffAfterARamAndChargesAgainFromARunUp) {
    TestCar prey = MakeCar("Prey", Vector3(0, 0, 15));
    TestCar hunter = MakeCar("Hunter");
    auto* log = hunter.object->AddComponent<HitLog>();
    AiDriver* driver = AddChaser(hunter, prey);
    Simulate(15.0f, [&] { return log->Hit(prey.object); });
    ASSERT_EQ(log->Hits(prey.object), 1);
    // At once it goes back (not stuck: it chose to), nose on the target...
    EXPECT_LT(Simulate(0.2f, [&] { return driver->backingOffForRunUp(); }), 0.1f);
    EXPECT_EQ(driver->timesStuck(), 0);
    float farthest = 0.0f;
    const float backing = Simulate(8.0f, [&] {
        farthest = std::max(farthest, glm::length(prey.position() - hunter.position()));
        return !driver->backingOffForRunUp();
    });
    EXPECT_LE(backing, driver->runUpTime + 0.05f);
    EXPECT_GE(farthest, driver->runUpDistance - 1.0f);  // ...until it has room for a run-up
    const Vector3 toPrey = prey.position() - hunter.position();
    const Vector3 nose = hunter.object->transform().rotation() * Vector3(0, 0, 1);
    EXPECT_GT(glm::dot(glm::normalize(Vector3(toPrey.x, 0, toPrey.z)), nose), 0.9f);
    EXPECT_EQ(log->Hits(prey.object), 1);  // no second touch while backing off
    // Then it charges again, and that ram comes hard, not as a shove.
    Simulate(10.0f, [&] { return log->Hits(prey.object) >= 2; });
    ASSERT_GE(log->Hits(prey.object), 2);
    const float second = log->ClosingSpeed(prey.object, 1);
    EXPECT_GT(second, 10.0f);  // m/s
    EXPECT_EQ(driver->timesStuck(), 0);
    RecordProperty("secondRamClosingSpeed", std::to_string(second));
}

TEST_F(AiDriverTest, AChaserBackingOffThatMeetsAWallChargesFromThere) {
    GameObject* wall = engine.CreateObject("Wall");
    wall->transform().SetPosition(Vector3(0.0f, 1.0f, -6.0f));
    wall->AddComponent<BoxCollider>()->SetSize(Vector3(20.0f, 2.0f, 1.0f));
    TestCar prey = MakeCar("Prey", Vector3(0, 0, 8));
    TestCar hunter = MakeCar("Hunter");
    auto* log = hunter.object->AddComponent<HitLog>();
    AiDriver* driver = AddChaser(hunter, prey);
    Simulate(15.0f, [&] { return log->Hit(prey.object); });
    ASSERT_TRUE(log->Hit(prey.object));
    Simulate(0.2f, [&] { return driver->backingOffForRunUp(); });
    ASSERT_TRUE(driver->backingOffForRunUp());
    const float backing = Simulate(8.0f, [&] { return !driver->backingOffForRunUp(); });
    EXPECT_LT(backing, driver->runUpTime - 0.2f);  // the wall ended it, not the clock
    Simulate(0.5f);
    EXPECT_GT(hunter.controller->gasInput, 0.5f);
    EXPECT_FALSE(driver->reversing());
}

TEST_F(AiDriverTest, TargetCanChangeAtAnyTime) {
    TestCar left = MakeCar("Left", Vector3(-30, 0, 20));
    TestCar right = MakeCar("Right", Vector3(30, 0, 20));
    TestCar hunter = MakeCar("Hunter");
    auto* log = hunter.object->AddComponent<HitLog>();
    AiDriver* driver = AddChaser(hunter, left);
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
    AiDriver* driver = AddChaser(hunter, prey);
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

TEST_F(AiDriverTest, HandsThePlayerCarBackWhenItIsMarkedAfterTheDriverWasAdded) {
    // The race adds the driver first and marks the player's car after: the driver must not
    // keep a car it took before it knew whose it was.
    Input& input = engine.AddSystem<Input>();
    TestCar car = MakeCar("Car", Vector3(-20, 0, -20), 90.0f);
    AiDriver* driver = AddDriver(car);
    driver->SetWaypoints(kLoop);
    car.controller->isPlayerCar = true;
    input.driving().throttle = 1.0f;
    Simulate(3.0f);
    EXPECT_FALSE(car.controller->externalController);
    EXPECT_GT(car.controller->speed(), 20.0f);  // the player's throttle drives it
}

}  // namespace
}  // namespace vehicle_test

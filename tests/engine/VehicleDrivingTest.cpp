// Driving on flat ground: speed cap, brakes, steering, drive, handbrake, control switches.
#include <cmath>
#include <functional>
#include <limits>

#include "VehicleTestSupport.h"
#include "engine/input/Input.h"

namespace vehicle_test {
namespace {

// Seconds from a standstill to `kmh` at full throttle, or a negative number if never within
// `limit` seconds.
float TimeTo(VehicleScene& scene, TestCar& car, float kmh, float limit = 60.0f) {
    // The throttle stays at full after this returns, and several tests go on driving with it.
    scene.Drive(car, 1.0f);
    const float t = scene.Simulate(limit, [&] { return car.forwardSpeed() >= kmh; });
    // The speed is looked at again because the time alone does not tell a car that arrived in the
    // last step from one that ran out of time.
    return car.forwardSpeed() >= kmh ? t : -1.0f;
}

// Yaw change in degrees, unwrapped, while `seconds` run.
float TurnedDuring(VehicleScene& scene, TestCar& car, float seconds, float* lowestUp = nullptr) {
    // The lambda runs after the simulated steps and returns false throughout, so the run lasts its
    // full time. The lowest y of the car's up vector is kept along the way: 1 is upright, 0 is
    // lying on its side.
    float turned = 0.0f, last = car.yawDegrees(), lowest = 1.0f;
    scene.Simulate(seconds, [&] {
        float d = car.yawDegrees() - last;
        // Yaw jumps by 360 where it wraps. From 179 to -179 the plain difference is -358, which
        // becomes +2. This holds as long as the car turns less than 180 degrees between two
        // samples.
        if (d > 180.0f) d -= 360.0f;
        if (d < -180.0f) d += 360.0f;
        turned += d;
        last = car.yawDegrees();
        lowest = std::min(lowest, car.up().y);
        return false;
    });
    if (lowestUp) *lowestUp = lowest;
    return turned;
}

// With no input the car must settle: after 2 s each wheel touches the ground with its spring near
// the target position, and the body is level (an up.y of 0.999 is a tilt of about 2.6 degrees).
TEST_F(VehicleTest, CarStandsOnItsWheelsAtTheSuspensionTarget) {
    TestCar car = MakeCar("Car");
    Simulate(2.0f);
    for (WheelCollider* wheel : car.wheels) {
        EXPECT_TRUE(wheel->isGrounded());
        EXPECT_NEAR(wheel->compression(), wheel->targetPosition, 0.05f);
    }
    EXPECT_GT(car.up().y, 0.999f);
    EXPECT_NEAR(car.forwardSpeed(), 0.0f, 0.1f);
}

// Both bounds are 5 % of the 120 set here: 114 below and 126 above. The second run starts once 114
// is reached, so the run-up does not count towards the lowest speed.
TEST_F(VehicleTest, FullThrottleReachesMaxSpeedAndHoldsIt) {
    TestCar car = MakeCar("Car");
    car.controller->maxspeed = 120.0f;
    Simulate(0.5f);
    const float reached = TimeTo(*this, car, 114.0f, 40.0f);  // within 5 %
    ASSERT_GT(reached, 0.0f) << "never came within 5 % of maxspeed";
    float lowest = std::numeric_limits<float>::max(), highest = 0.0f;
    Simulate(20.0f, [&] {
        // TimeTo left the throttle at full, so these are the speeds the car holds by itself
        // against the cap.
        lowest = std::min(lowest, car.forwardSpeed());
        highest = std::max(highest, car.forwardSpeed());
        return false;
    });
    EXPECT_GE(lowest, 114.0f);
    EXPECT_LE(highest, 126.0f);
    RecordProperty("secondsTo114", std::to_string(reached));
    RecordProperty("heldSpeed", std::to_string(car.forwardSpeed()));
}

TEST_F(VehicleTest, MaxSpeedIsACapAtEveryTuning) {
    struct Case {
        float torque, maxspeed;
    };
    for (const Case& c : {Case{100, 80}, Case{220, 180}, Case{374, 204}}) {
        // A scene for each tuning, so each car starts from rest on its own ground. For a maxspeed
        // of 80 the highest speed may be 84, and the speed at the end must be at least 76.
        VehicleScene scene;
        TestCar car = scene.MakeCar("Car");
        car.controller->engineTorque = c.torque;
        car.controller->maxspeed = c.maxspeed;
        scene.Drive(car, 1.0f);
        float highest = 0.0f;
        scene.Simulate(60.0f, [&] {
            highest = std::max(highest, car.forwardSpeed());
            return false;
        });
        EXPECT_LE(highest, c.maxspeed * 1.05f) << "torque " << c.torque;
        EXPECT_GE(car.forwardSpeed(), c.maxspeed * 0.95f) << "torque " << c.torque;
    }
}

TEST_F(VehicleTest, DoubleTheEngineTorqueReaches100Sooner) {
    // Two scenes keep the cars from touching each other and give both the same start.
    VehicleScene stock, doubled;
    TestCar a = stock.MakeCar("Stock");
    TestCar b = doubled.MakeCar("Doubled");
    b.controller->engineTorque = 2.0f * a.controller->engineTorque;
    const float slow = TimeTo(stock, a, 100.0f);
    const float fast = TimeTo(doubled, b, 100.0f);
    // TimeTo answers -1 for a car that never got there, and -1 would pass as the faster time
    // below, so both times must first be positive.
    ASSERT_GT(slow, 0.0f);
    ASSERT_GT(fast, 0.0f);
    EXPECT_LT(fast, 0.8f * slow);
    RecordProperty("secondsTo100Stock", std::to_string(slow));
    RecordProperty("secondsTo100Doubled", std::to_string(fast));
}

TEST_F(VehicleTest, FullBrakeFrom100StopsWithinASensibleDistance) {
    TestCar car = MakeCar("Car");
    ASSERT_GT(TimeTo(*this, car, 100.0f), 0.0f);
    const Vector3 from = car.position();
    // The brake is the third input after throttle and steering; this call also takes back the full
    // throttle TimeTo left on.
    Drive(car, 0.0f, 0.0f, 1.0f);
    // The run ends just above a standstill. A brake held longer on a standing car would select
    // reverse and spoil the distance.
    const float seconds = Simulate(10.0f, [&] { return car.forwardSpeed() < 0.5f; });
    const float distance = glm::length(car.position() - from);
    // 100 km/h is 27.8 m/s, so stopping in 60 m means an average of about 6.4 m/s² and stopping in
    // 20 m about 19.3 m/s².
    EXPECT_LT(distance, 60.0f);
    EXPECT_GT(distance, 20.0f);  // brakes, not a wall
    EXPECT_GT(car.up().y, 0.99f);
    EXPECT_LT(std::abs(car.yawDegrees()), 3.0f);  // straight, with anti-lock
    RecordProperty("brakeMetres", std::to_string(distance));
    RecordProperty("brakeSeconds", std::to_string(seconds));
}

TEST_F(VehicleTest, WeightShiftsForwardUnderBrakesAndBackUnderPower) {
    TestCar car = MakeCar("Car");
    // Adds up the ground force on each axle: wheels 0 and 1 are the front, 2 and 3 the rear. A
    // wheel off the ground reports no hit and adds nothing.
    auto loads = [&](float& front, float& rear) {
        WheelHit hit;
        front = rear = 0.0f;
        for (int i = 0; i < 4; ++i) {
            if (car.wheels[i]->GetGroundHit(hit)) (i < 2 ? front : rear) += hit.force;
        }
    };
    float front = 0.0f, rear = 0.0f;
    Drive(car, 1.0f);
    // The loads are read while the car still gains speed, since the shift lasts only as long as
    // the acceleration does. The same goes for the 0.4 s of braking further down.
    Simulate(0.6f);
    loads(front, rear);
    EXPECT_GT(rear, 1.1f * front);
    Simulate(20.0f, [&] { return car.forwardSpeed() > 80.0f; });
    Drive(car, 0.0f, 0.0f, 1.0f);
    Simulate(0.4f);
    loads(front, rear);
    EXPECT_GT(front, 1.3f * rear);
}

TEST_F(VehicleTest, FullLockTurnsInACircleWithoutRolling) {
    // Left and right are each tried in a scene of their own, after a straight run-up to 45 km/h.
    for (float steer : {1.0f, -1.0f}) {
        VehicleScene scene;
        TestCar car = scene.MakeCar("Car");
        scene.Drive(car, 0.6f);
        scene.Simulate(20.0f, [&] { return car.forwardSpeed() > 45.0f; });
        const Vector3 start = car.position();
        scene.Drive(car, 0.5f, steer);
        float lowestUp = 1.0f;
        const float turned = TurnedDuring(scene, car, 12.0f, &lowestUp);
        // Multiplying by the steering makes both directions positive: a turn of -400 degrees at
        // steer -1 counts as 400. More than a full circle in 12 s is over 30 degrees a second on
        // average.
        EXPECT_GT(turned * steer, 360.0f) << "steer " << steer;  // right turns clockwise
        // An up.y of 0.95 is a tilt of about 18 degrees.
        EXPECT_GT(lowestUp, 0.95f) << "steer " << steer;
        // A circle: it stays near where it started turning.
        EXPECT_LT(glm::length(car.position() - start), 60.0f) << "steer " << steer;
        for (WheelCollider* wheel : car.wheels) EXPECT_TRUE(wheel->isGrounded());
    }
}

TEST_F(VehicleTest, FullLockAtSpeedStaysOnItsWheels) {
    TestCar car = MakeCar("Car");
    // The cap and torque are raised so that 120 km/h is well within the car's reach.
    car.controller->maxspeed = 200.0f;
    car.controller->engineTorque = 250.0f;
    ASSERT_GT(TimeTo(*this, car, 120.0f), 0.0f);
    Drive(car, 1.0f, 1.0f);
    float lowestUp = 1.0f;
    // The angle turned does not matter here, just the lowest up.y. The 0.9 asked for below allows
    // a tilt of about 26 degrees.
    TurnedDuring(*this, car, 6.0f, &lowestUp);
    EXPECT_GT(lowestUp, 0.9f);
    // A controller that had put the car back on its wheels would have counted a reset, so the
    // count must still be 0.
    EXPECT_EQ(car.controller->resetCount(), 0);
}

// Body roll, degrees, in a steady full-lock turn at 60 km/h.
float SteadyRoll(float frontBar, float rearBar, float vertical) {
    // Each call builds its own car, so the three set-ups compared by the anti-roll test differ in
    // nothing but their bars.
    VehicleScene scene;
    TestCar car = scene.MakeCar("Car");
    car.controller->antiRollFrontHorizontal = frontBar;
    car.controller->antiRollRearHorizontal = rearBar;
    car.controller->antiRollVertical = vertical;
    scene.Drive(car, 1.0f);
    scene.Simulate(20.0f, [&] { return car.forwardSpeed() > 60.0f; });
    scene.Drive(car, 0.4f, 1.0f);
    // Three seconds let the lean settle after the wheel is turned; the largest roll is then taken
    // over one more second.
    scene.Simulate(3.0f);
    float roll = 0.0f;
    scene.Simulate(1.0f, [&] {
        const Vector3 right = car.body->rotation() * Vector3(1, 0, 0);
        // The height of the body's unit right vector is the sine of the roll: 0.05 gives about 2.9
        // degrees. The absolute value makes a lean to either side count the same.
        roll = std::max(roll, std::abs(glm::degrees(std::asin(right.y))));
        return false;
    });
    return roll;
}

TEST_F(VehicleTest, AntiRollBarsHoldTheBodyFlatterInATurn) {
    // The first run is the measure for the others. It must lean by more than half a degree, or
    // there would be no roll for the bars to reduce.
    const float bare = SteadyRoll(0.0f, 0.0f, 0.0f);
    const float bars = SteadyRoll(20000.0f, 12000.0f, 0.0f);
    const float both = SteadyRoll(20000.0f, 12000.0f, 15000.0f);
    EXPECT_GT(bare, 0.5f);  // it does lean without them
    EXPECT_LT(bars, 0.8f * bare);
    EXPECT_LT(both, bars);
    RecordProperty("rollDegrees",
                   std::to_string(bare) + " " + std::to_string(bars) + " " + std::to_string(both));
}

TEST_F(VehicleTest, SteeringLockShrinksWithSpeed) {
    TestCar car = MakeCar("Car");
    // Both helpers are off so that they have no part in the angle read back, which should follow
    // from the input and the speed.
    car.controller->applyCounterSteering = false;
    car.controller->tractionHelper = false;
    Drive(car, 0.0f, 1.0f);
    // Half a second at a standstill gives the steering time to reach its full angle.
    Simulate(0.5f);
    EXPECT_NEAR(car.controller->currentSteerAngle(), car.controller->steerAngle, 0.5f);
    EXPECT_NEAR(car.wheels[0]->steerAngle, car.controller->steerAngle, 0.5f);
    EXPECT_EQ(car.wheels[2]->steerAngle, 0.0f);  // the rear does not steer

    // With a cap of 200 the car can pass 110 km/h. It runs up straight and steers only then, so
    // the angle is read at speed after 0.3 s of full input.
    car.controller->maxspeed = 200.0f;
    Drive(car, 1.0f);
    Simulate(30.0f, [&] { return car.forwardSpeed() > 110.0f; });
    Drive(car, 1.0f, 1.0f);
    Simulate(0.3f);
    EXPECT_NEAR(car.controller->currentSteerAngle(), car.controller->highspeedsteerAngle, 1.5f);
}

TEST_F(VehicleTest, HandbrakeAtSpeedMakesTheRearSlide) {
    TestCar car = MakeCar("Car");
    ASSERT_GT(TimeTo(*this, car, 60.0f), 0.0f);
    // The inputs are throttle, steering, brake and handbrake: the car steers at 0.6 with the
    // handbrake full on and no power.
    Drive(car, 0.0f, 0.6f, 0.0f, 1.0f);
    Simulate(0.5f);  // the rear breaks loose
    float front = 0.0f, rear = 0.0f;
    // Sideways slip is added up per axle over the same half second, without its sign, so that
    // slides to the left and right do not cancel out. The sums have no meaning as amounts, only
    // against each other.
    Simulate(0.5f, [&] {
        WheelHit hit;
        for (int i = 0; i < 4; ++i) {
            if (car.wheels[i]->GetGroundHit(hit)) {
                (i < 2 ? front : rear) += std::abs(hit.sidewaysSlip);
            }
        }
        return false;
    });
    EXPECT_GT(rear, 1.3f * front);
    // The length of the velocity is used because a sliding car does not move the way it points;
    // 3.6 turns m/s into km/h.
    EXPECT_GT(glm::length(car.body->velocity()) * 3.6f, 30.0f);  // a drift keeps its speed
    WheelHit hit;
    // A wheel in the air could stand still too, so the rear wheel must be on the ground before its
    // zero rpm counts as locked.
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    EXPECT_EQ(car.wheels[2]->rpm(), 0.0f);  // locked
    EXPECT_GT(car.up().y, 0.95f);
}

// The counterpart of the handbrake test, with the same speed, steering and timing but no
// handbrake. Here the rear must slip less than the front, so the slide there comes from the
// handbrake.
TEST_F(VehicleTest, SameTurnWithoutHandbrakeKeepsTheRearInLine) {
    TestCar car = MakeCar("Car");
    ASSERT_GT(TimeTo(*this, car, 60.0f), 0.0f);
    Drive(car, 0.0f, 0.6f);
    Simulate(0.5f);
    float front = 0.0f, rear = 0.0f;
    Simulate(0.5f, [&] {
        WheelHit hit;
        for (int i = 0; i < 4; ++i) {
            if (car.wheels[i]->GetGroundHit(hit)) {
                (i < 2 ? front : rear) += std::abs(hit.sidewaysSlip);
            }
        }
        return false;
    });
    EXPECT_LT(rear, front);
}

TEST_F(VehicleTest, NoControlIgnoresThrottleAndSteering) {
    TestCar car = MakeCar("Car");
    // Throttle, steering and boost are all written after control is taken away, and the controller
    // must act on none of them.
    car.controller->canControl = false;
    Drive(car, 1.0f, 1.0f);
    car.controller->boostInput = 1.0f;
    Simulate(3.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
    EXPECT_EQ(car.controller->currentSteerAngle(), 0.0f);
    EXPECT_EQ(car.controller->direction, 1);  // the gentle brake never selects reverse
}

TEST_F(VehicleTest, NoControlCoastsAndBrakesGentlyToAStop) {
    TestCar car = MakeCar("Car");
    ASSERT_GT(TimeTo(*this, car, 60.0f), 0.0f);
    // TimeTo left the throttle at full, so the car has to slow down against an input that still
    // asks for power.
    car.controller->canControl = false;
    // A car that does not stop uses up the whole 30 s and fails the upper bound of 20.
    const float seconds = Simulate(30.0f, [&] { return car.controller->speed() < 1.0f; });
    EXPECT_GT(seconds, 3.0f);   // gently: slower than a full brake
    EXPECT_LT(seconds, 20.0f);  // but it does stop
}

// Loss of control shuts out the driver's pedals and steering but not the handbrake, which must
// hold the car against the push.
TEST_F(VehicleTest, HandbrakeWrittenFromOutsideHoldsACarThatCannotBeControlled) {
    TestCar car = MakeCar("Car");
    car.controller->canControl = false;
    car.controller->handbrakeInput = 10.0f;            // what the race grid writes; counts as full
    car.body->AddForce(Vector3(0.0f, 0.0f, 3000.0f));  // a nudge from behind
    Simulate(2.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
}

TEST_F(VehicleTest, EngineOffGivesNoDriveAndStartsAgain) {
    TestCar car = MakeCar("Car");
    // The same call stops a running engine and starts a stopped one, so the test makes it twice.
    car.controller->KillOrStartEngine();
    EXPECT_FALSE(car.controller->engineRunning);
    Drive(car, 1.0f);
    Simulate(3.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
    // A stopped engine has to run down to nothing, not stay at its idle revs.
    EXPECT_LT(car.controller->engineRPM(), 1.0f);

    car.controller->KillOrStartEngine();
    EXPECT_TRUE(car.controller->engineRunning);
    // The throttle is still down from before, so the car must pull away with no new input.
    Simulate(3.0f);
    EXPECT_GT(car.forwardSpeed(), 20.0f);
}

TEST_F(VehicleTest, BrakeHeldAtAStandstillReversesUpToTheReverseCap) {
    TestCar car = MakeCar("Car");
    Drive(car, 0.0f, 0.0f, 1.0f);
    // Held on a standing car, the brake first selects reverse and then acts as its throttle. With
    // a reverse cap of 40, the speed after 8 s would have to lie between -36 and -42.
    Simulate(8.0f);
    EXPECT_EQ(car.controller->direction, -1);
    EXPECT_LT(car.forwardSpeed(), -0.9f * car.controller->maxReverseSpeed);
    EXPECT_GT(car.forwardSpeed(), -1.05f * car.controller->maxReverseSpeed);

    // The throttle brakes the reversing car, then drives it forward.
    Drive(car, 1.0f);
    Simulate(4.0f);
    EXPECT_EQ(car.controller->direction, 1);
    EXPECT_GT(car.forwardSpeed(), 10.0f);
}

TEST_F(VehicleTest, BrakingFromSpeedDoesNotSelectReverse) {
    TestCar car = MakeCar("Car");
    ASSERT_GT(TimeTo(*this, car, 50.0f), 0.0f);
    Drive(car, 0.0f, 0.0f, 1.0f);
    // The run ends below 5 km/h while the car still rolls forward, because the same pedal at a
    // standstill would rightly select reverse.
    Simulate(10.0f, [&] { return car.forwardSpeed() < 5.0f; });
    EXPECT_EQ(car.controller->direction, 1);
    EXPECT_FALSE(car.controller->canGoReverseNow);
}

TEST_F(VehicleTest, GearsShiftUpWithSpeedAndRevsStayInRange) {
    TestCar car = MakeCar("Car");
    Drive(car, 1.0f);
    int highest = 0;
    float lowRevs = 1e9f, highRevs = 0.0f;
    bool sawShift = false;
    // A shift lasts only a moment, so the lambda remembers having seen one. The top gear and the
    // extremes of the revs are kept in the same way over the 20 s.
    Simulate(20.0f, [&] {
        highest = std::max(highest, static_cast<int>(car.controller->gear));
        sawShift = sawShift || car.controller->changingGear;
        lowRevs = std::min(lowRevs, car.controller->engineRPM());
        highRevs = std::max(highRevs, car.controller->engineRPM());
        return false;
    });
    // Gears count from 0, so with six gears the highest is 5.
    EXPECT_EQ(highest, car.controller->totalGears - 1);
    EXPECT_TRUE(sawShift);
    EXPECT_GE(lowRevs, car.controller->minEngineRPM * 0.9f);
    EXPECT_LE(highRevs, car.controller->maxEngineRPM);

    // Slowing down shifts back down.
    Drive(car, 0.0f, 0.0f, 1.0f);
    Simulate(10.0f, [&] { return car.forwardSpeed() < 5.0f; });
    // A little more time lets the last downshift finish before the gear is read.
    Simulate(0.6f);
    EXPECT_EQ(car.controller->gear, 0);
}

TEST_F(VehicleTest, NeutralGivesNoDrive) {
    TestCar car = MakeCar("Car");
    // In neutral the engine answers the throttle while the car stands: the revs must pass twice
    // their minimum with the speed under 1 km/h.
    car.controller->NGear = true;
    Drive(car, 1.0f);
    Simulate(3.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
    EXPECT_GT(car.controller->engineRPM(), car.controller->minEngineRPM * 2.0f);  // it revs
}

TEST_F(VehicleTest, NitrousRaisesTheCapWhileTheTankLastsAndTheTankRefills) {
    TestCar car = MakeCar("Car");
    car.controller->useNOS = true;
    car.controller->maxspeed = 100.0f;
    ASSERT_GT(TimeTo(*this, car, 96.0f), 0.0f);
    // Three more seconds at full throttle bring the car to its ordinary cap, which is what the
    // boosted speed is measured against.
    Simulate(3.0f);
    const float capped = car.forwardSpeed();
    car.controller->boostInput = 1.0f;
    float fastest = 0.0f;
    // The run outlasts the tank by half a second. The fastest speed is kept because the car may
    // already be slowing down when the run ends.
    Simulate(4.5f, [&] {
        fastest = std::max(fastest, car.forwardSpeed());
        return false;
    });
    EXPECT_GT(fastest, capped + 5.0f);
    // The boost raises the cap by its own share, with the usual 5 % on top: a nosSpeedBoost of 0.2
    // would allow 100 * 1.2 * 1.05 = 126.
    EXPECT_LE(fastest, 100.0f * (1.0f + car.controller->nosSpeedBoost) * 1.05f);
    EXPECT_EQ(car.controller->nosTank, 0.0f);  // empty after 4 s at 25 a second
    EXPECT_FALSE(car.controller->boosting());

    car.controller->boostInput = 0.0f;
    // Refilling starts after a delay, so the wait is that delay plus 3 s. More than 20 in the tank
    // then means about 7 a second or faster.
    Simulate(car.controller->nosRegenerateDelay + 3.0f);
    EXPECT_GT(car.controller->nosTank, 20.0f);
}

TEST_F(VehicleTest, BoostDoesNothingWithoutNitrousFitted) {
    VehicleScene plain, boosted;
    TestCar a = plain.MakeCar("Plain");
    TestCar b = boosted.MakeCar("Boosted");
    // The boost input is held for the whole run, yet both cars must reach 80 km/h within 0.05 s of
    // each other.
    b.controller->boostInput = 1.0f;
    const float withoutBoost = TimeTo(plain, a, 80.0f);
    const float withBoostButNoNos = TimeTo(boosted, b, 80.0f);
    EXPECT_NEAR(withBoostButNoNos, withoutBoost, 0.05f);
    EXPECT_FALSE(b.controller->boosting());
}

TEST_F(VehicleTest, TurboPullsHarderOnceSpooled) {
    VehicleScene plain, turbo;
    TestCar a = plain.MakeCar("Plain");
    TestCar b = turbo.MakeCar("Turbo");
    // Both cars get the same higher cap, so that 150 km/h is in reach and the turbo is the one
    // difference between them.
    a.controller->maxspeed = b.controller->maxspeed = 200.0f;
    b.controller->useTurbo = true;
    const float withoutTurbo = TimeTo(plain, a, 150.0f);
    const float withTurbo = TimeTo(turbo, b, 150.0f);
    ASSERT_GT(withoutTurbo, 0.0f);
    ASSERT_GT(withTurbo, 0.0f);
    EXPECT_LT(withTurbo, 0.9f * withoutTurbo);
    // The turbo car has just come through a full-throttle run, so its boost should still be up.
    EXPECT_GT(b.controller->turboBoost(), 0.5f);
}

TEST_F(VehicleTest, EngineHeatRisesWithRevsAndCools) {
    TestCar car = MakeCar("Car");
    // Read before the first step, while the engine has done no work.
    const float cold = car.controller->engineHeat;
    Drive(car, 1.0f);
    Simulate(20.0f);
    const float hot = car.controller->engineHeat;
    EXPECT_GT(hot, cold + 20.0f);
    // With the engine off and the throttle released, 20 s must take away at least 10 of the heat
    // gained.
    car.controller->KillOrStartEngine();
    Drive(car, 0.0f, 0.0f, 1.0f);
    Simulate(20.0f);
    EXPECT_LT(car.controller->engineHeat, hot - 10.0f);
}

TEST_F(VehicleTest, FrontWheelDriveSpinsNoRearWheel) {
    TestCar car = MakeCar("Car");
    car.controller->_wheelTypeChoise = VehicleController::WheelType::FWD;
    Drive(car, 1.0f);
    // The torque is read early in the launch. The driven front wheel must have some and the rear
    // wheel exactly none, and the later check shows that the front axle alone moves the car.
    Simulate(0.2f);
    EXPECT_GT(car.wheels[0]->motorTorque, 0.0f);
    EXPECT_EQ(car.wheels[2]->motorTorque, 0.0f);
    Simulate(3.0f);
    EXPECT_GT(car.forwardSpeed(), 20.0f);
}

TEST_F(VehicleTest, BiasedDriveSplitsTheTorqueByItsPercentage) {
    TestCar car = MakeCar("Car");
    car.controller->_wheelTypeChoise = VehicleController::WheelType::BIASED;
    car.controller->biasedWheelTorque = 75.0f;  // to the rear
    Drive(car, 1.0f);
    Simulate(0.5f);
    ASSERT_GT(car.wheels[0]->motorTorque, 0.0f);
    // With 75 % to the rear, 25 % is left for the front, and 75 / 25 = 3 for one wheel of each
    // axle. The front torque must be above zero before it can be divided by.
    EXPECT_NEAR(car.wheels[2]->motorTorque / car.wheels[0]->motorTorque, 3.0f, 0.01f);
}

TEST_F(VehicleTest, InputsThatAreNotNumbersCountAsNothing) {
    TestCar car = MakeCar("Car");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN let through would spread into the forces and from there into the position. It would
    // fail the speed check as well, since a comparison with NaN is false.
    Drive(car, nan, nan, nan, nan);
    car.controller->boostInput = nan;
    car.controller->fuelInput = nan;
    Simulate(2.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
    EXPECT_TRUE(std::isfinite(car.position().x));
    EXPECT_TRUE(std::isfinite(car.controller->engineRPM()));
}

TEST_F(VehicleTest, OddValuesWrittenFromOutsideNeverBreakTheCar) {
    // What a damaged or hostile state stream could write into a networked copy.
    struct Case {
        const char* name;
        std::function<void(TestCar&)> write;
    };
    const Case cases[] = {
        {"gear far out of range", [](TestCar& c) { c.controller->gear = 99; }},
        {"no gears", [](TestCar& c) { c.controller->totalGears = 0; }},
        {"direction 0", [](TestCar& c) { c.controller->direction = 0; }},
        {"no maxspeed", [](TestCar& c) { c.controller->maxspeed = 0.0f; }},
        {"revs range upside down",
         [](TestCar& c) {
             // The minimum now lies above the maximum, so no revs can satisfy both limits.
             c.controller->minEngineRPM = 7000.0f;
             c.controller->maxEngineRPM = 800.0f;
         }},
        {"zero wheel radius", [](TestCar& c) { c.wheels[2]->radius = 0.0f; }},
        {"no inertia anywhere",
         [](TestCar& c) {
             c.controller->engineInertia = 0.0f;
             c.controller->clutchInertia = 0.0f;
             c.controller->gearShiftingDelay = 0.0f;
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh scene, so the damage from one cannot reach the next.
        VehicleScene scene;
        TestCar car = scene.MakeCar("Car");
        scene.Drive(car, 1.0f, 0.3f);
        // Written after the inputs and before the first step, so the controller meets the odd
        // value from the start and has to live with it for 5 s.
        c.write(car);
        scene.Simulate(5.0f);
        EXPECT_TRUE(std::isfinite(car.position().x) && std::isfinite(car.position().y)) << c.name;
        EXPECT_TRUE(std::isfinite(car.controller->engineRPM())) << c.name;
        // Finite numbers are not enough: the car must also not have sunk through the ground or
        // been flung off at a wild speed.
        EXPECT_GT(car.position().y, -0.5f) << c.name;
        EXPECT_LT(car.controller->speed(), 250.0f) << c.name;
    }
}

TEST_F(VehicleTest, AControllerWithoutARigidbodyDoesNothing) {
    GameObject* object = engine.CreateObject("NoBody");
    // Built by hand instead of with MakeCar, so that the object has no rigidbody. The controller
    // must then stay idle through the steps, with no wheels, no speed and a null body.
    auto* controller = object->AddComponent<VehicleController>();
    controller->gasInput = 1.0f;
    Simulate(1.0f);
    EXPECT_TRUE(controller->wheels().empty());
    EXPECT_EQ(controller->speed(), 0.0f);
    EXPECT_EQ(controller->rigidbody(), nullptr);
}

TEST_F(VehicleTest, NoFuelNoDrive) {
    TestCar car = MakeCar("Car");
    // The engine gets full throttle but no fuel, and the car must stay where it is.
    car.controller->fuelInput = 0.0f;
    Drive(car, 1.0f);
    Simulate(2.0f);
    EXPECT_LT(car.controller->speed(), 1.0f);
}

// Where the inputs come from.
struct InputSourceTest : VehicleTest {
    // The base class is built first, so its engine is there when this adds the input system to it.
    Input& input = engine.AddSystem<Input>();
};

TEST_F(InputSourceTest, ThePlayerCarDrivesFromDrivingInput) {
    TestCar car = MakeCar("Car");
    // Under external control the controller leaves its inputs as others wrote them, so this has to
    // be off for the driving input to be read.
    car.controller->externalController = false;
    car.controller->isPlayerCar = true;
    input.driving().throttle = 1.0f;
    input.driving().steer = -0.5f;
    Simulate(0.5f);
    EXPECT_EQ(car.controller->gasInput, 1.0f);
    EXPECT_EQ(car.controller->steerInput, -0.5f);
    EXPECT_GT(car.forwardSpeed(), 3.0f);

    // Throttle below zero is braking; boost held is boost input.
    input.driving().throttle = -1.0f;
    // One axis serves both pedals: -1 gives a gas input of 0 and a brake input of 1.
    input.driving().boost = true;
    Simulate(0.1f);
    EXPECT_EQ(car.controller->gasInput, 0.0f);
    EXPECT_EQ(car.controller->brakeInput, 1.0f);
    EXPECT_EQ(car.controller->boostInput, 1.0f);
}

TEST_F(InputSourceTest, OnlyThePlayerCarReadsDrivingInput) {
    struct Case {
        bool player, external, control;
        bool reads;
    };
    // The driving input is read only for a player car that is under control and not driven
    // externally. The first row meets all three conditions, and each other row breaks one of them.
    for (const Case& c : {Case{true, false, true, true}, Case{true, true, true, false},
                          Case{false, false, true, false}, Case{true, false, false, false}}) {
        VehicleScene scene;
        // The scene has its own engine, so it needs its own input system; the fixture's belongs to
        // another engine.
        Input& own = scene.engine.AddSystem<Input>();
        TestCar car = scene.MakeCar("Car");
        car.controller->isPlayerCar = c.player;
        car.controller->externalController = c.external;
        car.controller->canControl = c.control;
        car.controller->handbrakeInput = 10.0f;  // as the race grid leaves it
        own.driving().throttle = 0.7f;
        scene.Simulate(0.1f);
        // The throttle arrives unchanged, so it can be compared exactly. A car that does not read
        // it keeps a gas input of 0.
        EXPECT_EQ(car.controller->gasInput, c.reads ? 0.7f : 0.0f)
            << c.player << c.external << c.control;
        // The player's handbrake replaces the grid's only while the player drives.
        EXPECT_EQ(car.controller->handbrakeInput, c.reads ? 0.0f : 10.0f)
            << c.player << c.external << c.control;
    }
}

}  // namespace
}  // namespace vehicle_test

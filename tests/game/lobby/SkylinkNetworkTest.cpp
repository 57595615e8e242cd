// The car synchronisation of one networked car on one device: the state stream it writes as the
// owner, and what a copy does with an update: the glide or the snap, the owner's vehicle values,
// and after 10 s in the race scene the owner's health, place, lap and parts. A car whose
// identity this device does not own is a copy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/foundation/PrefKeys.h"
#include "game/lobby/Motra_SkylinkNetwork.h"
#include "game/online/NetworkIdentity.h"
#include "game/vehicle/CarControl.h"
#include "tests/game/vehicle/CarTestSupport.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::VehicleController;
using engine::net::List;
using engine::net::Value;

namespace {

// Each frame in these tests advances the clock by this many seconds, so 50 steps make one second.
// The distances and angles expected of a gliding copy are worked out from it.
constexpr float kStep = 0.02f;
// Where the pose sits in a four-wheeled car's update: 16 values, 4 cambers, 34 vehicle values.
constexpr size_t kPositionAt = 54;
// Counted on from the pose: position 54, rotation 55, velocity 56, wheels 57, front bumper 58.
// Rear bumper, paint, hood, the two doors and trunk follow up to 64.
constexpr size_t kFrontBumperAt = 58;
// Race position at 66 and lap at 67 close the list of 68. This slot takes a float; an integer here
// gets the whole update dropped.
constexpr size_t kHitPointsAt = 65;

// Each test gets a fresh world and track. No identity is bound to the cars spawned here, so all of
// them are copies, even one a test calls the owner: it only serves as a source for WriteState.
class SkylinkNetworkTest : public ::testing::Test {
  protected:
    // Online the panels and bumpers stay in the car's hierarchy, held on by their joints.
    SkylinkNetworkTest() {
        // Set before the test body runs, so that the cars spawned there are assembled with it.
        world.store.SetInt(PrefKeys::isMultiplayer, 1);
        track.Build(world);
    }

    // Spawns the prefab and runs one frame before handing out its component, so the car is already
    // set up when a test looks at it. With two cars, the first has lived one frame longer. The
    // reference is good only while the car exists.
    Motra_SkylinkNetwork& Spawn(const Vector3& at = Vector3(0.0f)) {
        GameObject* car = world.Spawn("car1prefabSkylink", at);
        world.engine.Frame(kStep);
        return *car->GetComponent<Motra_SkylinkNetwork>();
    }
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) world.engine.Frame(kStep);
    }
    // Steps until the clock is strictly beyond the limit, some 500 frames from a new level. The
    // time counts from the level's load and not from the car's spawn; when it has already passed,
    // no frame is run.
    void PastTheFirstTenSeconds() {
        while (world.engine.time().timeSinceLevelLoad <=
               Motra_SkylinkNetwork::kOwnersCarAfterSeconds) {
            Step();
        }
    }
    // An update as the car itself would send it now, with the pose and health changed.
    static List UpdateOf(Motra_SkylinkNetwork& car, const Vector3& position,
                         const Vector3& velocity = Vector3(0.0f)) {
        // WriteState fills an empty list, so the fixed slot numbers hold, but only for a car with
        // four wheels. Position and velocity are the values replaced here; rotation, health and
        // parts stay the car's own until a test overwrites their slots in the returned list.
        List update;
        car.WriteState(update);
        update[kPositionAt] = Value(position);
        update[kPositionAt + 2] = Value(velocity);
        return update;
    }
    // Reads the physics body, which is what the copy's glide and snap are measured on, and not the
    // transform.
    static float X(const Motra_SkylinkNetwork& car) {
        return car.GetComponent<engine::Rigidbody>()->position().x;
    }
    // Finds the paint by material name: the main texture of the first body material with "skin" in
    // its name, or an empty string when there is none.
    static std::string SkinOf(const Motra_SkylinkNetwork& car) {
        for (auto& renderer : car.GetComponent<CarControl>()->bodyMeshes) {
            for (const auto& material : renderer->materials()) {
                if (material->name.find("skin") != std::string::npos) return material->mainTexture;
            }
        }
        return "";
    }

    // Must stay declared before the track: the constructor builds the track into this world, and
    // members are destroyed in reverse order, so the track goes first.
    cartest::CarWorld world;
    cartest::TestTrack track;
};

}  // namespace

// Sets the car's fields by hand, then compares the written list slot by slot with a table. No
// frame runs in between, so the controller cannot recalculate a value before it is written. A slot
// added to the stream or moved in it has to be changed in the table and in the slot constants too.
TEST_F(SkylinkNetworkTest, TheStreamIsTheCarsValuesInTheirOrderAndTypes) {
    Motra_SkylinkNetwork& sync = Spawn({3.0f, 0.5f, -2.0f});
    VehicleController& c = *sync.carController;
    CarControl& car = *sync.carControl;
    // The inputs run from 0.11 to 0.17, steering being negative, so two of them written in the
    // wrong order show up at once.
    c.gasInput = 0.11f, c.brakeInput = 0.12f, c.steerInput = -0.13f, c.handbrakeInput = 0.14f;
    c.boostInput = 0.15f, c.clutchInput = 0.16f, c.idleInput = 0.17f;
    c.gear = 3, c.direction = -1, c.changingGear = true, c.semiAutomaticGear = true;
    c.fuelInput = 0.5f, c.engineRunning = false, c.lowBeamHeadLightsOn = true;
    c.highBeamHeadLightsOn = true, c.indicatorsOn = VehicleController::IndicatorsOn::Left;
    const std::vector<engine::WheelCollider*> wheels = c.wheels();
    // The slot numbers and the loop over the cambers hold for four wheels only, so the test stops
    // here with any other count.
    ASSERT_EQ(wheels.size(), 4u);
    ASSERT_EQ(sync.wheelColliders.size(), 4u);
    // Gives the wheels 1.5, 2.5, 3.5 and 4.5, one value each, so the order of the wheels in the
    // stream is checked as well.
    for (size_t i = 0; i < 4; ++i) sync.wheelColliders[i]->camber = 1.5f + static_cast<float>(i);
    c.applyEngineTorqueToExtraRearWheelColliders = true;
    c._wheelTypeChoise = VehicleController::WheelType::AWD;
    c.biasedWheelTorque = 55.0f, c.canGoReverseNow = true, c.engineTorque = 210.0f;
    c.brakeTorque = 1650.0f, c.minEngineRPM = 900.0f, c.maxEngineRPM = 7100.0f;
    c.engineInertia = 0.3f, c.useRevLimiter = false, c.useExhaustFlame = false;
    c.useClutchMarginAtFirstGear = false, c.highspeedsteerAngle = 12.0f;
    c.highspeedsteerAngleAtspeed = 110.0f, c.antiRollFrontHorizontal = 21000.0f;
    c.antiRollRearHorizontal = 13000.0f, c.antiRollVertical = 16000.0f, c.maxspeed = 150.0f;
    c.engineHeat = 40.0f, c.engineHeatMultiplier = 1.5f, c.totalGears = 6;
    c.gearShiftingDelay = 0.3f, c.gearShiftingThreshold = 0.8f, c.clutchInertia = 0.25f;
    c.NGear = true, c.launched = 0.4f, c.ABS = false, c.TCS = false, c.ESP = true;
    c.steeringHelper = false, c.tractionHelper = false, c.applyCounterSteering = false;
    c.useNOS = true, c.useTurbo = true;
    sync.rigid->SetVelocity({1.0f, 2.0f, 3.0f});
    car.wheelIndex = 3, car.frontBumperIndex = 4, car.rearBumperIndex = 12;
    car.bodyTextureIndex = 1, car.hoodIndex = 1, car.LDoorIndex = 0, car.RDoorIndex = 1;
    car.trunkIndex = 1, car.hitPoints = 87.5f, car.racePosition = 2, car.currentLap = 3;

    // The name is there only for the failure message; the value also fixes the type that the slot
    // must have.
    struct Slot {
        const char* name;
        Value value;
    };
    // The pose is expected as the car has it now, since the frame run in Spawn may have moved it a
    // little from where it was placed.
    const engine::Transform& at = sync.transform();
    // Enumerations travel as integers: Left is expected as 2 and AWD as 2.
    const std::vector<Slot> expected = {{"throttle", Value(0.11f)},
                                        {"brake", Value(0.12f)},
                                        {"steering", Value(-0.13f)},
                                        {"handbrake", Value(0.14f)},
                                        {"boost", Value(0.15f)},
                                        {"clutch", Value(0.16f)},
                                        {"idle", Value(0.17f)},
                                        {"gear", Value(int32_t{3})},
                                        {"direction", Value(int32_t{-1})},
                                        {"changing gear", Value(true)},
                                        {"semi-automatic", Value(true)},
                                        {"fuel", Value(0.5f)},
                                        {"engine running", Value(false)},
                                        {"low beam", Value(true)},
                                        {"high beam", Value(true)},
                                        {"indicators", Value(int32_t{2})},
                                        {"camber 1", Value(1.5f)},
                                        {"camber 2", Value(2.5f)},
                                        {"camber 3", Value(3.5f)},
                                        {"camber 4", Value(4.5f)},
                                        {"extra rear driven", Value(true)},
                                        {"drive type", Value(int32_t{2})},
                                        {"biased torque", Value(55.0f)},
                                        {"can go reverse", Value(true)},
                                        {"engine torque", Value(210.0f)},
                                        {"brake torque", Value(1650.0f)},
                                        {"min rpm", Value(900.0f)},
                                        {"max rpm", Value(7100.0f)},
                                        {"engine inertia", Value(0.3f)},
                                        {"rev limiter", Value(false)},
                                        {"exhaust flame", Value(false)},
                                        {"clutch margin", Value(false)},
                                        {"high-speed steer", Value(12.0f)},
                                        {"its speed", Value(110.0f)},
                                        {"front anti-roll", Value(21000.0f)},
                                        {"rear anti-roll", Value(13000.0f)},
                                        {"vertical anti-roll", Value(16000.0f)},
                                        {"max speed", Value(150.0f)},
                                        {"engine heat", Value(40.0f)},
                                        {"heat rate", Value(1.5f)},
                                        {"gears", Value(int32_t{6})},
                                        {"shift delay", Value(0.3f)},
                                        {"shift threshold", Value(0.8f)},
                                        {"clutch inertia", Value(0.25f)},
                                        {"neutral", Value(true)},
                                        {"launched", Value(0.4f)},
                                        {"ABS", Value(false)},
                                        {"TCS", Value(false)},
                                        {"ESP", Value(true)},
                                        {"steering helper", Value(false)},
                                        {"traction helper", Value(false)},
                                        {"counter-steering", Value(false)},
                                        {"NOS", Value(true)},
                                        {"turbo", Value(true)},
                                        {"position", Value(at.position())},
                                        {"rotation", Value(at.rotation())},
                                        {"velocity", Value(sync.rigid->velocity())},
                                        {"wheels", Value(int32_t{3})},
                                        {"front bumper", Value(int32_t{4})},
                                        {"rear bumper", Value(int32_t{12})},
                                        {"paint", Value(int32_t{1})},
                                        {"hood", Value(int32_t{1})},
                                        {"left door", Value(int32_t{0})},
                                        {"right door", Value(int32_t{1})},
                                        {"trunk", Value(int32_t{1})},
                                        {"health", Value(87.5f)},
                                        {"race position", Value(int32_t{2})},
                                        {"lap", Value(int32_t{3})}};
    // Checks the table itself first: 16 values, 4 cambers, 34 vehicle values and 14 for pose,
    // parts and race make 68.
    ASSERT_EQ(expected.size(), 68u);

    List update;
    sync.WriteState(update);
    // The lengths are asserted before the loop, which would otherwise read past the end of a list
    // that came out short.
    ASSERT_EQ(update.size(), Motra_SkylinkNetwork::StreamLength(4));
    ASSERT_EQ(update.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The message counts from 1 and gives both types, so the right number in the wrong type
        // can be told from a wrong number.
        EXPECT_EQ(update[i], expected[i].value)
            << "value " << i + 1 << " (" << expected[i].name << ") is a " << update[i].TypeName()
            << ", wanted a " << expected[i].value.TypeName();
    }
    EXPECT_EQ(update[1].As<float>(), 0.12f);
}

// Looks at a copy before any update has come: who drives it, what it holds as the owner's values,
// and how the race and its identity know it.
TEST_F(SkylinkNetworkTest, ACopyStartsAsAssembledHereDrivenFromOutsideAndInTheRace) {
    Motra_SkylinkNetwork& copy = Spawn({7.0f, 1.0f, 2.0f});
    EXPECT_FALSE(copy.isMine);
    EXPECT_TRUE(copy.carController->externalController);
    EXPECT_FALSE(copy.carController->canControl);
    EXPECT_FALSE(copy.carController->isPlayerCar);
    EXPECT_EQ(copy.cambers.size(), 4u);
    // Until the owner's first word it is held where it was made.
    EXPECT_EQ(copy.correctPlayerPos, Vector3(7.0f, 1.0f, 2.0f));
    EXPECT_EQ(copy.currentVelocity, Vector3(0.0f));
    // The values held for the owner begin as the car's own, so applying them before the first
    // update changes nothing.
    EXPECT_EQ(copy.engineTorque, copy.carController->engineTorque);
    EXPECT_EQ(copy.hitPoints, copy.carControl->hitPoints);
    EXPECT_EQ(copy.raceController.get(), track.race);
    // The car has entered itself in the race's list, and only once.
    ASSERT_EQ(track.race->sceneCars.size(), 1u);
    EXPECT_EQ(track.race->sceneCars[0].get(), &copy.gameObject());
    // Its name carries its identity (none is bound here: 0).
    EXPECT_EQ(copy.gameObject().name(), "car1prefabSkylink0");
    NetworkIdentity* identity = copy.GetComponent<NetworkIdentity>();
    // The identity has to observe this component for its state to be sent. Each update carries the
    // full state, so a lost one is made good by the next and unreliable sending is enough.
    EXPECT_TRUE(identity->Observes(copy));
    EXPECT_EQ(identity->synchronization(), NetworkIdentity::Synchronization::Unreliable);

    // Half a second without an update: the copy must neither drift nor fall back to the origin.
    Step(25);
    EXPECT_NEAR(X(copy), 7.0f, 0.01f);
    EXPECT_FALSE(copy.carController->canControl);  // nothing sets isInRace on a copy
}

// Follows the values in two stages: ReadState only stores them in the copy's own fields, and the
// next step hands them to the controller and the wheels.
TEST_F(SkylinkNetworkTest, ACopyTakesTheOwnersVehicleValuesAtTheNextStep) {
    Motra_SkylinkNetwork& owner = Spawn({0.0f, 0.0f, 0.0f});
    Motra_SkylinkNetwork& copy = Spawn({20.0f, 0.0f, 0.0f});
    owner.carController->gasInput = 0.7f;
    owner.carController->steerInput = -0.4f;
    owner.carController->engineTorque = 230.0f;
    owner.carController->useNOS = true;
    owner.carController->_wheelTypeChoise = VehicleController::WheelType::FWD;
    owner.carController->indicatorsOn = VehicleController::IndicatorsOn::All;
    owner.wheelColliders[2]->camber = -3.0f;
    List update;
    owner.WriteState(update);
    // The source stands at 0 and the copy at 20, which would make it jump. Half a unit away from
    // the copy keeps this test clear of that.
    update[kPositionAt] = Value(Vector3(20.5f, 0.0f, 0.0f));
    copy.ReadState(update);
    // Checked before any step, so these are the stored fields. The enumerations are still plain
    // integers here, 0 for FWD and 3 for All; the step turns them back.
    EXPECT_EQ(copy.gasInput, 0.7f);
    EXPECT_EQ(copy._wheelTypeChoise, 0);
    EXPECT_EQ(copy.indicatorsOn, 3);
    EXPECT_EQ(copy.cambers[2], -3.0f);
    EXPECT_EQ(copy.correctPlayerPos, Vector3(20.5f, 0.0f, 0.0f));
    // The time of arrival comes from the local clock; the update itself carries no time.
    EXPECT_FLOAT_EQ(copy.updateTime, static_cast<float>(world.engine.time().time));

    Step();
    const VehicleController& driven = *copy.carController;
    EXPECT_EQ(driven.gasInput, 0.7f);
    EXPECT_EQ(driven.steerInput, -0.4f);
    EXPECT_EQ(driven.engineTorque, 230.0f);
    EXPECT_TRUE(driven.useNOS);
    EXPECT_EQ(driven._wheelTypeChoise, VehicleController::WheelType::FWD);
    EXPECT_EQ(driven.indicatorsOn, VehicleController::IndicatorsOn::All);
    EXPECT_EQ(copy.wheelColliders[2]->camber, -3.0f);
    // The copy still holds what it assembled for itself: the 10 s are not over.
    EXPECT_EQ(copy.carControl->frontBumperIndex, 0);
}

// Feeds in lists of 67 and 69 values and one of 68 with a wrong type, and expects no trace of them
// in the copy.
TEST_F(SkylinkNetworkTest, AnUpdateThatIsNotTheStreamIsDroppedWhole) {
    Motra_SkylinkNetwork& copy = Spawn();
    List good = UpdateOf(copy, Vector3(1.0f, 0.0f, 0.0f));
    // Differs from the copy's own throttle of 0, so that taking over even the first value of a bad
    // list would be seen.
    good[0] = Value(0.9f);

    List shorter = good;
    shorter.pop_back();
    List longer = good;
    longer.emplace_back(int32_t{1});
    List mistyped = good;
    // The wrong type sits at slot 65, far behind throttle and position. Those staying unchanged
    // shows that the list is checked to its end before anything is stored.
    mistyped[kHitPointsAt] = Value(int32_t{50});
    for (const List* bad : {&shorter, &longer, &mistyped}) {
        copy.ReadState(*bad);
        EXPECT_EQ(copy.gasInput, 0.0f);
        EXPECT_EQ(copy.correctPlayerPos, Vector3(0.0f));
        EXPECT_EQ(copy.updateTime, 0.0f);
    }
    // Three updates were dropped but one warning was given, so a stream of bad updates does not
    // fill the log.
    EXPECT_EQ(world.WarningsAbout("was dropped"), 1);
    // Dropping bad updates must not make the copy deaf to the next good one.
    copy.ReadState(good);
    EXPECT_EQ(copy.gasInput, 0.9f);
}

// Pins the limit between gliding and jumping: 4.9 units away still glides, exactly 5.0 already
// jumps.
TEST_F(SkylinkNetworkTest, ACopyGlidesTowardsTheOwnerWithinFiveUnitsAndJumpsFromFurther) {
    struct Case {
        float off;
        float after;  // x one step later
    };
    // A step is 0.02 s: it glides 5 × 0.02 = a tenth of the way.
    for (const Case c : {Case{4.9f, 0.49f}, Case{1.0f, 0.1f}, Case{5.0f, 5.0f}, Case{8.0f, 8.0f}}) {
        SCOPED_TRACE(c.off);
        // Each case needs a new car at the origin, as the distance is counted from where the copy
        // stands.
        Motra_SkylinkNetwork& copy = Spawn();
        copy.ReadState(UpdateOf(copy, Vector3(c.off, 0.0f, 0.0f)));
        Step();
        EXPECT_NEAR(X(copy), c.after, 0.005f);
        // The old car is removed and a frame run before the next one appears on the same spot, so
        // the two do not collide.
        world.engine.Destroy(&copy.gameObject());
        Step();
    }
}

// The target is the sent position carried on by the sent velocity for the time since the update.
// If that is 0.02 s, the target is 1.2: a tenth of it is 0.12, and 0.2 of travel in the step gives
// 0.32.
TEST_F(SkylinkNetworkTest, ACopyGlidesTowardsWhereTheOwnerWillBeByNow) {
    Motra_SkylinkNetwork& copy = Spawn();
    List update = UpdateOf(copy, Vector3(1.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f));
    const Quaternion turned = glm::angleAxis(glm::radians(40.0f), Vector3(0, 1, 0));
    update[kPositionAt + 1] = Value(turned);
    copy.ReadState(update);
    Step();
    // Glided a tenth of the way there, beyond 0.1 since the owner has moved on since the
    // update, then carried on at the owner's 10 m/s through the 0.02 s step.
    EXPECT_GT(X(copy), 0.1f + 10.0f * 0.02f + 0.005f);
    // The upper bound leaves room for 0.05 s of looking ahead: 0.1 + 0.2 + 0.05 = 0.35.
    EXPECT_LT(X(copy), 0.1f + 10.0f * 0.02f + 0.1f * 10.0f * 0.05f);
    const float angle = glm::degrees(glm::angle(copy.rigid->rotation()));
    // The turn is eased in like the position: a tenth of 40 degrees in one step.
    EXPECT_NEAR(angle, 4.0f, 0.3f);
}

TEST_F(SkylinkNetworkTest, ACopyMovesWithItsOwnersVelocity) {
    // What a copy runs into it hits as hard as its owner's car: a car standing still on its
    // owner's device is damaged by another player's ramming only so.
    Motra_SkylinkNetwork& copy = Spawn();
    copy.ReadState(UpdateOf(copy, Vector3(0.0f), Vector3(10.0f, 0.0f, 0.0f)));
    // One update serves all five steps, so the copy has to keep the velocity up between updates
    // and not just take it once.
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_NEAR(copy.rigid->velocity().x, 10.0f, 0.5f);
    }
}

// One update is read at the start and kept. The test checks that its health, lap and parts are
// held back at first and applied once the time is over, without a second update.
TEST_F(SkylinkNetworkTest, AfterTenSecondsACopyShowsTheOwnersHealthPlaceLapAndParts) {
    Motra_SkylinkNetwork& copy = Spawn();
    const float ownHitPoints = copy.carControl->hitPoints;
    List update = UpdateOf(copy, Vector3(0.0f));
    update[kFrontBumperAt] = Value(int32_t{4});       // front bumper
    update[kFrontBumperAt + 1] = Value(int32_t{12});  // rear bumper
    update[kFrontBumperAt + 2] = Value(int32_t{1});   // paint
    update[kHitPointsAt] = Value(61.0f);
    update[kHitPointsAt + 1] = Value(int32_t{2});  // race position
    update[kHitPointsAt + 2] = Value(int32_t{4});  // lap
    copy.ReadState(update);
    // 0.4 s is enough for the update to be applied many times over, were it not for the time
    // limit.
    Step(20);
    CarControl& car = *copy.carControl;
    EXPECT_EQ(car.frontBumperIndex, 0);
    EXPECT_EQ(car.hitPoints, ownHitPoints);
    EXPECT_EQ(car.currentLap, 0);
    const std::string ownSkin = SkinOf(copy);

    PastTheFirstTenSeconds();
    // One whole step that begins after the limit, so the values have surely been applied.
    Step();
    EXPECT_EQ(car.frontBumperIndex, 4);
    EXPECT_EQ(car.rearBumperIndex, 12);
    EXPECT_EQ(car.hitPoints, 61.0f);
    EXPECT_EQ(car.racePosition, 2);
    EXPECT_EQ(car.currentLap, 4);
    // The parts are children named by index, bf4 for front bumper 4 and br12 for rear bumper 12.
    // Checking the objects shows that the parts were really put on and not only the numbers
    // copied.
    EXPECT_TRUE(car.frontBumpers->transform().Find("bf4")->gameObject().activeSelf());
    EXPECT_TRUE(car.rearBumpers->transform().Find("br12")->gameObject().activeSelf());
    EXPECT_EQ(SkinOf(copy), car.bodyTextures[1]);
    EXPECT_NE(SkinOf(copy), ownSkin);

    // The parts are set again only when the owner's choice changes, not at every step.
    engine::GameObject& shown = car.frontBumpers->transform().Find("bf4")->gameObject();
    // Hidden by hand as a marker: setting the parts again with index 4 would switch it back on.
    shown.SetActive(false);
    Step(3);
    EXPECT_FALSE(shown.activeSelf());
    // Only this slot changes in the list already sent, and that alone must bring the parts up to
    // date.
    update[kFrontBumperAt] = Value(int32_t{5});
    copy.ReadState(update);
    Step();
    EXPECT_TRUE(car.frontBumpers->transform().Find("bf5")->gameObject().activeSelf());
}

// Keeps apart the two things that damage does: hit points may fall locally, but dying, and telling
// the race about it, waits for the owner's health.
TEST_F(SkylinkNetworkTest, ACopyDiesOnlyWhenItsOwnerSaysSo) {
    Motra_SkylinkNetwork& copy = Spawn();
    CarControl& car = *copy.carControl;
    // The rest of the test rests on this; a car that judges its own health would die from the
    // knocks below.
    ASSERT_TRUE(car.healthFromOwner());
    // A hard knock here and a fall into the sea here: the copy takes the hit points off, but it
    // drives on until the owner's car is dead.
    engine::GameObject* striker = world.Spawn("boxcar", {0.0f, 0.0f, 6.0f});
    engine::Collision hit;
    hit.relativeVelocity = Vector3(0.0f, 0.0f, -40.0f);
    hit.gameObject = striker;
    hit.collider = striker->GetComponent<engine::BoxCollider>();
    hit.rigidbody = striker->GetComponent<engine::Rigidbody>();
    striker->GetComponent<engine::Rigidbody>()->SetVelocity({0.0f, 0.0f, -200.0f});
    Step();
    // The handler is called directly with a prepared collision, and twenty times, so that the hit
    // points end below zero without depending on real contacts.
    for (int i = 0; i < 20; ++i) car.OnCollisionEnter(hit);
    EXPECT_LT(car.hitPoints, 0.0f);
    engine::GameObject* sea = world.engine.CreateObject("Sea");
    sea->SetTag("deathTrigger");
    car.OnTriggerEnter(*sea->AddComponent<engine::BoxCollider>());
    EXPECT_TRUE(car.isAlife);
    // The race must not hear of a death that happened only here.
    EXPECT_TRUE(track.race->deaths.empty());

    // The owner's dead car, before the 10 s: not yet taken.
    List dead = UpdateOf(copy, Vector3(0.0f));
    // Written explicitly, since UpdateOf would otherwise send whatever health the knocks have left
    // the copy with.
    dead[kHitPointsAt] = Value(-1.0f);
    copy.ReadState(dead);
    Step();
    EXPECT_TRUE(car.isAlife);

    PastTheFirstTenSeconds();
    copy.ReadState(dead);
    Step();
    EXPECT_FALSE(car.isAlife);
    ASSERT_EQ(track.race->deaths.size(), 1u);
    EXPECT_EQ(track.race->deaths[0], &copy.gameObject());
    // The held health stays below zero and is looked at in every further step, yet the death is
    // reported just once.
    Step(5);
    EXPECT_EQ(track.race->deaths.size(), 1u);  // told once
}

// The local loss comes after ReadState and before the step, so it is the stored 77 that puts the
// 12 right; no new update is needed.
TEST_F(SkylinkNetworkTest, TheOwnersWordRepairsWhatACopyLostHere) {
    Motra_SkylinkNetwork& copy = Spawn();
    PastTheFirstTenSeconds();
    List update = UpdateOf(copy, Vector3(0.0f));
    update[kHitPointsAt] = Value(77.0f);
    copy.ReadState(update);
    copy.carControl->hitPoints = 12.0f;  // a local knock
    Step();
    EXPECT_EQ(copy.carControl->hitPoints, 77.0f);
}
// Drives a copy for 6 s along an owner's path with one sideways jump in it, and checks that
// neither the speed nor the jump tears a part off or leaves it behind. About 7 s pass in all, so
// the owner's parts are not applied yet and cannot renew the car's own.
TEST_F(SkylinkNetworkTest, ACopyAtSpeedKeepsThePartsBoltedOnToIt) {
    world.store.SetInt(PrefKeys::Car(1, PrefKeys::car::frontBumperIndex), 3);
    world.store.SetInt(PrefKeys::Car(1, PrefKeys::car::rearBumperIndex), 14);
    GameObject* ground = world.engine.CreateObject("ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    // One unit high and centred at -0.5, so its top lies at 0. It reaches 1500 units forward, and
    // the drive takes only 240.
    ground->AddComponent<engine::BoxCollider>()->SetSize({3000.0f, 1.0f, 3000.0f});
    Motra_SkylinkNetwork& copy = Spawn();
    copy.carControl->SetBumpers();
    // A second to settle on the ground before the joints are counted and the drive begins.
    Step(50);
    // Counts only joints that are still active, so one that has let go lowers the number even
    // though its component remains.
    const auto heldOn = [&] {
        int held = 0;
        for (auto* joint : copy.gameObject().GetComponentsInChildren<engine::FixedJoint>()) {
            held += joint->active() ? 1 : 0;
        }
        return held;
    };
    ASSERT_EQ(heldOn(), 6);  // hood, trunk, doors and both bumpers

    // The owner goes at 144 km/h, sending 20 updates a second, and once is seen 8 m aside.
    Vector3 owner = copy.rigid->position();
    const Vector3 velocity(0.0f, 0.0f, 40.0f);
    for (int i = 0; i < 300; ++i) {
        owner += velocity * kStep;
        // Step 150 is also a step on which an update is sent, so the copy sees the jump at once.
        // At 8 units it is beyond the snap distance and the car is moved in one go. The offset
        // stays for the rest of the drive.
        if (i == 150) owner.x += 8.0f;
        // An update comes every third step, 0.06 s apart, in which the owner covers 2.4 units. The
        // copy has to bridge that by itself.
        if (i % 3 == 0) copy.ReadState(UpdateOf(copy, owner, velocity));
        Step();
    }
    EXPECT_EQ(heldOn(), 6);
    EXPECT_LT(glm::length(copy.rigid->position() - copy.correctPlayerPos),
              Motra_SkylinkNetwork::kSnapDistance);
    // An active joint alone does not show that its part came along, so each part's body must also
    // be within 3 units of the car.
    for (auto* joint : copy.gameObject().GetComponentsInChildren<engine::FixedJoint>()) {
        const Vector3 part = joint->GetComponent<engine::Rigidbody>()->position();
        EXPECT_LT(glm::length(part - copy.rigid->position()), 3.0f) << joint->gameObject().name();
    }
}

/*
 * Tests how a CarControl counts gates, laps and its race score, and what it writes to the player's
 * labels. BuildTrack makes the gates and hands them to the race, then SpawnCar makes a car and
 * runs one frame, in which the car copies the gate list, so the track must be built first. Most
 * tests then feed gate hits straight to OnTriggerEnter through Cross and CrossLaps, while one lets
 * the physics do it. Label texts are read after a further frame, since the frame writes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/vehicle/CarControl.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;

namespace {

// A lap race with gates across the road at z = 20, 40, 60, ... (gate 0 is the start and finish
// line), the player's two labels, and the cars made in it.
class CarLapsTest : public ::testing::Test {
  protected:
    void BuildTrack(int gates, bool derby = false) {
        track.Build(world, derby);
        for (int i = 0; i < gates; ++i) {
            GameObject* gate = world.engine.CreateObject("checkpoint" + std::to_string(i));
            gate->SetTag("checkpoint");
            gate->transform().SetPosition({0.0f, 1.0f, 20.0f * static_cast<float>(i + 1)});
            auto* volume = gate->AddComponent<BoxCollider>();
            volume->SetSize({10.0f, 4.0f, 1.0f});
            volume->SetIsTrigger(true);
            gateColliders.push_back(volume);
            track.race->checkpoints.emplace_back(&gate->transform());
        }
        lapText = world.engine.CreateObject("LapText")->AddComponent<Text>();
        posText = world.engine.CreateObject("PosText")->AddComponent<Text>();
        // Placeholder texts that no test expects, so a label the car never wrote cannot pass for a
        // written one.
        lapText->text = "LAP ?";
        posText->text = "POS ?";
    }

    // A car on its first frame: the player's when human.
    CarControl& SpawnCar(bool human, const Vector3& at = Vector3(0.0f)) {
        CarControl& car = *world.Spawn("boxcar", at)->GetComponent<CarControl>();
        // Must be set before the frame below, because the first frame binds the labels for a human
        // car only.
        car.human = human;
        track.race->sceneCars.emplace_back(&car.gameObject());
        world.engine.Frame(0.02f);
        return car;
    }

    // Calls the trigger handler directly, so the car stays where it is and its distances to the
    // gates do not change. Gate numbers must be below the count given to BuildTrack.
    void Cross(CarControl& car, std::initializer_list<int> gates) {
        for (int gate : gates) car.OnTriggerEnter(*gateColliders[static_cast<size_t>(gate)]);
    }
    // A lap here runs from gate 0 to the last gate. After six laps the car has crossed the line
    // six times and is waiting for gate 0 again, so the next Cross with gate 0 is the seventh
    // crossing.
    void CrossLaps(CarControl& car, int laps) {
        for (int lap = 0; lap < laps; ++lap) {
            for (size_t gate = 0; gate < gateColliders.size(); ++gate) {
                car.OnTriggerEnter(*gateColliders[gate]);
            }
        }
    }

    float DistanceToGate(const CarControl& car, int gate) const {
        return glm::length(gateColliders[static_cast<size_t>(gate)]->transform().position() -
                           car.transform().position());
    }

    cartest::CarWorld world;
    cartest::TestTrack track;
    // Index i is gate i of the race's checkpoint list too, because BuildTrack adds to both in the
    // same pass.
    std::vector<BoxCollider*> gateColliders;
    Text* lapText = nullptr;
    Text* posText = nullptr;
};

}  // namespace

TEST_F(CarLapsTest, TheFirstFrameCopiesTheCheckpointsAndBindsThePlayersLabels) {
    BuildTrack(3);
    CarControl& player = SpawnCar(true);
    CarControl& bot = SpawnCar(false, {5.0f, 0.0f, 0.0f});
    for (CarControl* car : {&player, &bot}) {
        ASSERT_EQ(car->checkpoints.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(car->checkpoints[i].get(), &gateColliders[i]->transform());
        }
        EXPECT_EQ(car->nextCheckPoint.get(), &gateColliders[0]->transform());
    }
    EXPECT_EQ(player.lapText.get(), lapText);
    EXPECT_EQ(player.posText.get(), posText);
    EXPECT_FALSE(bot.lapText);
}

TEST_F(CarLapsTest, TheLapLabelCountsFromTheFirstCrossingOfTheLine) {
    BuildTrack(3);
    CarControl& car = SpawnCar(true);
    world.engine.Frame(0.02f);
    EXPECT_EQ(lapText->text, "LAP 0/6");
    Cross(car, {0});
    world.engine.Frame(0.02f);
    EXPECT_EQ(lapText->text, "LAP 1/6");
}

TEST_F(CarLapsTest, CheckpointsCountOnlyInOrder) {
    BuildTrack(3);
    CarControl& car = SpawnCar(false);
    Cross(car, {0, 1, 2, 0});
    // Gate 0 starts lap 1, gates 1 and 2 bring the index round to 0, and the second hit on gate 0
    // starts lap 2 with gate 1 next.
    EXPECT_EQ(car.currentLap, 2);
    EXPECT_EQ(car.nextCheckpointIndex, 1);

    // Out of order, and volumes that are no checkpoints, change nothing.
    Cross(car, {2, 0});
    GameObject* other = world.engine.CreateObject("speedBump");
    other->transform().SetPosition({0.0f, 0.0f, -50.0f});
    car.OnTriggerEnter(*other->AddComponent<BoxCollider>());
    EXPECT_EQ(car.currentLap, 2);
    EXPECT_EQ(car.nextCheckpointIndex, 1);
    // The start object of the race does not move with it.
    EXPECT_EQ(car.nextCheckPoint.get(), &gateColliders[0]->transform());
}

TEST_F(CarLapsTest, DrivingThroughTheGatesCountsThem) {
    BuildTrack(3);
    CarControl& car = SpawnCar(false);
    car.GetComponent<Rigidbody>()->SetVelocity({0.0f, 0.0f, 25.0f});
    // At 25 units a second, 2.6 seconds cover at most 65 units, enough to clear the last gate at z
    // = 60.
    cartest::Run(world, 2.6f);
    ASSERT_GT(car.transform().position().z, 62.0f);
    EXPECT_EQ(car.currentLap, 1);
    EXPECT_EQ(car.nextCheckpointIndex, 0);
}

TEST_F(CarLapsTest, TheSeventhCrossingEndsThePlayersRace) {
    BuildTrack(3);
    CarControl& car = SpawnCar(true);
    car.racePosition = 3;
    CrossLaps(car, 6);
    EXPECT_EQ(car.currentLap, 6);
    EXPECT_TRUE(track.race->finishes.empty());
    EXPECT_TRUE(car.carController()->canControl);

    Cross(car, {0});
    // The race records the position the car held when it crossed, here the 3 set above.
    EXPECT_EQ(track.race->finishes, std::vector<int>{3});
    // The player's counter stays at 6, which keeps the label at 6/6, whereas a computer car's goes
    // on to 7.
    EXPECT_EQ(car.currentLap, 6);
    EXPECT_FALSE(car.carController()->canControl);
    world.engine.Frame(0.02f);
    EXPECT_EQ(lapText->text, "LAP 6/6");
}

TEST_F(CarLapsTest, AComputerCarThatFinishesStopsWithoutEndingTheRace) {
    BuildTrack(3);
    CarControl& car = SpawnCar(false);
    CrossLaps(car, 6);
    Cross(car, {0});
    EXPECT_EQ(car.currentLap, 7);
    EXPECT_FALSE(car.carController()->canControl);
    EXPECT_TRUE(track.race->finishes.empty());
    // It keeps its score: a lap ahead of every car still racing.
    world.engine.Frame(0.02f);
    EXPECT_GT(car.resultPosition, 7000000.0f);
}

TEST_F(CarLapsTest, TheScoreJumpsAsTheCarCrossesTheLine) {
    BuildTrack(5);
    CarControl& car = SpawnCar(false, {1.0f, 0.0f, 12.0f});
    Cross(car, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4});  // lap 2, heading for the line
    ASSERT_EQ(car.currentLap, 2);
    ASSERT_EQ(car.nextCheckpointIndex, 0);
    car.CalculatePosition();
    // Lap 2 gives 2,000,000, and heading for gate 0 counts as all five gates at 10,000 each. The
    // rest is 1000 less the distance to the next gate, so a nearer car scores higher.
    EXPECT_NEAR(car.resultPosition, 2050000.0f + 1000.0f - DistanceToGate(car, 0), 0.5f);

    Cross(car, {0});
    car.CalculatePosition();
    // Lap 3 with gate 1 next gives 3,010,000. Neighbouring floats are 0.25 apart at this size,
    // hence the tolerance of 0.5.
    EXPECT_NEAR(car.resultPosition, 3010000.0f + 1000.0f - DistanceToGate(car, 1), 0.5f);

    // Each physics step does the same.
    car.resultPosition = 0.0f;
    // The score was zeroed first, so the value checked next can only come from this frame.
    world.engine.Frame(0.02f);
    EXPECT_NEAR(car.resultPosition, 3010000.0f + 1000.0f - DistanceToGate(car, 1), 0.5f);
}

TEST_F(CarLapsTest, ASingleCheckpointNeverCountsALap) {
    BuildTrack(1);
    CarControl& car = SpawnCar(false);
    Cross(car, {0, 0, 0});
    // Three hits on the only gate leave both counters at zero, while on a track of three gates the
    // first hit already starts lap 1.
    EXPECT_EQ(car.currentLap, 0);
    EXPECT_EQ(car.nextCheckpointIndex, 0);
}

TEST_F(CarLapsTest, OnADerbyTrackTheLabelsAreEmptyAndNothingIsCounted) {
    BuildTrack(3, true);
    CarControl& car = SpawnCar(true);
    EXPECT_TRUE(car.checkpoints.empty());
    EXPECT_EQ(lapText->text, "");
    EXPECT_EQ(posText->text, "");
    Cross(car, {0, 1, 2, 0});
    cartest::Run(world, 0.1f);
    EXPECT_EQ(car.currentLap, 0);
    EXPECT_FLOAT_EQ(car.resultPosition, 0.0f);
    EXPECT_EQ(lapText->text, "");
}

TEST_F(CarLapsTest, ThePositionLabelShowsTheRankAmongTheRaceCars) {
    BuildTrack(3);
    CarControl& player = SpawnCar(true);
    for (int i = 1; i < 4; ++i) SpawnCar(false, {5.0f * static_cast<float>(i), 0.0f, 0.0f});
    ASSERT_EQ(track.race->RaceCarCount(), 4);
    // The rank is set by hand and the label shows it as it stands; the 4 after the slash is the
    // number of race cars.
    player.racePosition = 2;
    world.engine.Frame(0.02f);
    EXPECT_EQ(posText->text, "POS 2/4");
}

TEST_F(CarLapsTest, ACarOutsideARaceIgnoresCheckpoints) {
    world.Enter(SceneNames::garage);
    // BuildTrack is not called here, so the test enters the scene and registers the car template
    // itself.
    world.engine.templates().Register("boxcar", cartest::BuildBoxCar);
    GameObject* gate = world.engine.CreateObject("checkpoint0");
    gate->SetTag("checkpoint");
    auto* volume = gate->AddComponent<BoxCollider>();
    CarControl& car = *world.Spawn("boxcar")->GetComponent<CarControl>();
    car.human = true;
    world.engine.Frame(0.02f);
    car.OnTriggerEnter(*volume);
    world.engine.Frame(0.02f);
    EXPECT_EQ(car.currentLap, 0);
    EXPECT_FLOAT_EQ(car.resultPosition, 0.0f);
    EXPECT_FALSE(car.lapText);
}

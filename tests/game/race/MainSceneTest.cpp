#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

// A track scene with the two race controllers and six spawn points in a row, on the game's
// real car templates; no world, so the cars are only looked at, not driven.
struct MainSceneTest : ::testing::Test {
    cartest::CarWorld world;
    GameConstants catalogue = cartest::TestCatalogue();
    mainSceneScript* scene = nullptr;
    raceControllerScript* race = nullptr;

    void SetUp() override {
        catalogue.vehicles.resize(6);
        catalogue.divisions.resize(4);
        world.Enter(cartest::kRaceScene);
        world.store.SetInt(PrefKeys::trackIndex, 0);
        world.store.SetInt(PrefKeys::isCarrier, 0);
        world.store.SetInt(PrefKeys::playerMoney, 1000);
    }
    void Start(bool derby, std::function<void(mainSceneScript&)> adjust = nullptr) {
        catalogue.tracks[0].isDerby = derby;
        race = world.engine.CreateObject("RaceController")->AddComponent<raceControllerScript>();
        race->constants = &catalogue;
        race->placeBonus = {6000, 4000, 2500, 1500, 800};
        race->respawnCarModels = world.shapes.count();  // as the track scene sets it
        scene = world.engine.CreateObject("mainSceneScript")->AddComponent<mainSceneScript>();
        scene->constants = &catalogue;
        for (int i = 0; i < 6; ++i) {
            GameObject* point = world.engine.CreateObject("Respawn" + std::to_string(i));
            point->transform().SetPosition({static_cast<float>(i) * 10.0f, 0.0f, 0.0f});
            scene->respawns.emplace_back(&point->transform());
        }
        if (adjust) adjust(*scene);
        world.engine.Frame(kStep);
    }
    GameObject* Car(int k) { return scene->sceneCars[static_cast<size_t>(k)].get(); }
    int ModelOf(int k) { return Car(k)->name()[3] - '0'; }
};

}  // namespace

TEST_F(MainSceneTest, ASingleRaceHoldsFourComputerCarsOfTheFirstModelOnTheGrid) {
    Start(false);
    ASSERT_EQ(scene->sceneCars.size(), 5u);
    ASSERT_EQ(race->sceneCars.size(), 5u);
    EXPECT_TRUE(Car(0)->GetComponent<CarControl>()->human);
    const AiDriver standard;
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Car(k)->transform().position().x, k * 10.0f) << k;
        EXPECT_FALSE(Car(k)->GetComponent<VehicleController>()->canControl) << k;
        if (k == 0) continue;
        EXPECT_EQ(ModelOf(k), 1) << k;
        const auto* driver = Car(k)->GetComponent<AiDriver>();
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->mode, AiDriver::Mode::FollowWaypoints);
        EXPECT_EQ(driver->passRadius, 10);
        // Gentler in the bends than a computer driver is by default: a good player gets past.
        EXPECT_LT(driver->cornerGrip, standard.cornerGrip);
        EXPECT_GT(driver->cornerGrip, standard.cornerGrip - 0.1f);
        EXPECT_FALSE(Car(k)->GetComponent<CarControl>()->isDerby);
        EXPECT_FALSE(Car(k)->GetComponent<CarControl>()->human);
    }
}

TEST_F(MainSceneTest, CareerDivisionsDrawTheirOwnModels) {
    struct Case {
        int division;
        std::set<int> models;
    };
    for (const Case& c : {Case{1, {3, 4}}, Case{3, {1}}}) {
        world.store.SetInt(PrefKeys::isCarrier, 1);
        world.store.SetInt(PrefKeys::currentCarrierDivision, c.division);
        Start(false, [](mainSceneScript& s) { s.botsCount = 5; });
        for (int k = 1; k <= 5; ++k) {
            EXPECT_TRUE(c.models.count(ModelOf(k)))
                << "division " << c.division << ": car " << ModelOf(k);
            EXPECT_EQ(Car(k)->GetComponent<AiDriver>()->cornerGrip, AiDriver{}.cornerGrip)
                << "career drivers keep their skill";
        }
        world.Enter(cartest::kRaceScene);
    }
}

TEST_F(MainSceneTest, OnADerbyEveryComputerCarChasesAnotherCar) {
    Start(true);
    for (int k = 1; k < 5; ++k) {
        const auto* driver = Car(k)->GetComponent<AiDriver>();
        EXPECT_EQ(driver->mode, AiDriver::Mode::ChaseTarget);
        ASSERT_NE(driver->target.get(), nullptr);
        EXPECT_NE(&driver->target->gameObject(), Car(k)) << "car " << k << " chases itself";
    }
}

TEST_F(MainSceneTest, GoReleasesEveryCarAtFiveSeconds) {
    // On the ground with a road ahead: released, the computer cars drive off (with nowhere to
    // go, or falling level through empty space, a driver holds still on its handbrake).
    Start(false, [&](mainSceneScript& s) {
        GameObject* ground = world.engine.CreateObject("ground");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<engine::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
        const Vector3 loop[] = {{25, 0, 150}, {25, 0, 300}, {-150, 0, 300}, {-150, 0, 0}};
        for (const Vector3& at : loop) {
            GameObject* point = world.engine.CreateObject("Waypoint");
            point->transform().SetPosition(at);
            s.waypoints.emplace_back(&point->transform());
        }
    });
    for (int i = 0; i < 4.8f / kStep; ++i) world.engine.Frame(kStep);
    EXPECT_FALSE(Car(0)->GetComponent<VehicleController>()->canControl);
    for (int i = 0; i < 0.6f / kStep; ++i) world.engine.Frame(kStep);
    for (int k = 0; k < 5; ++k) {
        const auto* vehicle = Car(k)->GetComponent<VehicleController>();
        EXPECT_TRUE(vehicle->canControl) << k;
        if (k > 0) {
            EXPECT_EQ(vehicle->handbrakeInput, 0.0f) << k;
        }
    }
}

namespace {

// Leaving through the doubled exit, with an advertisement that reports as told.
struct DoubledExitTest : MainSceneTest {
    std::function<void(bool)> pendingVideo;
    void Leave() {
        scene->advertising.showRewardedVideo = [this](std::function<void(bool)> done) {
            pendingVideo = std::move(done);
        };
        scene->OnPauseExitClick(true);
    }
};

}  // namespace

TEST_F(DoubledExitTest, AVideoNotWatchedStillPaysThePlaceBonus) {
    Start(false);
    race->playerPlace = 3;
    Leave();
    EXPECT_EQ(world.store.GetInt(PrefKeys::playerMoney), 3500);
    EXPECT_EQ(world.store.GetInt(PrefKeys::menuIndex), 2);
    ASSERT_TRUE(pendingVideo);
    pendingVideo(false);
    EXPECT_EQ(world.store.GetInt(PrefKeys::playerMoney), 3500);
}

TEST_F(DoubledExitTest, AWatchedVideoAddsTheRaceRewardToTheMoneyStoredWhenItEnds) {
    Start(false);
    race->RaceOver(2);  // pays 2000: 3000 stored
    Leave();
    // Nobody died: the player's place counted by deaths is the last, whose bonus is 800.
    EXPECT_EQ(world.store.GetInt(PrefKeys::playerMoney), 3800);
    // The video ends after the garage has loaded, where the player has spent meanwhile.
    world.Enter(SceneNames::garage);
    world.store.SetInt(PrefKeys::playerMoney, 500);
    ASSERT_TRUE(pendingVideo);
    pendingVideo(true);
    EXPECT_EQ(world.store.GetInt(PrefKeys::playerMoney), 500 + 2000);
}

TEST_F(MainSceneTest, OnABattleRoyalTrackTheDeadComeBackAfterThreeSeconds) {
    world.store.SetInt(PrefKeys::trackIndex, 1);
    Start(true);
    GameObject* deadBot = race->sceneCars[2].get();
    GameObject* deadPlayer = race->sceneCars[0].get();
    race->OnCarDeath(*deadBot);
    race->OnCarDeath(*deadPlayer);
    for (int i = 0; i < 2.9f / kStep; ++i) world.engine.Frame(kStep);
    EXPECT_EQ(race->sceneCars[2].get(), deadBot);
    for (int i = 0; i < 0.2f / kStep; ++i) world.engine.Frame(kStep);

    GameObject* bot = race->sceneCars[2].get();
    ASSERT_NE(bot, nullptr);
    EXPECT_NE(bot, deadBot);
    const int model = bot->name()[3] - '0';
    EXPECT_GE(model, 1);
    EXPECT_LE(model, 6);
    const float x = bot->transform().position().x;
    EXPECT_TRUE(x >= 10.0f && x <= 50.0f) << "spawned at x " << x;
    EXPECT_NE(bot->GetComponent<AiDriver>()->target.get(), &bot->transform());

    GameObject* player = race->sceneCars[0].get();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player, deadPlayer);
    EXPECT_EQ(scene->currentVehicle.get(), player);
    EXPECT_TRUE(player->GetComponent<CarControl>()->human);
    // Nobody's place changes, and the race goes on.
    EXPECT_EQ(race->playerPlace, 5);
    EXPECT_TRUE(race->isRace);
}

TEST_F(MainSceneTest, TheRespawnedPlayersCarIsThePlayersAndTheWreckIsNot) {
    Input& input = world.engine.AddSystem<Input>();
    world.store.SetInt(PrefKeys::trackIndex, 1);
    Start(true);
    for (int i = 0; i < 5.5f / kStep; ++i) world.engine.Frame(kStep);  // past "GO!!!"
    Ref<GameObject> wreck = race->sceneCars[0];
    race->OnCarDeath(*wreck);
    for (int i = 0; i < 3.1f / kStep; ++i) world.engine.Frame(kStep);
    GameObject* player = race->sceneCars[0].get();
    ASSERT_FALSE(race->sceneCars[0].SameObject(wreck));
    auto* car = player->GetComponent<VehicleController>();
    ASSERT_NE(car, nullptr);
    world.engine.Frame(kStep);
    EXPECT_TRUE(car->isPlayerCar);
    EXPECT_TRUE(car->canControl);
    EXPECT_EQ(car->handbrakeInput, 0.0f);
    EXPECT_FALSE(car->externalController);  // the player's controls drive it
    // The wreck is still there when the new car comes (here nothing takes it away): it is
    // nobody's car now.
    ASSERT_TRUE(wreck);
    EXPECT_FALSE(wreck->GetComponent<VehicleController>()->isPlayerCar);
    EXPECT_EQ(VehicleController::FindPlayerCar(world.engine), car);

    // The autopilot takes the new car and gives it back, as it did the first.
    input.driving().autopilot = true;
    world.engine.Frame(kStep);
    EXPECT_TRUE(car->externalController);
    input.driving().autopilot = false;
    world.engine.Frame(kStep);
    EXPECT_FALSE(car->externalController);
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

// A race scene with the race controller, its result labels and cars that are plain objects
// with a CarControl (no physics), so every rule can be driven directly.
struct RaceControllerTest : ::testing::Test {
    cartest::CarWorld world;
    GameConstants catalogue = cartest::TestCatalogue();
    raceControllerScript* race = nullptr;

    void SetUp() override {
        // Track 0 a lap race, 1 a battle royal; one career division of two races.
        division d;
        ::race r0;
        r0.reward = {5000, 3000, 2000, 1000};
        ::race r1;
        r1.reward = {8000, 5000};
        d.races = {r0, r1};
        catalogue.divisions = {d};
        world.Enter(cartest::kRaceScene);
        for (const char* name : {"RewardText", "PlaceText", "PlayerPlaceInfo"}) {
            CreateText(world.engine, nullptr, name, {}, "", 20);
        }
        world.store.SetInt(PrefKeys::trackIndex, 0);
        world.store.SetInt(PrefKeys::isCarrier, 0);
        world.store.SetInt(PrefKeys::playerMoney, 1000);
        world.store.SetInt(PrefKeys::playerGold, 0);
    }
    void StartRace() {
        race = world.engine.CreateObject("RaceController")->AddComponent<raceControllerScript>();
        race->constants = &catalogue;
        race->placeBonus = {6000, 3001, 2000, 1000, 500};
        world.engine.Frame(kStep);
    }
    GameObject* Car(const std::string& name, float score, bool human = false) {
        GameObject* car = world.engine.CreateObject(name);
        auto* control = car->AddComponent<CarControl>();
        control->carName = "car9";
        control->resultPosition = score;
        control->human = human;
        if (race) race->sceneCars.emplace_back(car);
        return car;
    }
    std::string Label(const char* name) {
        return world.engine.Find(name)->GetComponent<Text>()->text;
    }
    int Stored(const std::string& key) { return world.store.GetInt(key); }
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (auto& car : race->sceneCars) names.push_back(car->name());
        return names;
    }
};

}  // namespace

TEST_F(RaceControllerTest, RankingSortsByProgressAndWritesPlaces) {
    StartRace();
    Car("A", 2.0f);
    Car("B", 1.0f);
    Car("C", 2.0f);
    Car("D", 3.0f);
    race->RankCars();
    EXPECT_EQ(Order(), (std::vector<std::string>{"D", "C", "A", "B"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(race->sceneCars[static_cast<size_t>(i)]->GetComponent<CarControl>()->racePosition,
                  i + 1);
    }
}

TEST_F(RaceControllerTest, DeathsCountThePlayersPlaceAndTheLastDeathWins) {
    StartRace();
    GameObject* player = Car("player", 0.0f, true);
    std::vector<GameObject*> bots;
    for (int i = 1; i <= 4; ++i) bots.push_back(Car("bot" + std::to_string(i), 0.0f));
    race->OnCarDeath(*bots[0]);
    race->OnCarDeath(*bots[1]);
    EXPECT_EQ(race->playerPlace, 3);
    EXPECT_TRUE(race->isRace);
    EXPECT_EQ(race->RaceCarCount(), 3);
    race->OnCarDeath(*bots[2]);
    race->OnCarDeath(*bots[3]);
    EXPECT_FALSE(race->isRace);
    EXPECT_EQ(Label("PlaceText"), "1");
    // Place 1 of a single race: half the bonus, and a gold for the win.
    EXPECT_EQ(Label("RewardText"), "3000");
    EXPECT_EQ(Stored(PrefKeys::playerMoney), 4000);
    EXPECT_EQ(Stored(PrefKeys::playerGold), kGoldForFirstPlace);

    // Over is over: a later death or finish changes nothing.
    race->OnCarDeath(*player);
    race->RaceOver(5);
    EXPECT_EQ(Label("PlaceText"), "1");
    EXPECT_EQ(Stored(PrefKeys::playerMoney), 4000);
}

TEST_F(RaceControllerTest, ThePlayerDyingFirstFinishesLast) {
    StartRace();
    GameObject* player = Car("player", 0.0f, true);
    for (int i = 1; i <= 4; ++i) Car("bot" + std::to_string(i), 0.0f);
    race->OnCarDeath(*player);
    EXPECT_FALSE(race->isRace);
    EXPECT_EQ(Label("PlaceText"), "5");
    EXPECT_EQ(Label("RewardText"), "250");
    EXPECT_EQ(Stored(PrefKeys::playerGold), 0);
}

TEST_F(RaceControllerTest, ASingleRacePaysHalfTheBonusRoundedDownAndNothingPastTheList) {
    StartRace();
    race->RaceOver(2);
    EXPECT_EQ(race->raceReward, 1500);
    EXPECT_EQ(Stored(PrefKeys::playerMoney), 2500);

    EXPECT_EQ(RewardForPlace({10, 20}, 3), 0);
    EXPECT_EQ(RewardForPlace({10, 20}, 0), 0);
    EXPECT_EQ(RewardForPlace({10, 20}, 2), 20);
}

TEST_F(RaceControllerTest, ACareerRaceRecordsOnlyABetterPlace) {
    world.store.SetInt(PrefKeys::isCarrier, 1);
    world.store.SetInt(PrefKeys::currentCarrierDivision, 0);
    world.store.SetInt(PrefKeys::currentCarrierRace, 0);
    world.store.SetInt(PrefKeys::DivisionStatus(0), 1);
    world.store.SetInt(PrefKeys::DivisionRaceLastPlace(0, 0), 2);
    catalogue.divisions[0].races[0].lastPlace = 2;
    StartRace();
    EXPECT_EQ(race->lastPlace, 2);
    race->RaceOver(4);
    EXPECT_EQ(race->raceReward, 1000);
    EXPECT_EQ(Stored(PrefKeys::DivisionRaceLastPlace(0, 0)), 2);
    EXPECT_EQ(Stored(PrefKeys::DivisionStatus(0)), 1);
    EXPECT_EQ(Stored(PrefKeys::menuIndex), 2);
    EXPECT_EQ(Stored(PrefKeys::playerMoney), 2000);
}

TEST_F(RaceControllerTest, AFirstCareerWinIsRecordedAndAPlacePastTheRewardsPaysNothing) {
    world.store.SetInt(PrefKeys::isCarrier, 1);
    StartRace();
    race->RaceOver(1);
    EXPECT_EQ(race->raceReward, 5000);
    EXPECT_EQ(Stored(PrefKeys::DivisionRaceLastPlace(0, 0)), 1);
    EXPECT_EQ(Stored(PrefKeys::DivisionStatus(0)), 1);
    EXPECT_EQ(Stored(PrefKeys::playerGold), kGoldForFirstPlace);

    // The second race has rewards for two places only.
    world.store.SetInt(PrefKeys::currentCarrierRace, 1);
    world.engine.Destroy(&race->gameObject());
    StartRace();
    race->RaceOver(5);
    EXPECT_EQ(race->raceReward, 0);
}

TEST_F(RaceControllerTest, TheLastRaceInTheTopThreeCompletesTheDivisionAndPaysItsGoldOnce) {
    world.store.SetInt(PrefKeys::isCarrier, 1);
    world.store.SetInt(PrefKeys::currentCarrierRace, 1);
    world.store.SetInt(PrefKeys::DivisionRaceLastPlace(0, 1), 2);
    catalogue.divisions[0].races[1].lastPlace = 2;
    StartRace();
    // Third is not better than second, yet it completes the division.
    race->RaceOver(3);
    EXPECT_EQ(Stored(PrefKeys::DivisionStatus(0)), 2);
    EXPECT_EQ(Stored(PrefKeys::DivisionRaceLastPlace(0, 1)), 2);
    EXPECT_EQ(Stored(PrefKeys::playerGold), kGoldForDivision);

    // Completing it again pays no more division gold; the win still pays its own.
    world.engine.Destroy(&race->gameObject());
    StartRace();
    race->RaceOver(1);
    EXPECT_EQ(Stored(PrefKeys::DivisionStatus(0)), 2);
    EXPECT_EQ(Stored(PrefKeys::playerGold), kGoldForDivision + kGoldForFirstPlace);
}

TEST_F(RaceControllerTest, NoRankingOnABattleRoyalTrack) {
    world.store.SetInt(PrefKeys::trackIndex, 1);
    StartRace();
    Car("A", 1.0f);
    Car("B", 2.0f);
    world.engine.Frame(kStep);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B"}));
}

TEST(RaceStartTest, TheCountdownRoundsHalvesToEvenAndTheFlightSharesFourSeconds) {
    struct Count {
        double seconds;
        int value;
    };
    for (const Count& c : {Count{0.0, 5}, Count{0.5, 5}, Count{1.5, 3}, Count{2.5, 3},
                           Count{4.6, 0}, Count{5.02, 0}, Count{6.0, -1}}) {
        EXPECT_EQ(CountdownValue(c.seconds), c.value) << c.seconds;
    }
    struct Legs {
        int targets;
        int seconds;
    };
    for (const Legs& l : {Legs{0, 0}, Legs{1, 0}, Legs{2, 4}, Legs{3, 2}, Legs{4, 1}, Legs{5, 1},
                          Legs{6, 0}, Legs{9, 0}}) {
        EXPECT_EQ(FlightLegSeconds(l.targets), l.seconds) << l.targets;
    }
}

/*
 * Drives the race controller by calling its rules directly and reading back what it leaves in the
 * labels, the preference store and the result rows. SetUp fills the catalogue and the store,
 * StartRace attaches the controller and runs one frame, and Car then puts plain cars into its
 * list. What a race reads at its start, such as the track or the career keys, must be stored
 * before StartRace, while cars are added after it. The time and countdown tests at the end need no
 * scene and check plain functions against tables.
 */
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
    // Null until StartRace, which points it at the new controller on a repeated call too. Inside
    // the fixture this name hides the type race, which is why SetUp has to write ::race.
    raceControllerScript* race = nullptr;

    void SetUp() override {
        // Track 0 a lap race, 1 a battle royal; one career division of two races.
        division d;
        ::race r0;
        // A career race pays these amounts in full, where a single race pays half of placeBonus.
        // Four places are paid here and two in the next race.
        r0.reward = {5000, 3000, 2000, 1000};
        ::race r1;
        r1.reward = {8000, 5000};
        d.races = {r0, r1};
        catalogue.divisions = {d};
        world.Enter(cartest::kRaceScene);
        // The controller writes its results into labels it finds in the scene, so they have to
        // exist before a race can end.
        for (const char* name : {"RewardText", "PlaceText", "PlayerPlaceInfo"}) {
            CreateText(world.engine, nullptr, name, {}, "", 20);
        }
        world.store.SetInt(PrefKeys::trackIndex, 0);
        world.store.SetInt(PrefKeys::isCarrier, 0);
        // The base of the money totals expected below: a single race won pays 3000 and leaves
        // 4000.
        world.store.SetInt(PrefKeys::playerMoney, 1000);
        world.store.SetInt(PrefKeys::playerGold, 0);
    }
    // The catalogue and the bonuses are assigned before the frame runs, so the controller has them
    // in its first step. The second bonus is odd on purpose of the rounding check: 3001 halved
    // must give 1500.
    void StartRace() {
        race = world.engine.CreateObject("RaceController")->AddComponent<raceControllerScript>();
        race->constants = &catalogue;
        race->placeBonus = {6000, 3001, 2000, 1000, 500};
        world.engine.Frame(kStep);
    }
    // Joins the car to the controller's list only if StartRace has run; a car made earlier would
    // take no part in the ranking or the count. The score stands in for the progress that RankCars
    // sorts by.
    GameObject* Car(const std::string& name, float score, bool human = false) {
        GameObject* car = world.engine.CreateObject(name);
        auto* control = car->AddComponent<CarControl>();
        control->carName = "car9";
        control->resultPosition = score;
        control->human = human;
        if (race) race->sceneCars.emplace_back(car);
        return car;
    }
    // The lookup is not checked for null, so the name must be one of the labels made in SetUp.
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
    // The highest progress leads: D with 3, then the two cars on 2, then B with 1. In the tie C
    // comes before A although it was added later, so equal cars do not keep the order of the list.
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
    // Two of five cars drop out, which leaves three running and puts the player third for now. The
    // race goes on, because the player is neither dead nor alone yet.
    race->OnCarDeath(*bots[0]);
    race->OnCarDeath(*bots[1]);
    EXPECT_EQ(race->playerPlace, 3);
    EXPECT_TRUE(race->isRace);
    EXPECT_EQ(race->RaceCarCount(), 3);
    race->OnCarDeath(*bots[2]);
    // With the fourth bot gone the player is the only car left, and that ends the race in first
    // place even on a lap track.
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
    // All five cars are still running at this moment, so the player's place is 5. The fifth bonus
    // is 500, half of it is paid, and no gold comes with it.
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

    // Places count from 1. Place 3 of a list of two and place 0 both lie outside it and give 0
    // instead of reading past the list, while place 2 gives the last entry.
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
    // The place to beat is taken from the catalogue's race, not only from the store, so the test
    // sets the same 2 in both.
    catalogue.divisions[0].races[0].lastPlace = 2;
    StartRace();
    EXPECT_EQ(race->lastPlace(), 2);
    // Fourth is worse than the recorded second, so the record stays, but the race still pays its
    // fourth reward in full: 1000 + 1000 = 2000.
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
    // The division and race keys were not stored and read as 0, so the win is recorded for the
    // first race of the first division. The division's status moves to 1, not 2, since another
    // race follows.
    race->RaceOver(1);
    EXPECT_EQ(race->raceReward, 5000);
    EXPECT_EQ(Stored(PrefKeys::DivisionRaceLastPlace(0, 0)), 1);
    EXPECT_EQ(Stored(PrefKeys::DivisionStatus(0)), 1);
    EXPECT_EQ(Stored(PrefKeys::playerGold), kGoldForFirstPlace);

    // The second race has rewards for two places only.
    world.store.SetInt(PrefKeys::currentCarrierRace, 1);
    // The finished controller ignores a further RaceOver and keeps the settings it read at its
    // start, so the next race needs a new one, created after the race index has been stored.
    world.engine.Destroy(&race->gameObject());
    StartRace();
    race->RaceOver(5);
    EXPECT_EQ(race->raceReward, 0);
}

TEST_F(RaceControllerTest, TheLastRaceInTheTopThreeCompletesTheDivisionAndPaysItsGoldOnce) {
    world.store.SetInt(PrefKeys::isCarrier, 1);
    // Index 1 is the last race of this division of two, which is what lets a top-three place
    // complete the division.
    world.store.SetInt(PrefKeys::currentCarrierRace, 1);
    world.store.SetInt(PrefKeys::DivisionRaceLastPlace(0, 1), 2);
    catalogue.divisions[0].races[1].lastPlace = 2;
    StartRace();
    // Third is not better than second, yet it completes the division.
    race->RaceOver(3);
    EXPECT_EQ(Stored(PrefKeys::DivisionStatus(0)), 2);
    EXPECT_EQ(Stored(PrefKeys::DivisionRaceLastPlace(0, 1)), 2);
    // Only the division's gold is paid here; the gold for a win belongs to first place alone.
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
    // B has the higher progress and would move ahead of A if the frame ranked the cars. The list
    // staying as added shows that it does not.
    world.engine.Frame(kStep);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B"}));
}

namespace {

// The result panel's rows as "place name time", the player's marked with a star.
std::vector<std::string> Described(const std::vector<RaceResults::Row>& rows) {
    std::vector<std::string> lines;
    for (const RaceResults::Row& row : rows) {
        lines.push_back(std::to_string(row.place) + " " + row.name + " " + row.time +
                        (row.player ? " *" : ""));
    }
    return lines;
}

}  // namespace

TEST_F(RaceControllerTest, ALapRaceListsTheFinishedByTimeThenTheRacingThenTheWrecked) {
    // Names are looked up by model number: car1 is the first vehicle, car3 the third. There is no
    // ninth vehicle, so car9 appears under its own model name in the rows.
    catalogue.vehicles.resize(3);
    catalogue.vehicles[0].name = "Rattler";
    catalogue.vehicles[1].name = "Bulldog";
    catalogue.vehicles[2].name = "Vandal";
    StartRace();
    GameObject* player = Car("player", 0.0f, true);
    GameObject* b = Car("B", 0.0f);
    GameObject* c = Car("C", 0.0f);
    GameObject* d = Car("D", 0.0f);
    GameObject* e = Car("E", 0.0f);
    const char* models[] = {"car1", "car2", "car3", "car2", "car9"};
    GameObject* cars[] = {player, b, c, d, e};
    for (int i = 0; i < 5; ++i) cars[i]->GetComponent<CarControl>()->carName = models[i];
    // Sets the lap counter by hand. Going from 1 to 2 completes the first lap, so 7 means that six
    // laps are done, which counts as the finish here.
    auto lap = [](GameObject* car, int n) { car->GetComponent<CarControl>()->currentLap = n; };
    race->Go();
    // Adding 0.5 rounds to the nearest whole number of frames. Without it a quotient that falls
    // just under 75 for 1.5 s would be cut to 74 and the times below would drift.
    auto runFor = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) world.engine.Frame(kStep);
    };

    runFor(1.0);
    for (GameObject* car : cars) lap(car, 1);
    runFor(2.0);
    lap(player, 2);  // the player's first lap: 2 s
    runFor(1.5);
    lap(player, 3);  // the second: 1.5 s
    runFor(3.0);
    lap(c, 7);  // C completes its laps after 7.5 s
    runFor(0.5);
    lap(b, 7);  // B after 8 s
    race->OnCarDeath(*d);
    runFor(0.5);
    // The laps began when the counter became 1, a second after Go, so the last one runs from 4.5 s
    // to 8.5 s. Of 2, 1.5 and 4 s the best lap is 1.5 s, while the race time counts from Go.
    race->RaceOver(3);  // the player's finish after 8.5 s: its last lap took 4 s
    EXPECT_NEAR(race->PlayerRaceSeconds(), 8.5, 1e-6);
    const RaceResults::Car* mine = race->Results().Find(player);
    ASSERT_TRUE(mine);
    EXPECT_NEAR(mine->bestLap, 1.5, 1e-6);
    EXPECT_EQ(
        Described(race->ResultRows()),
        (std::vector<std::string>{"1 Vandal 0:07.50", "2 Bulldog 0:08.00", "3 Rattler 0:08.50 *",
                                  "4 car9 RACING", "5 Bulldog WRECKED"}));

    // Behind the result panel the race goes on: E's finish fills its time in; the player's
    // clock stays where it stopped.
    const int version = race->Results().version();
    // E's finish comes at 8.5 + 1.0 = 9.5 s. The short run after it gives the controller frames in
    // which to notice the new lap, and the row must still show 9.50 and not the later time.
    runFor(1.0);
    lap(e, 7);
    runFor(0.1);
    EXPECT_GT(race->Results().version(), version);
    EXPECT_EQ(Described(race->ResultRows())[3], "4 car9 0:09.50");
    EXPECT_NEAR(race->PlayerRaceSeconds(), 8.5, 1e-6);
}

TEST_F(RaceControllerTest, ADerbyPlacesTheCarsInTheOrderTheyDropOut) {
    track derby;  // a derby arena, not a battle royal
    // Appended behind tracks 0 and 1, so it is chosen with index 2. A track left at its defaults
    // counts as a derby.
    catalogue.tracks.push_back(derby);
    world.store.SetInt(PrefKeys::trackIndex, 2);
    StartRace();
    GameObject* player = Car("player", 0.0f, true);
    GameObject* b = Car("B", 0.0f);
    GameObject* c = Car("C", 0.0f);
    GameObject* d = Car("D", 0.0f);
    GameObject* e = Car("E", 0.0f);
    race->Go();
    world.engine.Frame(kStep);
    // The first car out takes the last place: C gets 5, E gets 4, and the player, with B and D
    // still running, gets 3.
    race->OnCarDeath(*c);
    race->OnCarDeath(*e);
    race->OnCarDeath(*player);  // third of five
    EXPECT_EQ(Label("PlaceText"), "3");
    EXPECT_EQ(Described(race->ResultRows()),
              (std::vector<std::string>{"1 car9 RACING", "2 car9 RACING", "3 car9 WRECKED *",
                                        "4 car9 WRECKED", "5 car9 WRECKED"}));

    // The last car standing wins, after the player's race is over: D, 1 s in.
    for (int i = 0; i < 49; ++i) world.engine.Frame(kStep);
    // One frame ran before the deaths and 49 after them, 50 × 0.02 = 1 s, so the clock kept
    // running past the player's end. B's wreck takes place 2 and leaves D as the winner at that
    // time.
    race->OnCarDeath(*b);
    const RaceResults::Car* winner = race->Results().Find(d);
    ASSERT_TRUE(winner);
    EXPECT_EQ(winner->outcome, RaceResults::Outcome::Finished);
    EXPECT_EQ(Described(race->ResultRows()),
              (std::vector<std::string>{"1 car9 0:01.00", "2 car9 WRECKED", "3 car9 WRECKED *",
                                        "4 car9 WRECKED", "5 car9 WRECKED"}));
}

TEST(RaceTimeTest, TimesReadAsMinutesSecondsAndHundredths) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded: 59.999 stays 0:59.99 and does not become a full minute.
    // Negative times read as zero, and minutes run on past ten without a wider format.
    for (const Case& c :
         {Case{0.0, "0:00.00"}, Case{83.456, "1:23.45"}, Case{59.999, "0:59.99"},
          Case{600.0, "10:00.00"}, Case{-3.0, "0:00.00"}, Case{0.02 * 50, "0:01.00"}}) {
        EXPECT_EQ(FormatRaceTime(c.seconds), c.text) << c.seconds;
    }
    char tenths[16];
    // This form writes into the caller's buffer with the given number of decimals and returns the
    // length, from which the string is built. One decimal also truncates: 83.46 gives 1:23.4,
    // where rounding would give 1:23.5.
    const size_t length = FormatRaceTime(83.46, 1, tenths, sizeof tenths);
    EXPECT_EQ(std::string(tenths, length), "1:23.4");
}

TEST(RaceStartTest, TheCountdownRoundsHalvesToEvenAndTheFlightSharesFourSeconds) {
    struct Count {
        double seconds;
        int value;
    };
    // The value is 5 minus the seconds rounded half to even: 0.5 rounds to 0 and gives 5, while
    // 1.5 and 2.5 both round to 2 and give 3. Rounding halves up would give 4 at 0.5 s and 2 at
    // 2.5 s.
    for (const Count& c : {Count{0.0, 5}, Count{0.5, 5}, Count{1.5, 3}, Count{2.5, 3},
                           Count{4.6, 0}, Count{5.02, 0}, Count{6.0, -1}}) {
        EXPECT_EQ(CountdownValue(c.seconds), c.value) << c.seconds;
    }
    struct Legs {
        int targets;
        int seconds;
    };
    // Four seconds are split over the legs between targets in whole numbers: 3 targets make 2 legs
    // of 2 s, 4 make 3 legs of 1 s, and 6 make 5 legs of 0 s. Fewer than two targets have no leg,
    // so the result is 0 and nothing is divided.
    for (const Legs& l : {Legs{0, 0}, Legs{1, 0}, Legs{2, 4}, Legs{3, 2}, Legs{4, 1}, Legs{5, 1},
                          Legs{6, 0}, Legs{9, 0}}) {
        EXPECT_EQ(FlightLegSeconds(l.targets), l.seconds) << l.targets;
    }
}

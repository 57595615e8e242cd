/*
 * Checks how stored preferences and the catalogue become the settings of one race, and what rules
 * follow from them. The parameterised test writes a few keys into a fresh store, reads the
 * settings and compares them with the expected mode, indices and career place. A table then maps
 * pairs of track kind and player kind to the rules a race goes by. The last test runs the scene
 * and the controller together and shows that both hold the same settings object, which later
 * writes to the store do not change.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/race/RaceSettings.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "tests/game/vehicle/CarTestSupport.h"
#include "tests/support/TempDir.h"

using Track = RaceMode::Track;
using Players = RaceMode::Players;

namespace {

// Tracks 0 a lap race, 1 a derby arena, 2 a battle royal; one division of two races, the
// second with a place recorded.
GameConstants Catalogue() {
    GameConstants catalogue;
    // Makes car indices 0 to 5 valid, so a stored 6 is the first one past the end.
    catalogue.vehicles.resize(6);
    track lapRace;
    lapRace.isDerby = false;
    // Left at its defaults, which make it a derby arena; the lap race has to clear the flag.
    track arena;
    track pit;
    pit.isDerby = false;
    pit.isBattleRoyal = true;
    catalogue.tracks = {lapRace, arena, pit};
    division d;
    d.races.resize(2);
    // The recorded place is set in the catalogue alone. The career case expects 3 without storing
    // any place, so the reading must take it from here.
    d.races[1].lastPlace = 3;
    catalogue.divisions = {d};
    return catalogue;
}

// One row of the reading test: what is stored beforehand, then what the settings must say. Keys
// not listed stay unset, so a row also covers their defaults. The expected division is no field,
// since the test expects 0 in all rows.
struct SettingsCase {
    const char* name;
    std::vector<std::pair<const char*, int>> stored;
    Track track;
    Players players;
    int carIndex, trackIndex, careerRace, lastPlace;
};

class RaceSettingsRead : public ::testing::TestWithParam<SettingsCase> {};

}  // namespace

TEST_P(RaceSettingsRead, ReadsTheModeAndTheCareerRaceFromTheStore) {
    engine::Log::SetStderrEnabled(false);
    testsupport::TempDir dir{"rustwing-race-settings"};
    // The store is declared after the directory that holds its file, so it is destroyed first. A
    // new directory and store per case keep one case's keys out of the next.
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    for (const auto& [key, value] : GetParam().stored) store.SetInt(key, value);
    const GameConstants catalogue = Catalogue();
    const RaceSettings settings = RaceSettings::Read(SavedProgress(store), &catalogue);
    engine::Log::SetStderrEnabled(true);

    EXPECT_EQ(settings.mode.track, GetParam().track);
    EXPECT_EQ(settings.mode.players, GetParam().players);
    EXPECT_EQ(settings.carIndex, GetParam().carIndex);
    EXPECT_EQ(settings.trackIndex, GetParam().trackIndex);
    EXPECT_EQ(settings.careerDivision, 0);
    EXPECT_EQ(settings.careerRace, GetParam().careerRace);
    EXPECT_EQ(settings.lastPlace, GetParam().lastPlace);
}

// Index 9 lies past three tracks and index 6 past six vehicles, so both read as 0. With isCarrier
// at 2 the mode is still the career, but the stored race 1 is dropped and with it the place 3. The
// multiplayer flag outweighs the career flag in the same way. The names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    RaceSettings, RaceSettingsRead,
    ::testing::Values(
        SettingsCase{"NothingStoredIsASingleLapRaceInTheFirstCar",
                     {},
                     Track::LapRace,
                     Players::Single,
                     0,
                     0,
                     0,
                     0},
        SettingsCase{"ADerbyArena",
                     {{"trackIndex", 1}, {"carIndex", 4}},
                     Track::Derby,
                     Players::Single,
                     4,
                     1,
                     0,
                     0},
        SettingsCase{"ABattleRoyalIsOneWhateverItsDerbyFlag",
                     {{"trackIndex", 2}},
                     Track::BattleRoyal,
                     Players::Single,
                     0,
                     2,
                     0,
                     0},
        SettingsCase{"AnIndexPastTheCatalogueReadsAsTheFirst",
                     {{"trackIndex", 9}, {"carIndex", 6}},
                     Track::LapRace,
                     Players::Single,
                     0,
                     0,
                     0,
                     0},
        SettingsCase{"TheCareerRaceAndItsRecordedPlace",
                     {{"isCarrier", 1}, {"currentCarrierRace", 1}},
                     Track::LapRace,
                     Players::Career,
                     0,
                     0,
                     1,
                     3},
        // A race type the menu never writes still races as the career, of division 0 race 0.
        SettingsCase{"AnotherRaceTypeIsTheCareerWithoutItsRace",
                     {{"isCarrier", 2}, {"currentCarrierRace", 1}},
                     Track::LapRace,
                     Players::Career,
                     0,
                     0,
                     0,
                     0},
        SettingsCase{
            "OnlineTheCareerIsNotRead",
            {{"isMultiplayer", 1}, {"isCarrier", 1}, {"currentCarrierRace", 1}, {"trackIndex", 2}},
            Track::BattleRoyal,
            Players::Online,
            0,
            2,
            0,
            0}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(RaceMode, EachKindOfRaceDecidesItsRules) {
    struct Rules {
        RaceMode mode;
        bool chases, respawns, respawnsComputerCars, lastStandingWins, computerCars, gentle;
    };
    // Chasing goes with derbies and battle royals, respawning with battle royals, and the last car
    // standing wins only in a derby. Playing online removes the computer cars and therefore their
    // respawning. Gentle drivers appear only in the single races, so the career derby has computer
    // cars without them.
    const Rules table[] = {
        {{Track::LapRace, Players::Single}, false, false, false, false, true, true},
        {{Track::Derby, Players::Career}, true, false, false, true, true, false},
        {{Track::BattleRoyal, Players::Single}, true, true, true, false, true, true},
        {{Track::BattleRoyal, Players::Online}, true, true, false, false, false, false},
        {{Track::Derby, Players::Online}, true, false, false, true, false, false},
    };
    for (const Rules& rules : table) {
        const RaceMode& mode = rules.mode;
        // Labels a failure with track kind times ten plus player kind, so the row can be told
        // apart by one number.
        SCOPED_TRACE(static_cast<int>(mode.track) * 10 + static_cast<int>(mode.players));
        EXPECT_EQ(mode.ChasesCars(), rules.chases);
        EXPECT_EQ(mode.RespawnsCars(), rules.respawns);
        EXPECT_EQ(mode.RespawnsComputerCars(), rules.respawnsComputerCars);
        EXPECT_EQ(mode.LastCarStandingWins(), rules.lastStandingWins);
        EXPECT_EQ(mode.HasComputerCars(), rules.computerCars);
        // Online the game never stops for the pause menu.
        EXPECT_EQ(mode.PauseStopsTime(), !mode.Online());
        EXPECT_EQ(mode.GentleComputerDrivers(), rules.gentle);
    }
    // A missing track is read as a derby, the same as a track left at its defaults.
    EXPECT_EQ(RaceMode::TrackOf(nullptr), Track::Derby);
}

// The scene and the race controller go by one reading: a store changed mid-race (another
// screen's write) changes neither, and both see the same race.
TEST(RaceSettingsShared, TheSceneAndTheControllerReadTheSettingsOnceTogether) {
    cartest::CarWorld world;
    GameConstants catalogue = cartest::TestCatalogue();
    catalogue.vehicles.resize(6);
    world.Enter(cartest::kRaceScene);
    world.store.SetInt(PrefKeys::trackIndex, 0);
    world.store.SetInt(PrefKeys::carIndex, 2);
    auto* race = world.engine.CreateObject("RaceController")->AddComponent<raceControllerScript>();
    // Both components get the catalogue before the first frame, in which the settings are read and
    // the scene finds its controller.
    race->constants = &catalogue;
    auto* scene = world.engine.CreateObject("mainSceneScript")->AddComponent<mainSceneScript>();
    scene->constants = &catalogue;
    world.engine.Frame(0.02f);
    ASSERT_EQ(scene->raceController.get(), race);
    // Compares addresses, not values: two equal copies would fail, since they could drift apart.
    EXPECT_EQ(&scene->Settings(), &race->Settings());

    // These writes would change the race if they were read again: track 1 is a battle royal, which
    // respawns cars, and car index 0 would name another vehicle.
    world.store.SetInt(PrefKeys::trackIndex, 1);
    world.store.SetInt(PrefKeys::carIndex, 0);
    world.store.SetInt(PrefKeys::isCarrier, 1);
    world.engine.Frame(0.02f);
    EXPECT_FALSE(scene->isDerby());
    EXPECT_FALSE(race->Mode().RespawnsCars());
    EXPECT_EQ(scene->carIndex(), 2);
    // Prefab names count from 1, so car index 2 is car3prefab. Searching backwards from position 0
    // tests for a prefix and lets the instance's name carry a suffix.
    EXPECT_EQ(scene->currentVehicle->name().rfind("car3prefab", 0), 0u);
    // The race began as a single race: it pays as one.
    race->placeBonus = {6000};
    // Half of the first bonus, 6000 / 2 = 3000, is the single-race payment. Had the career flag
    // stored above been read, the reward would have come from the catalogue's race instead.
    race->RaceOver(1);
    EXPECT_EQ(race->raceReward, 3000);
}

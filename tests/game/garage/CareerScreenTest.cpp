/*
 * Checks the career rules by themselves and then the screen that shows them. RaceSlots works out
 * which races of a division are open and which place each one shows, and DivisionInPlay picks the
 * division to show. CheckOpenedRaces puts both on the slot buttons and stores the current
 * division, and OnSelectRaceClick stores the chosen race and its track. The screen tests change
 * the divisions directly and call CheckOpenedRaces again to see the effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/carrierDisplayScript.h"
#include "tests/support/TempDir.h"

namespace {

// Builds one race for each last place given. The other fields of the division and its races keep
// their defaults.
division Division(std::vector<int> lastPlaces, int status = 0) {
    division d;
    d.status = status;
    for (int place : lastPlaces) {
        race r;
        r.lastPlace = place;
        d.races.push_back(r);
    }
    return d;
}

// Slot j as "o" open, "x" locked, or the place label's digit.
std::string Slots(const division& d) {
    std::string shown;
    for (const RaceSlot& slot : RaceSlots(d)) {
        // A locked slot shows as "x" whatever its place. One character is used for each slot, so
        // places must stay below 10.
        shown += !slot.open ? 'x' : slot.place > 0 ? static_cast<char>('0' + slot.place) : 'o';
    }
    return shown;
}

}  // namespace

TEST(CareerRulesTest, ARaceOpensOnceTheOneBeforeIsFinishedInTheTopThree) {
    const struct {
        std::vector<int> lastPlaces;
        const char* expected;
    } cases[] = {
        {{0, 0, 0}, "oxx"},   // a fresh division: the first race to beat
        {{2, 0, 0}, "2ox"},   // second place opens the next race
        {{5, 0, 0}, "oxx"},   // fifth opens nothing and shows no label
        {{5, 3, 0}, "oxx"},   // a later race's result counts only once it is open
        {{1, 2, 3}, "123"},   // all done
        {{1, 4, 0}, "1ox"},   // fourth in the second race: it stays the one to beat
        {{-1, 0, 0}, "xox"},  // a place the game never writes keeps that race locked
        {{}, ""},
    };
    for (const auto& c : cases) {
        // An example: {1, 4, 0} opens race 0 and, through its first place, race 1. The fourth
        // place there gives no label and leaves race 2 locked, hence "1ox".
        EXPECT_EQ(Slots(Division(c.lastPlaces)), c.expected);
    }
}

TEST(CareerRulesTest, TheFirstDivisionNotCompleteIsInPlay) {
    const struct {
        std::vector<int> statuses;
        int expected;
    } cases[] = {
        {{0, 0, 0}, 0}, {{1, 0, 0}, 0},  {{2, 0, 0}, 1}, {{2, 1, 0}, 1},
        {{2, 2, 0}, 2}, {{2, 2, 2}, -1}, {{}, -1},
    };
    // Status 2 means complete and 1 does not: {2, 1, 0} stays at index 1. The result is -1 when
    // all divisions are complete and also when there are none.
    for (const auto& c : cases) {
        std::vector<division> divisions;
        for (int status : c.statuses) divisions.push_back(Division({0}, status));
        EXPECT_EQ(DivisionInPlay(divisions), c.expected);
    }
}

TEST(CareerRulesTest, PlaceLabelsArePlainNumbers) {
    EXPECT_EQ(PlaceLabel(2), "2 Place");
    EXPECT_EQ(PlaceLabel(1), "1 Place");
}

namespace {

struct CareerScreenTest : ::testing::Test {
    testsupport::TempDir dir{"rustwing-career"};
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    engine::Engine engine;
    GameConstants constants;
    carrierDisplayScript* screen = nullptr;

    void SetUp() override {
        engine.Provide<engine::PreferenceStore>(&store);
        for (const char* image : {"trackA", "trackB", "trackC"}) {
            track t;
            t.image = image;
            constants.tracks.push_back(t);
        }
        // Four races and then three, so slot 3 has a race in the first division and none in the
        // second.
        constants.divisions = {Division({0, 0, 0, 0}), Division({0, 0, 0})};
        constants.divisions[0].name = "Four Races";
        constants.divisions[1].name = "Three Races";
        // Gives this race a track of its own, so that its picture and stored track differ from
        // those of the first track.
        constants.divisions[1].races[2].trackIndex = 2;

        engine::GameObject* panel = engine.CreateObject("carrierMenu");
        screen = panel->AddComponent<carrierDisplayScript>();
        screen->constants = &constants;
        // Starts with a text of its own, as the labels below do with "old", so a test can tell a
        // screen that was written from one left alone.
        screen->divisionText =
            engine::CreateText(engine, &panel->transform(), "divisionText", {}, "ALL DONE", 40)
                ->GetComponent<engine::Text>();
        // The screen pairs slots and races by position, so they are added in race order. Each slot
        // has a "PlaceText" and a "Lock" child, which are looked up by name.
        for (int j = 0; j < 4; ++j) {
            engine::GameObject* slot = engine::CreateButton(engine, &panel->transform(),
                                                            "slot" + std::to_string(j), {}, "");
            engine::CreateText(engine, &slot->transform(), "PlaceText", {}, "old", 40);
            engine::CreateImage(engine, &slot->transform(), "Lock", {}, "lock", {});
            screen->races.push_back(slot);
        }
    }
    engine::GameObject& Slot(int j) { return *screen->races[static_cast<size_t>(j)]; }
    bool Open(int j) { return Slot(j).GetComponent<engine::Button>()->interactable; }
    std::string Label(int j) {
        return Slot(j)
            .transform()
            .Find("PlaceText")
            ->gameObject()
            .GetComponent<engine::Text>()
            ->text;
    }
};

}  // namespace

TEST_F(CareerScreenTest, ShowsTheDivisionInPlayWithItsPicturesLabelsAndLocks) {
    // Second place in race 0 opens race 1, while race 2 stays locked because race 1 has no result
    // yet.
    constants.divisions[0].races[0].lastPlace = 2;
    screen->CheckOpenedRaces();
    EXPECT_EQ(screen->divisionText->text, "Four Races");
    EXPECT_EQ(store.GetInt("currentCarrierDivision"), 0);
    EXPECT_TRUE(Open(0));
    EXPECT_EQ(Label(0), "2 Place");
    EXPECT_TRUE(Open(1));
    // The label is emptied, not left at "old": an open race without a result shows no place.
    EXPECT_EQ(Label(1), "");
    EXPECT_FALSE(Open(2));
    EXPECT_TRUE(Slot(2).transform().Find("Lock")->gameObject().activeSelf());
    EXPECT_FALSE(Slot(1).transform().Find("Lock")->gameObject().activeSelf());
    // Race 3 is locked, yet its slot still gets the picture of its track.
    EXPECT_EQ(Slot(3).GetComponent<engine::Image>()->sprite, "trackA");
}

TEST_F(CareerScreenTest, SlotsPastAShorterDivisionAreHiddenAndCannotLaunch) {
    screen->CheckOpenedRaces();
    // The slot is visible first, so the hidden state further down comes from the change of
    // division.
    EXPECT_TRUE(Slot(3).activeSelf());
    // The first division done: the next one has a race fewer.
    constants.divisions[0].status = 2;
    screen->CheckOpenedRaces();
    EXPECT_EQ(screen->divisionText->text, "Three Races");
    EXPECT_EQ(store.GetInt("currentCarrierDivision"), 1);
    EXPECT_FALSE(Slot(3).activeSelf());
    EXPECT_EQ(Slot(2).GetComponent<engine::Image>()->sprite, "trackC");

    // The second division has no race 3, so the click must leave the store untouched.
    screen->OnSelectRaceClick(3);
    EXPECT_FALSE(store.HasKey("currentCarrierRace"));
    // This goes straight to the handler, past the button whose interactable flag carries the lock,
    // so race 2 is taken although race 1 has no result.
    screen->OnSelectRaceClick(2);
    EXPECT_EQ(store.GetInt("currentCarrierRace"), 2);
    EXPECT_EQ(store.GetInt("trackIndex"), 2);
}

TEST_F(CareerScreenTest, AFinishedCareerLeavesTheScreenAsItIs) {
    // With each division complete there is none in play: no label, title or stored value may be
    // written.
    for (division& d : constants.divisions) d.status = 2;
    screen->CheckOpenedRaces();
    EXPECT_EQ(screen->divisionText->text, "ALL DONE");
    EXPECT_EQ(Label(0), "old");
    EXPECT_FALSE(store.HasKey("currentCarrierDivision"));
}

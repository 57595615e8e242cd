/*
 * Feeds catalogue texts and files to GameConstants and checks that a usable one becomes typed
 * records, while an unusable one ends in a CatalogueError whose message names the place at fault.
 * The text tests start from ValidCatalogue, alter it through ValidWith or ValidWithText and hand
 * the result to FromJsonText. The file tests go through LoadFromFile, with CatalogueFile giving
 * each test a directory of its own. The shipped catalogue is held to exact names, prices and
 * career rules, so a change to that asset may need a matching change here. No test relies on what
 * another test did.
 */
#include "game/foundation/GameConstants.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Stands in for a file name when a catalogue comes from memory. The refusal test looks for it in
// every message, so it must not be empty.
constexpr const char* kOrigin = "test-catalogue.json";

std::filesystem::path ShippedCataloguePath() {
    // RUSTWING_ASSET_DIR has to be defined when this is compiled, as something a path can be built
    // from.
    return std::filesystem::path(RUSTWING_ASSET_DIR) / "catalogue.json";
}

// The smallest catalogue the game accepts: one car, a lap track, a derby and a battle royal,
// one division of two races.
json ValidCatalogue() {
    // Bowl and Pit leave out isDerby on purpose: both rely on the default of true, which Pit needs
    // because a battle royal that is not a derby is refused. Spelling the field out here would
    // take that default out of the tests.
    return json::parse(R"({
        "vehicles": [{"name": "Alpha"}],
        "tracks": [
            {"name": "Ring", "isDerby": false},
            {"name": "Bowl"},
            {"name": "Pit", "isBattleRoyal": true}
        ],
        "divisions": [
            {"name": "Cup", "races": [
                {"trackIndex": 0, "reward": [300, 200, 100]},
                {"trackIndex": 1, "reward": [500]}
            ]}
        ],
        "smoke": "smoke",
        "fire": "fire",
        "Explosion": ["boom"],
        "money": "money",
        "gold": "gold"
    })");
}

// Gives the change a fresh copy each time, so cases cannot affect one another. The result passes
// through dump(), which throws on invalid UTF-8, and a json object holds each key once; texts with
// broken bytes or repeated keys therefore need ValidWithText.
std::string ValidWith(const std::function<void(json&)>& change) {
    json catalogue = ValidCatalogue();
    change(catalogue);
    return catalogue.dump();
}

// Edits the serialised text instead of the json value. The search text must match dump()'s compact
// form, with no space after a colon, and only its first occurrence is replaced. If it is not
// found, the test fails here and the unchanged, valid text is returned.
std::string ValidWithText(const std::string& from, const std::string& to) {
    std::string text = ValidCatalogue().dump();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

json Cars(int count) {
    json cars = json::array();
    // The inner braces form a key and value pair and the outer ones an object holding it, so
    // Cars(2) gives [{"name":"car 1"},{"name":"car 2"}]. A count of 0 gives an empty list.
    for (int n = 1; n <= count; ++n) cars.push_back({{"name", "car " + std::to_string(n)}});
    return cars;
}

TEST(GameConstantsRecords, TrackModeTextFollowsBothFlags) {
    struct Case {
        bool isDerby;
        bool isBattleRoyal;
        const char* shown;
    };
    // All four flag combinations are listed. The last two show that isBattleRoyal decides the text
    // whatever isDerby says.
    const Case cases[] = {
        {false, false, "RACE"},
        {true, false, "DERBY"},
        {true, true, "BATTLE ROYAL"},
        {false, true, "BATTLE ROYAL"},
    };
    for (const Case& c : cases) {
        track t;
        t.isDerby = c.isDerby;
        t.isBattleRoyal = c.isBattleRoyal;
        EXPECT_EQ(TrackModeText(t), c.shown)
            << "isDerby " << c.isDerby << ", isBattleRoyal " << c.isBattleRoyal;
    }
}

// A record read without a field has the game's value for it: a car not owned and free until the
// catalogue prices it, a track open and a derby unless it says otherwise, a race open and never
// finished, a division not started.
TEST(GameConstantsJson, AbsentFieldsTakeTheRecordDefaults) {
    const GameConstants catalogue = GameConstants::FromJsonText(ValidCatalogue().dump(), kOrigin);
    // ASSERT rather than EXPECT, because the next line indexes the list and the test must stop if
    // it is empty.
    ASSERT_EQ(catalogue.vehicles.size(), 1u);
    const vehicle& car = catalogue.vehicles[0];
    EXPECT_EQ(car.name, "Alpha");
    EXPECT_FALSE(car.isOpen);
    EXPECT_EQ(car.price, 0);
    EXPECT_TRUE(car.template_.empty());
    EXPECT_TRUE(car.image.empty());

    ASSERT_EQ(catalogue.tracks.size(), 3u);
    // Ring says false outright, which shows that the default of true seen on Bowl and Pit does not
    // override a given value.
    EXPECT_FALSE(catalogue.tracks[0].isDerby);
    const track& bowl = catalogue.tracks[1];  // only its name given
    EXPECT_EQ(bowl.name, "Bowl");
    EXPECT_TRUE(bowl.isDerby);
    EXPECT_TRUE(bowl.isOpen);
    EXPECT_FALSE(bowl.isBattleRoyal);
    // Bowl is at position 1 in the list, yet its trackIndex is 0: the default is a fixed value and
    // is not taken from the position.
    EXPECT_EQ(bowl.trackIndex, 0);
    EXPECT_TRUE(bowl.template_.empty());
    EXPECT_TRUE(bowl.image.empty());
    EXPECT_TRUE(catalogue.tracks[2].isDerby);

    ASSERT_EQ(catalogue.divisions.size(), 1u);
    const division& cup = catalogue.divisions[0];
    EXPECT_EQ(cup.status, 0);
    EXPECT_EQ(cup.price, 0);
    EXPECT_TRUE(cup.allowedTracks.empty());
    EXPECT_TRUE(cup.allowedCars.empty());
    EXPECT_TRUE(cup.template_.empty());
    EXPECT_TRUE(cup.image.empty());
    ASSERT_EQ(cup.races.size(), 2u);
    EXPECT_TRUE(cup.races[1].isOpen);
    EXPECT_EQ(cup.races[1].lastPlace, 0);
    EXPECT_TRUE(cup.races[1].image.empty());
    EXPECT_EQ(cup.races[0].reward, (std::vector<int>{300, 200, 100}));
    EXPECT_EQ(catalogue.Explosion, std::vector<std::string>{"boom"});
}

TEST(GameConstantsJson, FieldsThatArePresentAreRead) {
    // Nearly every value here differs from the record's default, so a field that was skipped in
    // reading would show up. The exceptions are isDerby and isBattleRoyal on the track, which
    // repeat their defaults.
    const std::string text = ValidWith([](json& c) {
        // A braced list made up only of pairs that start with a text becomes a json object. The
        // template has to be car1prefab, since the first car is refused with any other car's
        // template.
        c["vehicles"][0] = {{"template", "car1prefab"},
                            {"name", "Alpha"},
                            {"image", "a"},
                            {"price", 7},
                            {"isOpen", true}};
        // The track's own trackIndex of 9 is accepted although there are only three tracks. The
        // range check in the refusal cases concerns the trackIndex of a race.
        c["tracks"][1] = {{"template", "bowl"}, {"name", "Bowl"},  {"trackIndex", 9},
                          {"image", "b"},       {"isDerby", true}, {"isBattleRoyal", false},
                          {"isOpen", false}};
        // Braced plain numbers become a json list, and so does the single braced value on the next
        // line, which reads back as a list of one.
        c["divisions"][0]["allowedTracks"] = {0, 1};
        c["divisions"][0]["allowedCars"] = {1};
        c["divisions"][0]["status"] = 1;
        c["divisions"][0]["price"] = 10;
        c["divisions"][0]["races"][0]["lastPlace"] = 2;
        c["divisions"][0]["races"][0]["isOpen"] = false;
        c["divisions"][0]["races"][0]["image"] = "r";
    });
    const GameConstants catalogue = GameConstants::FromJsonText(text, kOrigin);
    EXPECT_EQ(catalogue.vehicles[0].template_, "car1prefab");
    EXPECT_EQ(catalogue.vehicles[0].image, "a");
    EXPECT_EQ(catalogue.vehicles[0].price, 7);
    EXPECT_TRUE(catalogue.vehicles[0].isOpen);
    EXPECT_EQ(catalogue.tracks[1].template_, "bowl");
    EXPECT_EQ(catalogue.tracks[1].trackIndex, 9);
    EXPECT_EQ(catalogue.tracks[1].image, "b");
    EXPECT_FALSE(catalogue.tracks[1].isOpen);
    const division& cup = catalogue.divisions[0];
    EXPECT_EQ(cup.allowedTracks, (std::vector<int>{0, 1}));
    EXPECT_EQ(cup.allowedCars, std::vector<int>{1});
    EXPECT_EQ(cup.status, 1);
    EXPECT_EQ(cup.price, 10);
    EXPECT_EQ(cup.races[0].lastPlace, 2);
    EXPECT_FALSE(cup.races[0].isOpen);
    EXPECT_EQ(cup.races[0].image, "r");
}

TEST(GameConstantsJson, TenCarsAreTheMostThatSavedProgressCovers) {
    // The upper edge of the allowed range; the case "eleven cars" in MalformedCatalogues covers
    // the first count beyond it.
    const std::string ten = ValidWith([](json& c) { c["vehicles"] = Cars(10); });
    EXPECT_EQ(GameConstants::FromJsonText(ten, kOrigin).vehicles.size(), 10u);
}

// One catalogue text that must be refused, with a label that tells a failing case apart from the
// others.
struct MalformedCase {
    std::string label;
    std::string text;
    std::vector<std::string> mentions;  // what the message must name besides the file
};

// Most entries break the valid catalogue in a single way, so the refusal can be put down to that
// one fault. Neighbouring cases probe both sides of a rule: with three tracks a race may name 0 to
// 2, so 3 and -1 fail on range, while 2 is in range and fails only because Pit is a battle royal.
// Paths in the expected texts count from zero, as in races[1] for the second race.
std::vector<MalformedCase> MalformedCatalogues() {
    return {
        {"syntax error", "{\n  \"vehicles\": [\n    {\"name\": tru}\n  ]\n}", {"JSON", "line 3"}},
        {"trailing comma", "{\"smoke\": \"smoke\",}", {"JSON", "line 1"}},
        {"empty text", "", {"JSON"}},
        {"text after the catalogue", ValidCatalogue().dump() + " {}", {"JSON"}},
        {"broken UTF-8", ValidWithText("Alpha", "Al\xff"), {"JSON"}},
        {"top level is not an object", "[1, 2]", {"top level", "object"}},
        {"flag of the wrong type",
         ValidWith([](json& c) { c["tracks"][1]["isDerby"] = "yes"; }),
         {"tracks[1].isDerby", "true or false"}},
        {"flag given as a number",
         ValidWith([](json& c) { c["vehicles"][0]["isOpen"] = 1; }),
         {"vehicles[0].isOpen", "true or false"}},
        {"text given as a number",
         ValidWith([](json& c) { c["tracks"][0]["name"] = 7; }),
         {"tracks[0].name", "text"}},
        {"reward entry of the wrong type",
         ValidWith([](json& c) { c["divisions"][0]["races"][1]["reward"][0] = "500"; }),
         {"divisions[0].races[1].reward[0]", "whole number"}},
        {"fractional price",
         ValidWith([](json& c) { c["vehicles"][0]["price"] = 5000.5; }),
         {"vehicles[0].price", "whole number"}},
        {"price beyond 32 bits",
         ValidWith([](json& c) { c["vehicles"][0]["price"] = 3000000000u; }),
         {"vehicles[0].price", "32-bit"}},
        {"track index below 32 bits",
         ValidWith([](json& c) {
             // The smallest 32-bit value is -2147483648, so this one cannot fit. The cast makes it
             // a signed 64-bit number, which json stores without loss; the limit is then met by
             // the catalogue reader and not by this test.
             c["divisions"][0]["races"][0]["trackIndex"] = static_cast<int64_t>(-3000000000);
         }),
         {"divisions[0].races[0].trackIndex", "32-bit"}},
        {"list given as an object",
         ValidWith([](json& c) { c["vehicles"] = json::object(); }),
         {"vehicles", "list"}},
        {"record given as a text",
         ValidWith([](json& c) { c["tracks"][0] = "Ring"; }),
         {"tracks[0]", "object"}},
        {"misspelt field",
         ValidWith([](json& c) { c["tracks"][2]["isDerbi"] = true; }),
         {"tracks[2]", "\"isDerbi\""}},
        {"misspelt top-level field",
         ValidWith([](json& c) { c["Explosions"] = json::array({"boom"}); }),
         {"top level", "\"Explosions\""}},
        {"missing effect", ValidWith([](json& c) { c.erase("smoke"); }), {"missing", "\"smoke\""}},
        {"field given twice",
         ValidWithText("\"name\":\"Bowl\"", "\"name\":\"Bowl\",\"name\":\"B\""),
         {"tracks[1]", "\"name\"", "twice"}},
        {"no cars",
         ValidWith([](json& c) { c["vehicles"] = json::array(); }),
         {"vehicles", "no cars"}},
        {"eleven cars",
         ValidWith([](json& c) { c["vehicles"] = Cars(11); }),
         {"vehicles", "11 cars", "10"}},
        {"negative car price",
         ValidWith([](json& c) { c["vehicles"][0]["price"] = -1; }),
         {"vehicles[0].price", "negative"}},
        {"template of another car",
         ValidWith([](json& c) { c["vehicles"][0]["template"] = "car2prefab"; }),
         {"vehicles[0].template", "car1prefab"}},
        {"no tracks", ValidWith([](json& c) { c["tracks"] = json::array(); }), {"tracks"}},
        {"battle royal that is not a derby",
         ValidWith([](json& c) { c["tracks"][2]["isDerby"] = false; }),
         {"tracks[2]", "isDerby"}},
        {"no divisions", ValidWith([](json& c) { c["divisions"] = json::array(); }), {"divisions"}},
        {"division without races",
         ValidWith([](json& c) { c["divisions"][0]["races"] = json::array(); }),
         {"divisions[0].races"}},
        {"unknown division status",
         ValidWith([](json& c) { c["divisions"][0]["status"] = 3; }),
         {"divisions[0].status", "3"}},
        {"race on a track past the end",
         ValidWith([](json& c) { c["divisions"][0]["races"][1]["trackIndex"] = 3; }),
         {"divisions[0].races[1].trackIndex", "0 to 2"}},
        {"race on a negative track",
         ValidWith([](json& c) { c["divisions"][0]["races"][1]["trackIndex"] = -1; }),
         {"divisions[0].races[1].trackIndex", "-1"}},
        {"race on the battle royal",
         ValidWith([](json& c) { c["divisions"][0]["races"][1]["trackIndex"] = 2; }),
         {"divisions[0].races[1].trackIndex", "battle royal", "Pit"}},
        {"race without rewards",
         ValidWith([](json& c) { c["divisions"][0]["races"][0]["reward"] = json::array(); }),
         {"divisions[0].races[0].reward", "empty"}},
        {"race with a reward absent",
         ValidWith([](json& c) { c["divisions"][0]["races"][0].erase("reward"); }),
         {"divisions[0].races[0].reward", "empty"}},
        {"negative reward",
         ValidWith([](json& c) { c["divisions"][0]["races"][0]["reward"][2] = -100; }),
         {"divisions[0].races[0].reward[2]", "negative"}},
        {"negative best place",
         ValidWith([](json& c) { c["divisions"][0]["races"][0]["lastPlace"] = -1; }),
         {"divisions[0].races[0].lastPlace", "negative"}},
        {"no explosions",
         ValidWith([](json& c) { c["Explosion"] = json::array(); }),
         {"Explosion"}},
        {"unnamed explosion", ValidWith([](json& c) { c["Explosion"][0] = ""; }), {"Explosion[0]"}},
        {"unnamed fire", ValidWith([](json& c) { c["fire"] = ""; }), {"fire"}},
        {"unnamed gold icon", ValidWith([](json& c) { c["gold"] = ""; }), {"gold"}},
    };
}

TEST(GameConstantsJson, MalformedCataloguesAreRefusedWithOneClearSentence) {
    // Failures inside the loop are recorded without leaving it, so one run reports every case that
    // goes wrong.
    for (const MalformedCase& c : MalformedCatalogues()) {
        SCOPED_TRACE(c.label);
        try {
            // The returned catalogue is dropped, because only the exception matters. Reaching the
            // next line means that the text was accepted.
            GameConstants::FromJsonText(c.text, kOrigin);
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(kOrigin), std::string::npos) << message;
            // Each mention is looked for on its own, so the wording and order of the sentence may
            // change as long as these parts stay in it.
            for (const std::string& mention : c.mentions) {
                EXPECT_NE(message.find(mention), std::string::npos)
                    << "no " << mention << " in: " << message;
            }
            // Keeps the message to a single line of plain ASCII: a line break fails the test, and
            // so does a raw byte such as the \xff of the broken UTF-8 case, whether char is signed
            // (-1, below the space) or unsigned (255, above the tilde).
            const auto printable = [](char ch) { return ch >= ' ' && ch <= '~'; };
            EXPECT_TRUE(std::all_of(message.begin(), message.end(), printable)) << message;
            EXPECT_EQ(message.back(), '.') << message;
        } catch (const std::exception& error) {
            // An exception of another type, such as one let through from the JSON library, fails
            // its own case and the loop goes on to the next.
            ADD_FAILURE() << "threw something other than CatalogueError: " << error.what();
        }
    }
}

// Gives each test an empty directory for real files and removes it afterwards. Write puts a
// catalogue there, and ErrorOf turns a refused load into its message.
class CatalogueFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time apart.
        // AMissingFileIsNamed in process 4321 uses rustwing-catalogue-AMissingFileIsNamed-4321.
        dir_ =
            std::filesystem::temp_directory_path() /
            ("rustwing-catalogue-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // GoogleTest calls this after failed assertions too, so a failing test does not leave its
    // directory behind.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& text) const {
        const std::filesystem::path path = dir_ / "catalogue.json";
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the path is returned and loaded. Binary mode writes
        // the bytes unchanged.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A load that succeeds is recorded as a failure and gives an empty text, so the caller's
    // searches fail as well. Exceptions other than CatalogueError are not caught here and end the
    // test.
    std::string ErrorOf(const std::filesystem::path& path) const {
        try {
            GameConstants::LoadFromFile(path);
        } catch (const CatalogueError& error) {
            return error.what();
        }
        ADD_FAILURE() << "loaded " << path;
        return "";
    }

    // Empty until SetUp has run, so it must not be used in a constructor.
    std::filesystem::path dir_;
};

TEST_F(CatalogueFile, AWrittenCatalogueLoads) {
    const GameConstants catalogue = GameConstants::LoadFromFile(Write(ValidCatalogue().dump()));
    EXPECT_EQ(catalogue.tracks.size(), 3u);
}

TEST_F(CatalogueFile, AMissingFileIsNamed) {
    // The directory exists and only the file in it does not, so the error has to come from opening
    // the file.
    const std::filesystem::path path = dir_ / "absent.json";
    const std::string message = ErrorOf(path);
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("cannot be opened"), std::string::npos) << message;
}

TEST_F(CatalogueFile, ADirectoryIsNotTakenForAFile) {
    // On Linux a directory can be opened as a stream and fail only when it is read. The message
    // must therefore say that the path is a directory, not merely report unreadable content.
    const std::string message = ErrorOf(dir_);
    EXPECT_NE(message.find(dir_.string()), std::string::npos) << message;
    EXPECT_NE(message.find("directory"), std::string::npos) << message;
}

TEST_F(CatalogueFile, AnErrorInTheContentNamesTheFile) {
    // A number where a list belongs is still valid JSON, so the fault lies in the content. The
    // message must carry the full path here, just as it carries kOrigin for a text from memory.
    const std::filesystem::path path = Write(ValidWith([](json& c) { c["tracks"] = 4; }));
    const std::string message = ErrorOf(path);
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("tracks"), std::string::npos) << message;
}

TEST_F(CatalogueFile, AnEmptyFileIsAJsonError) {
    // The file exists and opens, so the complaint has to come from parsing its empty content.
    const std::string message = ErrorOf(Write(""));
    EXPECT_NE(message.find("JSON"), std::string::npos) << message;
}

// GoogleTest builds a new fixture for each test, so the shipped file is loaded anew every time. If
// it is refused, the exception leaves the constructor and the test fails before its body runs.
class ShippedCatalogue : public ::testing::Test {
  protected:
    const GameConstants catalogue = GameConstants::LoadFromFile(ShippedCataloguePath());
};

TEST_F(ShippedCatalogue, HasTheSixCarsOfTheShop) {
    struct Car {
        const char* name;
        int price;
    };
    // The order counts as well as the values, because the template and image names follow from the
    // position: Rattler at index 0 must have car1prefab and car1.
    const Car cars[] = {{"Rattler", 5000}, {"Bulldog", 12000},    {"Vandal", 20000},
                        {"Mamba", 30000},  {"Juggernaut", 42000}, {"Tempest", 60000}};
    ASSERT_EQ(catalogue.vehicles.size(), std::size(cars));
    for (std::size_t i = 0; i < std::size(cars); ++i) {
        const vehicle& car = catalogue.vehicles[i];
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(car.name, cars[i].name);
        EXPECT_EQ(car.price, cars[i].price) << car.name;
        EXPECT_EQ(car.template_, "car" + number + "prefab");
        EXPECT_EQ(car.image, "car" + number);
        EXPECT_FALSE(car.isOpen) << car.name << " is owned before the garage has checked";
    }
}

TEST_F(ShippedCatalogue, HasLapRacesADerbyAndABattleRoyal) {
    // The loop over the four expected names further down indexes the list without checking, so a
    // shorter list must stop the test here.
    ASSERT_GE(catalogue.tracks.size(), 4u);
    int lapRaces = 0, derbies = 0, battleRoyals = 0;
    for (std::size_t i = 0; i < catalogue.tracks.size(); ++i) {
        const track& t = catalogue.tracks[i];
        // The career screen shows each track by its picture.
        EXPECT_EQ(catalogue.GetTrackImage(static_cast<int>(i)), "track" + std::to_string(i + 1));
        EXPECT_FALSE(t.name.empty());
        EXPECT_TRUE(t.isOpen) << t.name;
        const std::string mode = TrackModeText(t);
        // A comparison adds 1 when it holds and 0 when it does not, so each track raises at most
        // one of the three counters.
        lapRaces += mode == "RACE";
        derbies += mode == "DERBY";
        battleRoyals += mode == "BATTLE ROYAL";
        EXPECT_TRUE(t.isDerby || !t.isBattleRoyal)
            << t.name << " needs isDerby for its chasing bots";
    }
    EXPECT_GE(lapRaces, 2);
    EXPECT_GE(derbies, 1);
    EXPECT_GE(battleRoyals, 1);

    // Only the first four tracks are pinned to a name and mode. Tracks added after them are held
    // just to the rules of the loop above.
    const char* modes[] = {"RACE", "RACE", "DERBY", "BATTLE ROYAL"};
    const char* names[] = {"Harbor Ring", "Red Canyon", "Scrapyard Bowl", "The Pit"};
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        EXPECT_EQ(catalogue.tracks[i].name, names[i]);
        EXPECT_EQ(TrackModeText(catalogue.tracks[i]), modes[i]) << names[i];
    }
}

TEST_F(ShippedCatalogue, CareerRacesAreRunnableAndPayByPlace) {
    const char* names[] = {"Rookie Cup", "Pro Series", "Champions"};
    ASSERT_EQ(catalogue.divisions.size(), std::size(names));
    // Starts at -1, below any reward the catalogue may hold, so the first division passes the
    // comparison with any legal amount.
    std::vector<int> previousBest(5, -1);  // per place, the most an earlier division pays
    for (std::size_t d = 0; d < catalogue.divisions.size(); ++d) {
        const division& div = catalogue.divisions[d];
        SCOPED_TRACE(div.name);
        EXPECT_EQ(div.name, names[d]);
        EXPECT_GE(div.races.size(), 3u);
        EXPECT_LE(div.races.size(), 5u);
        EXPECT_EQ(div.status, 0);
        // Gathered apart from previousBest, so races are compared with the earlier division and
        // not with each other. If one division pays 500 and 800 for first place, each race of the
        // next must pay more than 800 for it.
        std::vector<int> best(5, -1);
        for (const race& r : div.races) {
            // This check and the next guard the track lookup below them, so they stop the test
            // instead of letting it index out of range.
            ASSERT_GE(r.trackIndex, 0);
            ASSERT_LT(r.trackIndex, static_cast<int>(catalogue.tracks.size()));
            EXPECT_FALSE(catalogue.tracks[r.trackIndex].isBattleRoyal);
            ASSERT_EQ(r.reward.size(), 5u) << "one entry per place of a race with 4 bots";
            EXPECT_EQ(r.lastPlace, 0);
            for (std::size_t place = 0; place < 5; ++place) {
                if (place > 0) {
                    // Strictly less: two places with equal pay fail. First place has no better
                    // place to compare with and is skipped.
                    EXPECT_LT(r.reward[place], r.reward[place - 1]);
                }
                EXPECT_GT(r.reward[place], previousBest[place]) << "place " << place + 1;
                best[place] = std::max(best[place], r.reward[place]);
            }
        }
        // Replaced only once the whole division has been read. It need not keep the larger of the
        // two values, since every reward just checked had to exceed the old one.
        previousBest = best;
    }
}

TEST_F(ShippedCatalogue, NamesTheSharedEffectsAndIcons) {
    EXPECT_EQ(catalogue.smoke, "smoke");
    EXPECT_EQ(catalogue.fire, "fire");
    // The whole list is compared, so a new explosion or a changed order fails here.
    EXPECT_EQ(catalogue.Explosion,
              (std::vector<std::string>{"explosion1", "explosion2", "explosion3"}));
    EXPECT_EQ(catalogue.money, "money");
    EXPECT_EQ(catalogue.gold, "gold");
}

}  // namespace

/*
 * Checks how the cars' driving figures are read from JSON, both from the shipped file and from
 * text made up here. The shipped figures are compared with the shop's fixed ones and with the
 * order of the catalogue's prices. For the refusals, With takes a document of two valid cars,
 * applies one change and returns it as text, so that a rejected text has a single cause. Every
 * refusal is expected as a CatalogueError, whose message must help the person editing the file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/foundation/CarModels.h"
#include "game/foundation/GameConstants.h"
#include "tests/support/TempDir.h"

namespace {

using json = nlohmann::json;

const std::string kAssets = RUSTWING_ASSET_DIR;

// A car the loader accepts. The refusal cases change one field of it at a time, so its own values
// have to stay valid, or those cases could fail for another reason.
json ValidCar() {
    return {{"defaultTorque", 100}, {"defaultMaxSpeed", 130}, {"defaultBrakeTorque", 1500},
            {"steerAngle", 20},     {"defaultHitpoints", 80}, {"coefficientArmor", 1.0},
            {"mass", 1100},         {"drive", "FWD"}};
}

// An empty change gives the plain document with two cars, which other tests use as their small
// valid input.
std::string With(const std::function<void(json&)>& change) {
    json document = {{"cars", json::array({ValidCar(), ValidCar()})}};
    change(document);
    return document.dump();
}

}  // namespace

TEST(CarModelsTest, TheShippedValuesAreTheShopsFiguresAndSpeedRisesWithThePrice) {
    const CarModels models = CarModels::LoadFromFile(kAssets + "/cars.json");
    const GameConstants catalogue = GameConstants::LoadFromFile(kAssets + "/catalogue.json");
    EXPECT_NO_THROW(models.CheckCovers(catalogue));
    // The car shop's fixed figures: engine, brake, steer, hit points.
    const ShopFigures shop[] = {{100, 1500, 20, 80},  {140, 1900, 22, 100}, {170, 2300, 24, 120},
                                {190, 2500, 24, 140}, {200, 2700, 24, 160}, {220, 3000, 26, 180}};
    // Car numbers start at 1 and the table at 0, so car 1 is compared with shop[0].
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(models.ShopFiguresOf(n), shop[n - 1]) << "car " << n;
    }
    for (size_t i = 1; i < catalogue.vehicles.size(); ++i) {
        // The speed check rests on the catalogue being sorted by strictly rising price, so that is
        // asserted first for each pair of neighbours.
        ASSERT_GT(catalogue.vehicles[i].price, catalogue.vehicles[i - 1].price);
        EXPECT_GT(models.cars[i].defaultMaxSpeed, models.cars[i - 1].defaultMaxSpeed)
            << "car " << i + 1;
    }
}

TEST(CarModelsTest, ACarNumberWithoutValuesHasNoneAndShowsZeros) {
    const CarModels models = CarModels::FromJsonText(With([](json&) {}), "cars.json");
    EXPECT_NE(models.Find(2), nullptr);
    // With two cars the valid numbers are 1 and 2. The list tries both sides: 0 and -1 below, 3
    // just past the end and 7 well beyond it.
    for (int n : {0, 3, 7, -1}) {
        EXPECT_EQ(models.Find(n), nullptr) << n;
        EXPECT_EQ(models.ShopFiguresOf(n), ShopFigures{}) << n;
    }
}

TEST(CarModelsTest, ValuesTheGameCannotUseAreRefusedNamingTheFileAndTheField) {
    const struct {
        // The whole JSON text to load, and the pieces that must all appear in the error message,
        // in any order.
        std::string text;
        std::vector<std::string> mentions;
    } cases[] = {
        {"{", {"JSON"}},
        {"[]", {"the top level must be an object"}},
        {With([](json& d) { d["cars"] = json::array(); }), {"cars lists no cars"}},
        {With([](json& d) {
             // Eleven cars, one more than the limit of ten that the message has to state.
             d["cars"] = json::array({ValidCar(), ValidCar(), ValidCar(), ValidCar(), ValidCar(),
                                      ValidCar(), ValidCar(), ValidCar(), ValidCar(), ValidCar(),
                                      ValidCar()});
         }),
         {"11 cars", "at most 10"}},
        {With([](json& d) { d["cars"][1].erase("mass"); }), {"cars[1]", "\"mass\""}},
        {With([](json& d) { d["cars"][0]["torque"] = 5; }), {"cars[0]", "unknown field", "torque"}},
        {With([](json& d) { d["cars"][1]["defaultTorque"] = 0; }), {"cars[1].defaultTorque"}},
        {With([](json& d) { d["cars"][1]["defaultTorque"] = -20; }), {"cars[1].defaultTorque"}},
        {With([](json& d) { d["cars"][0]["defaultMaxSpeed"] = 12.5; }),
         {"cars[0].defaultMaxSpeed", "whole number"}},
        {With([](json& d) { d["cars"][0]["defaultBrakeTorque"] = "1500"; }),
         {"cars[0].defaultBrakeTorque"}},
        {With([](json& d) { d["cars"][0]["steerAngle"] = 90; }), {"cars[0].steerAngle", "60"}},
        {With([](json& d) { d["cars"][0]["coefficientArmor"] = 0; }), {"cars[0].coefficientArmor"}},
        {With([](json& d) { d["cars"][0]["defaultHitpoints"] = nullptr; }),
         {"cars[0].defaultHitpoints"}},
        {With([](json& d) { d["cars"][0]["drive"] = "4WD"; }), {"cars[0].drive", "AWD"}},
        {R"({"cars": [{"defaultTorque": 100, "defaultTorque": 120}]})",
         {"\"defaultTorque\" appears twice in cars[0]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        try {
            // The text is passed in directly, so the path serves only as the name that the message
            // must repeat. Reaching the next line means that nothing was thrown.
            CarModels::FromJsonText(c.text, "assets/cars.json");
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("assets/cars.json"), std::string::npos) << message;
            for (const std::string& part : c.mentions) {
                EXPECT_NE(message.find(part), std::string::npos) << message;
            }
            EXPECT_EQ(message.back(), '.') << message;
        }
    }
}

TEST(CarModelsTest, AMissingFileAndTooFewCarsForTheCatalogueAreRefused) {
    testsupport::TempDir dir;
    EXPECT_THROW(CarModels::LoadFromFile(dir.path() / "cars.json"), CatalogueError);
    // A directory in place of the file must be refused with the same error as a missing file.
    EXPECT_THROW(CarModels::LoadFromFile(dir.path()), CatalogueError);
    const CarModels two = CarModels::FromJsonText(With([](json&) {}), "cars.json");
    const GameConstants catalogue = GameConstants::LoadFromFile(kAssets + "/catalogue.json");
    try {
        two.CheckCovers(catalogue);
        ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& error) {
        // The message has to say how many cars the catalogue sells, so this number changes with
        // the shipped catalogue.
        EXPECT_NE(std::string(error.what()).find("sells 6"), std::string::npos) << error.what();
    }
}

/*
 * Loads the shipped car shapes and holds them against the catalogue, then feeds the loader broken
 * variants and reads the error messages. The variants come from the shipped file with one edit to
 * its first shape, so that edit is the one thing that can cause the refusal. Loading checks the
 * shapes by themselves, while CheckCovers compares their number with the cars the catalogue sells.
 * Both report trouble by throwing CatalogueError, whose text must name the source and the field.
 */
#include "game/content/cars/CarShapeLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/foundation/CatalogueError.h"
#include "game/foundation/GameConstants.h"
#include "tests/support/TempDir.h"

namespace {

using json = nlohmann::json;

const std::string kAssets = RUSTWING_ASSET_DIR;

CarShapes::Library Shipped() {
    return CarShapes::Library::LoadFromFile(kAssets + "/" + CarShapes::Library::kFileName);
}

// The shipped file with one change made to its first shape.
std::string FirstShapeWith(const std::function<void(json&)>& change) {
    std::ifstream in(kAssets + "/" + CarShapes::Library::kFileName);
    json document = json::parse(in);
    // The change gets the first shape by reference and edits it in place; the other shapes stay as
    // shipped, which is why the expected messages speak of shapes[0].
    change(document["shapes"][0]);
    return document.dump();
}

}  // namespace

TEST(CarShapeLibraryTest, TheShippedShapesCoverTheCatalogueAndStandOnTheirWheels) {
    const CarShapes::Library shapes = Shipped();
    const GameConstants catalogue = GameConstants::LoadFromFile(kAssets + "/catalogue.json");
    EXPECT_NO_THROW(shapes.CheckCovers(catalogue));
    ASSERT_EQ(shapes.count(), static_cast<int>(catalogue.vehicles.size()));
    // Cars are numbered from 1, not 0, and Find answers for 1 up to count.
    for (int n = 1; n <= shapes.count(); ++n) {
        const CarShapes::CarShape& s = *shapes.Find(n);
        SCOPED_TRACE(s.type);
        EXPECT_FALSE(s.type.empty());
        // The wheels reach below the body and sit inside its length.
        EXPECT_LT(s.clearance, 2.0f * std::min(s.frontWheelRadius, s.rearWheelRadius));
        // Z grows towards the front of the car, so the front wheel's leading edge must stay below
        // front() and the rear wheel's trailing edge above rear().
        EXPECT_LT(s.frontAxleZ + s.frontWheelRadius, s.front());
        EXPECT_GT(s.rearAxleZ - s.rearWheelRadius, s.rear());
        EXPECT_GT(s.roofHeight, s.clearance);
        EXPECT_FALSE(s.number.empty());
    }
    // Only the pickup has an open bed, and only the supercar its engine behind the cabin.
    EXPECT_TRUE(shapes.Find(2)->bed);
    EXPECT_TRUE(shapes.Find(6)->engineAtRear);
    // Features are bit flags joined into one value; comparing for equality also catches a flag too
    // many.
    EXPECT_EQ(shapes.Find(3)->features,
              CarShapes::kHoodScoop | CarShapes::kDucktail | CarShapes::kSidePipes);
    EXPECT_EQ(shapes.Find(1)->paint, engine::Color::FromHex(0xF2C12E));
    // The numbers just outside the range, 0 and count + 1, give null instead of throwing.
    EXPECT_EQ(shapes.Find(0), nullptr);
    EXPECT_EQ(shapes.Find(shapes.count() + 1), nullptr);
}

TEST(CarShapeLibraryTest, ShapesTheBuildersCannotUseAreRefusedNamingTheFileAndTheField) {
    // Each case pairs a JSON text with the fragments its error must contain, so the full wording
    // can change as long as the field and the reason stay.
    const struct {
        std::string text;
        std::vector<std::string> mentions;
    } cases[] = {
        {"{", {"JSON"}},
        {R"({"shapes": []})", {"shapes lists no cars"}},
        {R"({"shapes": {}})", {"shapes must be a list"}},
        {R"({"shapes": [], "cars": []})", {"unknown field", "\"cars\""}},
        {FirstShapeWith([](json& s) { s.erase("clearance"); }),
         {"shapes[0] is missing the field \"clearance\""}},
        {FirstShapeWith([](json& s) { s["colour"] = "red"; }), {"unknown field", "\"colour\""}},
        {FirstShapeWith([](json& s) { s["length"] = 0.5; }), {"shapes[0].length", "between 2"}},
        {FirstShapeWith([](json& s) { s["length"] = "long"; }),
         {"shapes[0].length must be a number"}},
        {FirstShapeWith([](json& s) { s["frontAxleZ"] = 3.0; }), {"shapes[0].frontAxleZ"}},
        {FirstShapeWith([](json& s) {
             // One point only: a line along the body needs two ends.
             s["belt"] = json::array({{1.0, 0.8}});
         }),
         {"shapes[0].belt needs at least two points"}},
        {FirstShapeWith([](json& s) {
             // Both points have z 1.0. Points run from front to back and each must be strictly
             // behind the one before, so equal values are refused too.
             s["deck"] = json::array({{1.0, 0.8}, {1.0, 0.9}});
         }),
         {"shapes[0].deck[1] must lie behind"}},
        {FirstShapeWith([](json& s) { s["belt"][1] = json::array({1.0}); }),
         {"shapes[0].belt[1] must be a [z, height] pair"}},
        {FirstShapeWith([](json& s) { s["roofRear"] = 0.5; }),
         {"shapes[0].roofRear must lie behind shapes[0].roofFront"}},
        {FirstShapeWith([](json& s) { s["doorRear"] = 1.0; }),
         {"shapes[0].doorRear must lie behind shapes[0].doorFront"}},
        {FirstShapeWith([](json& s) {
             // Front and rear are in the right order here, which leaves the absent floor as the
             // one fault.
             s["bed"] = {{"front", -0.7}, {"rear", -2.2}};
         }),
         {"shapes[0].bed is missing the field \"floor\""}},
        {FirstShapeWith([](json& s) {
             // The ends are swapped: -0.7 is further forward than -2.2, so the rear would lie
             // ahead of the front.
             s["bed"] = {{"front", -2.2}, {"rear", -0.7}, {"floor", 0.8}};
         }),
         {"shapes[0].bed.rear must lie behind shapes[0].bed.front"}},
        {FirstShapeWith([](json& s) { s["features"] = json::array({"wings"}); }),
         {"shapes[0].features[0] is \"wings\"", "roofSpoiler"}},
        {FirstShapeWith([](json& s) {
             // The error points at the second entry, index 1, as the repeat.
             s["features"] = json::array({"rollBar", "rollBar"});
         }),
         {"shapes[0].features[1] repeats rollBar"}},
        {FirstShapeWith([](json& s) { s["paint"] = "yellow"; }),
         {"shapes[0].paint must be a colour \"#RRGGBB\""}},
        {FirstShapeWith([](json& s) { s["number"] = "1234"; }),
         {"shapes[0].number must be one to three digits"}},
        {FirstShapeWith([](json& s) { s["trunkOnTop"] = 1; }),
         {"shapes[0].trunkOnTop must be true or false"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        try {
            // The name passed here is used for messages only; the text is already in memory, and
            // the name must come back as part of the prefix tested below.
            CarShapes::Library::FromJsonText(c.text, "assets/carshapes.json");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& error) {
            const std::string message = error.what();
            // With a start position of 0, rfind can match only at the beginning, so this tests for
            // a prefix.
            EXPECT_EQ(message.rfind("Car shapes assets/carshapes.json: ", 0), 0u) << message;
            for (const std::string& part : c.mentions) {
                EXPECT_NE(message.find(part), std::string::npos) << message;
            }
        }
    }
}

TEST(CarShapeLibraryTest, MoreShapesThanSavedProgressCoversAreRefused) {
    // An empty change gives the shipped document as it is; the loop below appends copies of its
    // first shape until there are 11.
    const std::string eleven = FirstShapeWith([](json&) {});
    json document = json::parse(eleven);
    while (document["shapes"].size() < 11) document["shapes"].push_back(document["shapes"][0]);
    try {
        CarShapes::Library::FromJsonText(document.dump(), "carshapes.json");
        ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& error) {
        EXPECT_NE(std::string(error.what()).find("at most 10"), std::string::npos) << error.what();
    }
    // Removing index 10, the eleventh shape, leaves exactly 10. That is the limit itself and must
    // load, repeated shapes included.
    document["shapes"].erase(10);
    EXPECT_EQ(CarShapes::Library::FromJsonText(document.dump(), "carshapes.json").count(), 10);
}

TEST(CarShapeLibraryTest, AMissingFileAndTooFewShapesForTheCatalogueAreRefused) {
    testsupport::TempDir dir("rustwing-car-shapes");
    try {
        // The directory is new and nothing has been written to it, so the file cannot exist.
        CarShapes::Library::LoadFromFile(dir.path() / "carshapes.json");
        ADD_FAILURE() << "a missing file was read";
    } catch (const CatalogueError& error) {
        EXPECT_NE(std::string(error.what()).find("carshapes.json"), std::string::npos);
    }
    json document = json::parse(FirstShapeWith([](json&) {}));
    // Erases from the second shape to the end, leaving one.
    document["shapes"].erase(document["shapes"].begin() + 1, document["shapes"].end());
    // A list of one shape loads without error; it is too short only in comparison with a
    // catalogue, which CheckCovers makes below.
    const CarShapes::Library one = CarShapes::Library::FromJsonText(document.dump(), "one.json");
    const GameConstants catalogue = GameConstants::LoadFromFile(kAssets + "/catalogue.json");
    try {
        one.CheckCovers(catalogue);
        ADD_FAILURE() << "a catalogue of six was covered by one shape";
    } catch (const CatalogueError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("one.json: shapes lists 1 cars, but the "
                            "catalogue sells 6"),
                  std::string::npos)
            << error.what();
    }
}

/*
 * Checks the car figures panel of the garage, from the rounding and printing of numbers up to the
 * labels and bars on screen. UpdateSpecs reads a car object and shows its tuned values and levels,
 * while CarShopSpecs takes a car number and shows the figures from the CarModels list with empty
 * bars. The fixture builds the labels and segments under the names by which they are looked up, so
 * names and structure have to agree.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/foundation/CarModels.h"
#include "game/garage/CarFiguresPanel.h"
#include "game/vehicle/CarControl.h"
#include "tests/support/TempDir.h"

using namespace engine;

TEST(CarFiguresTest, HalvesRoundToTheEvenNeighbour) {
    struct Case {
        double value;
        double rounded;
    };
    // Exact halves go to the even neighbour in both directions: 1650.5 falls to 1650 but 1651.5
    // rises to 1652. Values just beside a half, such as 2.4999 and 2.5001, round as usual.
    for (const Case& c :
         {Case{2.5, 2}, Case{3.5, 4}, Case{1650.5, 1650}, Case{1651.5, 1652}, Case{2.4999, 2},
          Case{2.5001, 3}, Case{-2.5, -2}, Case{-3.5, -4}, Case{24, 24}}) {
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    }
}

TEST(CarFiguresTest, FiguresPrintInShortestFormWithAPoint) {
    EXPECT_EQ(PanelFigure(110.0), "110");
    // In double, 100 * 1.1 comes out slightly above 110; as a float it is exactly 110, so no stray
    // digits are printed.
    EXPECT_EQ(PanelFigure(static_cast<float>(100 * 1.1)), "110");
    // Seven digits must print in full, not in exponent form.
    EXPECT_EQ(PanelFigure(1234567.0), "1234567");
    EXPECT_EQ(PanelFigure(12.5), "12.5");
    EXPECT_EQ(PanelFigure(-1.0), "-1");
    // A decimal comma locale still prints a point.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Reached only where this locale is installed; elsewhere setlocale returns null and the
        // check is left out.
        EXPECT_EQ(PanelFigure(12.5), "12.5");
        // The locale belongs to the whole process, so it is put back for the tests that follow.
        std::setlocale(LC_NUMERIC, "C");
    }
}

namespace {

// A figures panel with its labels and bar segments, as the garage scene builds it.
struct CarFiguresPanelTest : ::testing::Test {
    Engine engine;
    // Two cars with different figures, so a mix-up of the entries shows. Shop numbers count from
    // 1: number 2 is the second entry, with torque 140.
    CarModels models = CarModels::FromJsonText(R"({"cars": [
        {"defaultTorque": 100, "defaultMaxSpeed": 130, "defaultBrakeTorque": 1500,
         "steerAngle": 20, "defaultHitpoints": 80, "coefficientArmor": 1, "mass": 1000,
         "drive": "FWD"},
        {"defaultTorque": 140, "defaultMaxSpeed": 140, "defaultBrakeTorque": 1900,
         "steerAngle": 22, "defaultHitpoints": 100, "coefficientArmor": 1, "mass": 1000,
         "drive": "RWD"}]})",
                                               "test cars");
    carSpecsScript* figures = nullptr;

    void SetUp() override {
        engine.Provide<CarModels>(&models);
        GameObject* panel = engine.CreateObject("CarSpecs");
        figures = panel->AddComponent<carSpecsScript>();
        // Each row name leads to a label such as "SpecsEngineText" and segments "SpecsEngine1" to
        // "SpecsEngine4". TextOf and Bar find them by the same names.
        for (const char* row : {"SpecsEngine", "SpecsBrake", "SpecsSteer", "SpecsHitpoints"}) {
            GameObject* line = engine.CreateObject(std::string(row) + "Row", &panel->transform());
            engine.CreateObject(std::string(row) + "Text", &line->transform())
                ->AddComponent<Text>();
            // Hit points have a label but no bar, so Bar must not be called for this row: it uses
            // what it finds without a check.
            if (std::string(row) == "SpecsHitpoints") continue;
            for (int k = 1; k <= 4; ++k) {
                engine.CreateObject(row + std::to_string(k), &line->transform())
                    ->AddComponent<Image>();
            }
        }
    }
    std::string TextOf(const std::string& name) {
        return figures->transform().FindInChildren(name)->gameObject().GetComponent<Text>()->text;
    }
    // The filled segments of one row as "1100": 1 filled, 0 hollow.
    std::string Bar(const std::string& row) {
        std::string bar;
        for (int k = 1; k <= 4; ++k) {
            Image* segment = figures->transform()
                                 .FindInChildren(row + std::to_string(k))
                                 ->gameObject()
                                 .GetComponent<Image>();
            bar += segment->fillCenter ? '1' : '0';
        }
        return bar;
    }
    GameObject* Car(float torque, float brake, float steer, float hitPoints, int engineLevel,
                    int brakeLevel, int controlLevel) {
        GameObject* car = engine.CreateObject("car");
        auto* vehicle = car->AddComponent<VehicleController>();
        // The car applies its own defaults when it is made; these values stand for tuning.
        auto* control = car->AddComponent<CarControl>();
        // Set once both components are there; set earlier, the defaults of the car would overwrite
        // them.
        vehicle->engineTorque = torque;
        vehicle->brakeTorque = brake;
        vehicle->steerAngle = steer;
        control->hitPoints = hitPoints;
        control->engineTuningIndex = engineLevel;
        control->brakesTuningIndex = brakeLevel;
        control->controlTuningIndex = controlLevel;
        return car;
    }
};

}  // namespace

TEST_F(CarFiguresPanelTest, TheGarageCarShowsItsValuesAndItsLevelsAsFilledSegments) {
    // The last three numbers are the engine, brake and control levels. A level fills that many
    // segments from the left, so 0, 2 and 4 give "0000", "1100" and "1111".
    GameObject* car = Car(120.0f, 1750.5f, 20.5f, 95.0f, 0, 2, 4);
    figures->UpdateSpecs(*car);
    EXPECT_EQ(TextOf("SpecsEngineText"), "120");
    EXPECT_EQ(TextOf("SpecsBrakeText"), "1750");  // halfway: the even neighbour
    EXPECT_EQ(TextOf("SpecsSteerText"), "20");
    EXPECT_EQ(TextOf("SpecsHitpointsText"), "95");
    EXPECT_EQ(Bar("SpecsEngine"), "0000");
    EXPECT_EQ(Bar("SpecsBrake"), "1100");
    EXPECT_EQ(Bar("SpecsSteer"), "1111");
}

TEST_F(CarFiguresPanelTest, TheShopShowsFixedFiguresWithEmptyBarsAndZerosPastTheList) {
    // A fully tuned car is shown first, so the shop figures and empty bars below must really
    // replace what was on the panel.
    figures->UpdateSpecs(*Car(170.0f, 2300.0f, 24.0f, 120.0f, 4, 4, 4));
    figures->CarShopSpecs(2);
    EXPECT_EQ(TextOf("SpecsEngineText"), "140");
    EXPECT_EQ(TextOf("SpecsBrakeText"), "1900");
    EXPECT_EQ(TextOf("SpecsSteerText"), "22");
    EXPECT_EQ(TextOf("SpecsHitpointsText"), "100");
    for (const char* row : {"SpecsEngine", "SpecsBrake", "SpecsSteer"}) {
        EXPECT_EQ(Bar(row), "0000") << row;
    }
    // The list has two cars, so 0 lies before the first number and 3 and 7 lie past the last. The
    // figures go to 0 instead of keeping those of the car shown before.
    for (int number : {0, 3, 7}) {
        figures->CarShopSpecs(number);
        EXPECT_EQ(TextOf("SpecsEngineText"), "0") << number;
        EXPECT_EQ(TextOf("SpecsHitpointsText"), "0") << number;
    }
}

// The shop's hit points are those the car shows in the garage: its own and what its stored
// bumpers and body parts add; a stored value the car has no part for adds nothing.
TEST_F(CarFiguresPanelTest, TheShopCountsTheBumpersAndBodyPartsStoredForTheCar) {
    testsupport::TempDir dir{"rustwing-car-specs"};
    PreferenceStore store{dir.path() / "prefs.sqlite3"};
    engine.Provide<PreferenceStore>(&store);
    struct Case {
        int front, rear, hood, trunk;
        const char* hitPoints;
    };
    // The base is 100. Hood and trunk together give 110, and the last case gives 105 for the trunk
    // alone, so each adds 5. In the third case 130 is the base, 5 for the hood and 25 for both
    // bumpers. The stored 25, -1 and 7 add nothing.
    for (const Case& c : {Case{0, 0, 0, 0, "100"}, Case{0, 0, 1, 1, "110"},
                          Case{10, 3, 1, 0, "130"}, Case{25, -1, 7, 1, "105"}}) {
        store.SetInt("car2frontBumperIndex", c.front);
        store.SetInt("car2rearBumperIndex", c.rear);
        store.SetInt("car2hoodIndex", c.hood);
        store.SetInt("car2trunkIndex", c.trunk);
        // The stored parts are read again on each call; the keys start with "car2" because the
        // shop number is 2.
        figures->CarShopSpecs(2);
        EXPECT_EQ(TextOf("SpecsHitpointsText"), c.hitPoints)
            << c.front << " " << c.rear << " " << c.hood << " " << c.trunk;
    }
    // The store is local to this test but the engine belongs to the fixture and lives longer, so
    // the pointer is withdrawn before the store is destroyed.
    engine.Provide<PreferenceStore>(nullptr);
}

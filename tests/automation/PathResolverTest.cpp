/*
 * Checks how a slash-separated path is turned into an object of the scene, how a component is then
 * looked up there, and how the path text is split. The path tests share one tree, built afresh for
 * each test, in which several objects have the same name. The order in which children are created
 * decides which of them a search meets first, so the expected results depend on it.
 */
#include "app/automation/PathResolver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace {

using automation::ResolvePath;
using engine::GameObject;

// Garage
//   Shop [inactive]
//     Buy
//   Panel
//     Row
//       Buy        <- first active Buy below Garage
//       Label
//     Buy
//   Tail
//     Label (Text "tail")
// Menu
//   Garage        <- a second Garage, not the first one the scene finds
//     Buy
class PathResolverTest : public ::testing::Test {
  protected:
    GameObject* Child(GameObject* parent, const char* name) {
        return engine.CreateObject(name, &parent->transform());
    }

    // Members are initialised in the order they are declared, so the engine comes before the
    // objects it creates, and each parent before its children.
    engine::Engine engine;
    GameObject* garage = engine.CreateObject("Garage");
    // Shop comes before Panel, so a search that failed to skip inactive objects would return
    // Shop's Buy instead of Row's.
    GameObject* shop = Child(garage, "Shop");
    GameObject* shopBuy = Child(shop, "Buy");
    GameObject* panel = Child(garage, "Panel");
    GameObject* row = Child(panel, "Row");
    GameObject* rowBuy = Child(row, "Buy");
    GameObject* rowLabel = Child(row, "Label");
    GameObject* panelBuy = Child(panel, "Buy");
    GameObject* tail = Child(garage, "Tail");
    GameObject* tailLabel = Child(tail, "Label");
    GameObject* menu = engine.CreateObject("Menu");
    GameObject* menuGarage = Child(menu, "Garage");
    GameObject* menuGarageBuy = Child(menuGarage, "Buy");

    void SetUp() override {
        shop->SetActive(false);
        tailLabel->AddComponent<engine::Text>()->text = "tail";
    }
};

TEST_F(PathResolverTest, EachNameIsTheFirstActiveMatchBelowThePrevious) {
    EXPECT_EQ(ResolvePath(engine, "Garage"), garage);
    EXPECT_EQ(ResolvePath(engine, "Garage/Buy"), rowBuy);  // depth first, Shop skipped
    // Row is an earlier child than Panel's own Buy, and the search goes down into it first, so the
    // deeper Buy wins.
    EXPECT_EQ(ResolvePath(engine, "Garage/Panel/Buy"), rowBuy);
    // Row is a grandchild of Garage: a path may leave out the levels in between.
    EXPECT_EQ(ResolvePath(engine, "Garage/Row/Label"), rowLabel);
    EXPECT_EQ(ResolvePath(engine, "Menu/Garage/Buy"), menuGarageBuy);
    EXPECT_EQ(ResolvePath(engine, "Buy"), rowBuy);
}

TEST_F(PathResolverTest, InactiveObjectsAreNotFound) {
    EXPECT_EQ(ResolvePath(engine, "Shop"), nullptr);
    EXPECT_EQ(ResolvePath(engine, "Garage/Shop"), nullptr);
    EXPECT_EQ(ResolvePath(engine, "Garage/Shop/Buy"), nullptr);
    // Hiding Row takes its Buy and its Label out of the search, so each name falls to the next
    // active match, the Label even in another branch.
    row->SetActive(false);
    EXPECT_EQ(ResolvePath(engine, "Garage/Buy"), panelBuy);
    EXPECT_EQ(ResolvePath(engine, "Garage/Label"), tailLabel);
}

TEST_F(PathResolverTest, TheFirstMatchIsKeptEvenWhenALaterOneWouldLeadOn) {
    // "Garage" is the root one, which has no "Garage" below it to reach Menu's Buy.
    EXPECT_EQ(ResolvePath(engine, "Garage/Garage"), nullptr);
    // A name never matches the object it searches from.
    EXPECT_EQ(ResolvePath(engine, "Garage/Garage/Buy"), nullptr);
    EXPECT_EQ(ResolvePath(engine, "Row/Row"), nullptr);
}

TEST_F(PathResolverTest, MissingAndMalformedPathsResolveToNothing) {
    for (const char* path : {"Nowhere", "Garage/Nowhere", "Garage/Nowhere/Buy", "", "/Garage",
                             "Garage/", "Garage//Buy"}) {
        EXPECT_EQ(ResolvePath(engine, path), nullptr) << path;
    }
}

TEST_F(PathResolverTest, KeptObjectsAreFoundToo) {
    GameObject* hud = engine.CreateObject("Hud");
    engine.DontDestroyOnLoad(hud);
    GameObject* score = Child(hud, "Score");
    EXPECT_EQ(ResolvePath(engine, "Hud/Score"), score);
}

TEST_F(PathResolverTest, ComponentsAreReadOnTheObjectOrTheFirstActiveOneBelow) {
    EXPECT_EQ(automation::FindComponentAt<engine::Text>(*garage),
              tailLabel->GetComponent<engine::Text>());
    EXPECT_EQ(automation::FindComponentAt<engine::Text>(*tailLabel),
              tailLabel->GetComponent<engine::Text>());
    // The one Text in the tree now lies below an inactive parent, so nothing is left to find.
    tail->SetActive(false);
    EXPECT_EQ(automation::FindComponentAt<engine::Text>(*garage), nullptr);
}

TEST(SplitPathTest, SplitsOnSlashesAndRejectsEmptyNames) {
    // The vector is reused by the rejected paths below, and what those leave in it is not checked.
    std::vector<std::string> names;
    EXPECT_TRUE(automation::SplitPath("Main Menu/Play", names));
    EXPECT_THAT(names, ::testing::ElementsAre("Main Menu", "Play"));
    for (const char* path : {"", "/", "A/", "/A", "A//B"}) {
        EXPECT_FALSE(automation::SplitPath(path, names)) << path;
    }
}

}  // namespace

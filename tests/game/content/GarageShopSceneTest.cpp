// The garage scene's shop and tuning content, built headless: the objects the garage finds by
// name, the buttons wired to the right handler and argument, the dialogs' keys, and the
// showroom's cars standing still.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/content/GameSetup.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/CarFiguresPanel.h"
#include "game/garage/garageScript.h"
#include "tests/support/HeadlessGame.h"

using namespace engine;

namespace {

// One simulated frame is a sixtieth of a second, so Frames(12) plays 0.2 seconds and Frames(180)
// plays 3 seconds.
constexpr float kFrame = 1.0f / 60.0f;

// The fixture is both a gtest case and a whole headless game, so each test gets its own engine and
// store from the HeadlessGame base. g is null until LoadGarage has found the garage script.
struct GarageShopSceneTest : ::testing::Test, testsupport::HeadlessGame {
    GarageShopSceneTest() : HeadlessGame("rustwing-garage-shop", 3) {}
    garageScript* g = nullptr;

    // The garage scene, started.
    void LoadGarage() {
        engine.scenes().LoadScene("garage");
        Frames(2);
        GameObject* main = engine.Find("MainObject");
        // A fatal assertion returns from this helper only, not from the test that called it. g
        // then stays null, which the first test checks right after the call.
        ASSERT_TRUE(main);
        g = main->GetComponent<garageScript>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // The path is relative to root, with slashes between the levels. A null root and a path that
    // leads nowhere both give null, so ButtonAt can pass on the result of a failed search.
    GameObject* Below(GameObject* root, const std::string& path) {
        if (!root) return nullptr;
        Transform* found = root->transform().Find(path);
        return found ? &found->gameObject() : nullptr;
    }
    Button* ButtonAt(GameObject* root, const std::string& path) {
        GameObject* object = Below(root, path);
        return object ? object->GetComponent<Button>() : nullptr;
    }
    // A missing panel or a panel without a FadeGroup gives -1, which is neither hidden (0) nor
    // fully shown (1). A comparison with either value therefore fails instead of passing by
    // accident.
    float Alpha(const GameObject* panel) {
        const auto* group = panel ? panel->GetComponent<FadeGroup>() : nullptr;
        return group ? group->alpha : -1.0f;
    }
};

TEST_F(GarageShopSceneTest, TheShopAndTuningPanelsHoldTheObjectsTheGarageLooksFor) {
    LoadGarage();
    ASSERT_TRUE(g);
    for (GameObject* panel : {g->carShopMenu, g->generalTuning, g->engineTuning, g->brakesTuning,
                              g->controlTuning, g->bodyTuning, g->PartsTuning, g->carSpecsMenu}) {
        ASSERT_TRUE(panel);
        EXPECT_EQ(Alpha(panel), 0.0f) << panel->name() << " starts hidden";
    }
    for (GameObject* panel : {g->engineTuning, g->brakesTuning, g->controlTuning}) {
        for (int s = 1; s <= 4; ++s) {
            const std::string stage = "Panel/Stage" + std::to_string(s);
            EXPECT_TRUE(ButtonAt(panel, stage)) << panel->name() << " " << stage;
            // The price label is a child of the button itself, for example "Panel/Stage2/Price".
            GameObject* price = Below(panel, stage + "/Price");
            EXPECT_TRUE(price && price->GetComponent<Text>()) << panel->name() << " " << stage;
        }
    }
    EXPECT_TRUE(Below(g->bodyTuning, "Panel/Price")->GetComponent<Text>());
    EXPECT_TRUE(Below(g->bodyTuning, "Panel/Description")->GetComponent<Text>());
    EXPECT_TRUE(Below(g->bodyTuning, "Panel/MoneyIcon")->GetComponent<Image>());
    EXPECT_TRUE(ButtonAt(g->bodyTuning, "Panel/Buy"));
    for (const char* part : {"Hood", "Trunk", "LDoor", "RDoor"}) {
        EXPECT_TRUE(ButtonAt(g->PartsTuning, std::string("Panel/") + part)) << part;
    }
    // Found by name while the body panel is in use.
    for (const char* name :
         {"BodyTuningPrev", "BodyTuningNext", "CarShopName", "carPrice", "BuyCar", "SureBuyMenu",
          "NotEnoughMoney", "PaintPivot", "EnginePivot", "BrakePivot", "ControlPivot",
          "WheelsPivot", "FBPivot", "RBPivot", "OnCarShopClick", "OnBodyPartsClick"}) {
        EXPECT_TRUE(engine.Find(name)) << name;
    }

    GameObject* specs = engine.Find("CarSpecs");
    ASSERT_TRUE(specs);
    EXPECT_TRUE(specs->GetComponent<carSpecsScript>());
    EXPECT_TRUE(specs->transform().IsChildOf(g->carSpecsMenu->transform()));
    for (const char* row : {"SpecsEngine", "SpecsBrake", "SpecsSteer"}) {
        // Three rows of four images, from SpecsEngine1 to SpecsSteer4, each directly below
        // CarSpecs.
        for (int k = 1; k <= 4; ++k) {
            EXPECT_TRUE(Below(specs, row + std::to_string(k))->GetComponent<Image>()) << row << k;
        }
    }

    // The overlay is there, switched off; the dialogs are switched on and see-through.
    ASSERT_TRUE(g->fadeEffect);
    EXPECT_FALSE(g->fadeEffect->activeSelf());
    EXPECT_TRUE(g->fadeEffect->GetComponent<Image>());
    // A dialog that is not found would give -1 here, so these two lines also prove that both
    // exist.
    EXPECT_EQ(Alpha(engine.Find("SureBuyMenu")), 0.0f);
    EXPECT_EQ(Alpha(engine.Find("NotEnoughMoney")), 0.0f);
}

TEST_F(GarageShopSceneTest, EveryCatalogueCarHasAPivotInOrderAndTheCataloguesPrice) {
    LoadGarage();
    const size_t cars = g->constants->vehicles.size();
    // Both sizes are settled before the loop indexes the lists. The pivots must match the
    // catalogue one for one, while the price list may be longer, since only its first entries are
    // compared.
    ASSERT_EQ(g->carCameraPivots.size(), cars);
    ASSERT_GE(g->carPrices.size(), cars);
    for (size_t i = 0; i < cars; ++i) {
        // The shop charges what the catalogue asks.
        EXPECT_EQ(g->carPrices[i], g->constants->vehicles[i].price) << "car " << i + 1;
        // Pivot names count from 0 while the failure messages and the shopCar objects count from
        // 1: the first car has carCameraPivots0 and shopCar1.
        EXPECT_EQ(g->carCameraPivots[i]->name(), "carCameraPivots" + std::to_string(i));
        EXPECT_TRUE(g->carCameraPivots[i]->transform().IsChildOf(g->carShop->transform()));
    }
    // A new player's money buys the first car.
    EXPECT_LE(g->carPrices.front(), 10000);
    for (const std::vector<int>* prices :
         {&g->engineTuninigPrices, &g->brakesTuninigPrices, &g->controlTuninigPrices}) {
        ASSERT_EQ(prices->size(), 4u);
        // Only the first three prices have to rise. The fourth level is paid in gold, as the level
        // button test below shows, so its number cannot be compared with the money prices before
        // it.
        EXPECT_LT((*prices)[0], (*prices)[1]);
        EXPECT_LT((*prices)[1], (*prices)[2]);
    }
}

// The showroom's cars fill the specs panel as they assemble; without a car of the player's the
// panel shows no figures rather than theirs.
TEST_F(GarageShopSceneTest, TheSpecsPanelShowsNoFiguresWithoutACar) {
    LoadGarage();
    g->OnRaceTypeSelectClick(0);
    Frames(2);
    // No car has been stored as owned yet. This has to hold first, or the dashes expected below
    // would prove nothing.
    ASSERT_FALSE(g->currentVehicle);
    GameObject* specs = engine.Find("CarSpecs");
    ASSERT_TRUE(specs);
    for (const char* figure :
         {"SpecsEngineText", "SpecsBrakeText", "SpecsSteerText", "SpecsHitpointsText"}) {
        EXPECT_EQ(Below(specs, figure)->GetComponent<Text>()->text, "-") << figure;
    }

    // A bought car shows its own.
    store.SetInt("car1prefab", 1);
    // The car was stored after the scene had loaded, so the garage is made to look at the owned
    // cars again before a current vehicle is expected.
    g->CheckOpenedCars();
    Frames(2);
    ASSERT_TRUE(g->currentVehicle);
    EXPECT_NE(Below(specs, "SpecsEngineText")->GetComponent<Text>()->text, "-");
}

TEST_F(GarageShopSceneTest, TheShowroomCarsStandStillOnTheirPlinths) {
    LoadGarage();
    // The shop room is switched off at the start; open it as the shop does.
    g->carShop->SetActive(true);
    // The positions are taken before any frame runs with the shop room switched on, so a car that
    // drops or slides while settling counts as having moved.
    std::vector<Vector3> placed;
    const size_t cars = g->constants->vehicles.size();
    for (size_t i = 0; i < cars; ++i) {
        GameObject* car = engine.Find("shopCar" + std::to_string(i + 1));
        ASSERT_TRUE(car) << i;
        placed.push_back(car->transform().position());
    }
    Frames(180);
    for (size_t i = 0; i < cars; ++i) {
        GameObject* car = engine.Find("shopCar" + std::to_string(i + 1));
        EXPECT_LT(glm::length(car->transform().position() - placed[i]), 0.001f) << i;
        // Its panels stay where they belong on the body.
        for (const char* part : {"hood", "LDoor"}) {
            Transform* panel = car->transform().Find(part);
            ASSERT_TRUE(panel);
            // A wide bound on purpose: it does not measure the fit, it catches a hood or door that
            // has come loose and ended up away from its car.
            EXPECT_LT(glm::length(panel->position() - car->transform().position()), 3.0f);
        }
    }
}

// Each level button buys its own level of its own upgrade: with the level below it owned, a
// press and the purchase question's OK charge that level's price.
TEST_F(GarageShopSceneTest, EachLevelButtonBuysItsLevelOfItsUpgrade) {
    // One purchase: the tuning panel to open, the stored key that holds car 1's level of that
    // upgrade, and the level to buy, counted from 1.
    struct Case {
        const char* panel;
        const char* key;
        int level;
    };
    // Between them the cases press all four stages and open all three panels. Level 4 is the one
    // charged in gold.
    const Case cases[] = {{"engineTuning", "car1engineTuningIndex", 1},
                          {"engineTuning", "car1engineTuningIndex", 3},
                          {"brakesTuning", "car1brakesTuningIndex", 2},
                          {"controlTuning", "car1controlTuningIndex", 4}};
    // Stored before the scene loads, so the garage already finds car 1 owned when it starts.
    store.SetInt("car1prefab", 1);
    LoadGarage();
    g->OnRaceTypeSelectClick(0);  // the garage panel with the car on show
    Frames(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + " level " + std::to_string(c.level));
        // The level below is made the owned one: to buy level 3 the store gets 2. The car is
        // spawned again only after that.
        store.SetInt(c.key, c.level - 1);
        g->SpawnCar(0);
        // Both purses are refilled for every case, so what is missing at the end is the price of
        // this one purchase and not a sum over the cases.
        g->playerMoney = 100000;
        g->playerGold = 100;
        g->OnGeneralTuningClick();
        Frames(12);
        GameObject* panel = engine.Find(c.panel);
        ASSERT_TRUE(panel);
        // The panel found by name is matched against the garage's own fields, and the same choice
        // picks the button below. A panel that is neither engine nor brakes counts as control.
        const std::vector<int>& prices = panel == g->engineTuning   ? g->engineTuninigPrices
                                         : panel == g->brakesTuning ? g->brakesTuninigPrices
                                                                    : g->controlTuninigPrices;
        Button* open =
            ButtonAt(g->generalTuning, panel == g->engineTuning   ? "OnEngineTuningClick"
                                       : panel == g->brakesTuning ? "OnBrakeTuningClick"
                                                                  : "OnControlTuningClick");
        ASSERT_TRUE(open);
        open->Press();
        Frames(12);
        // The twelve frames must be enough for the fade to finish: a panel still on its way in has
        // an alpha below 1 and stops the test here.
        ASSERT_EQ(Alpha(panel), 1.0f);

        Button* stage = ButtonAt(panel, "Panel/Stage" + std::to_string(c.level));
        ASSERT_TRUE(stage);
        stage->Press();
        Frames(12);
        // Pressing the stage only raises the question; the charge is checked after its OK. The
        // button is looked up again for each case.
        Button* ok = ButtonAt(engine.Find("SureBuyMenu"), "Box/OK");
        ASSERT_TRUE(ok);
        ok->Press();
        Frames(12);
        // Levels count from 1 and the price list from 0, so level 3 costs prices[2].
        const int price = prices[static_cast<size_t>(c.level - 1)];
        // The purse that is not charged is checked as well, so a purchase that took both money and
        // gold would fail.
        if (c.level == 4) {
            EXPECT_EQ(g->playerGold, 100 - price);
            EXPECT_EQ(g->playerMoney, 100000);
        } else {
            EXPECT_EQ(g->playerMoney, 100000 - price);
            EXPECT_EQ(g->playerGold, 100);
        }
        EXPECT_EQ(store.GetInt(c.key), c.level);
        // Goes back out of the tuning menu, so that the next case opens its own panel from the
        // same starting point.
        g->OnGeneralTuningBackClick();
        Frames(12);
    }
}

TEST_F(GarageShopSceneTest, TheDialogsKeysPressTheirOwnButtons) {
    LoadGarage();
    GameObject* sure = engine.Find("SureBuyMenu");
    GameObject* notEnough = engine.Find("NotEnoughMoney");
    ASSERT_TRUE(sure && notEnough);
    const auto* sureKeys = sure->GetComponent<DialogKeys>();
    const auto* notEnoughKeys = notEnough->GetComponent<DialogKeys>();
    ASSERT_TRUE(sureKeys && notEnoughKeys);
    // These compare pointers, and two nulls would be equal too. The loop further down asserts that
    // the three buttons exist, which gives the comparisons their meaning.
    EXPECT_EQ(sureKeys->confirmButton, ButtonAt(sure, "Box/OK"));
    EXPECT_EQ(sureKeys->cancelButton, ButtonAt(sure, "Box/NO"));
    EXPECT_EQ(notEnoughKeys->confirmButton, ButtonAt(notEnough, "Box/OK"));
    // This dialog is expected to have a single answer, so the confirm key and the cancel key both
    // lead to its OK.
    EXPECT_EQ(notEnoughKeys->cancelButton, ButtonAt(notEnough, "Box/OK"));
    // The garage binds them for each purchase: the scene gives them nothing to do.
    for (Button* button :
         {ButtonAt(sure, "Box/OK"), ButtonAt(sure, "Box/NO"), ButtonAt(notEnough, "Box/OK")}) {
        ASSERT_TRUE(button);
        EXPECT_EQ(button->onClick.listenerCount(), 0u);
    }

    // Escape leaves the shop and the tuning panels by their back buttons.
    struct Back {
        GameObject* panel;
        const char* button;
    };
    // The paths are relative to each panel. The body panel keeps its back button one level down,
    // under Modes, while the other three have theirs directly below the panel.
    for (const Back& b : {Back{g->carShopMenu, "OnCarShopBackClick"},
                          Back{g->generalTuning, "OnGeneralTuningBackClick"},
                          Back{g->bodyTuning, "Modes/OnBodyTuningBackClick"},
                          Back{g->PartsTuning, "OnBodyPartsBackClick"}}) {
        const auto* keys = b.panel->GetComponent<DialogKeys>();
        ASSERT_TRUE(keys) << b.panel->name();
        EXPECT_EQ(keys->cancelButton, ButtonAt(b.panel, b.button)) << b.panel->name();
        // Without this check the line above would also pass when the key has no button and the
        // path finds none, as both sides would be null.
        EXPECT_TRUE(keys->cancelButton) << b.panel->name();
    }
}

}  // namespace

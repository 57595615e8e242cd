// The garage's purchase dialogs, level buttons, paint names and car figures as the built scene
// shows them, headless: what a player reads before paying, and that a dialog covers what lies
// behind it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/content/GameSetup.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarSkins.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"
#include "game/vehicle/CarControl.h"
#include "tests/support/HeadlessGame.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A headless game with helpers that find objects by path and read what they show. The helpers turn
// a missing object into a value that no expectation matches, so a renamed object fails with a
// readable message instead of a crash.
struct GarageDialogsTest : ::testing::Test, testsupport::HeadlessGame {
    GarageDialogsTest() : HeadlessGame("rustwing-garage-dialogs", 3) {}
    garageScript* g = nullptr;

    // The garage started on the garage panel, with car 1 on show when it is owned.
    void LoadGarage() {
        // Stored before the load, because the garage picks its opening panel as it starts.
        store.SetInt("menuIndex", 2);
        engine.scenes().LoadScene("garage");
        Frames(2);
        GameObject* main = engine.Find("MainObject");
        // A fatal assertion needs a function that returns void, so the script is kept in a member
        // rather than returned.
        ASSERT_TRUE(main);
        g = main->GetComponent<garageScript>();
        // Twelve frames are 0.2 seconds, which lets the panels finish fading before anything is
        // read.
        Frames(12);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // Accepts a null root and passes null on, so lookups can be chained without a test at every
    // step.
    GameObject* Below(GameObject* root, const std::string& path) {
        Transform* found = root ? root->transform().Find(path) : nullptr;
        return found ? &found->gameObject() : nullptr;
    }
    std::string TextAt(GameObject* root, const std::string& path) {
        GameObject* object = Below(root, path);
        const Text* text = object ? object->GetComponent<Text>() : nullptr;
        // The placeholder carries the path, so a failed comparison names the text that was not
        // found.
        return text ? text->text : "<no text at " + path + ">";
    }
    std::string Figure(const char* name) { return TextAt(engine.Find("CarSpecs"), name); }
    bool Active(GameObject* root, const std::string& path) {
        GameObject* object = Below(root, path);
        return object && object->activeSelf();
    }
    float Alpha(const GameObject* panel) {
        const auto* group = panel ? panel->GetComponent<FadeGroup>() : nullptr;
        // A real alpha lies between 0 and 1, so -1 matches neither an open panel nor a closed one.
        return group ? group->alpha : -1.0f;
    }
    CarControl* ShownCar() {
        // Null when no car is on show, for example when none is owned.
        return g->currentVehicle ? g->currentVehicle->GetComponent<CarControl>() : nullptr;
    }
};

}  // namespace

// Opens each purchase with a set balance and compares title, price, detail line and icon. A
// balance that covers the price leads to SureBuyMenu, with the remainder spelled out: 7000 less
// 5000 leaves 2000. One that falls short leads to NotEnoughMoney, as with 999 against 1000. A
// balance equal to the price is enough and leaves 0.
TEST_F(GarageDialogsTest, EveryPurchaseAsksForItsItemAtItsPriceWithOnlyItsCurrency) {
    struct Case {
        const char* what;
        int money;
        int gold;
        std::function<void(garageScript&)> open;
        const char* dialog;
        std::string title;
        std::string price;
        std::string detail;
        bool inGold;
    };
    const Case cases[] = {
        {"engine level", 7000, 3, [](garageScript& g) { g.TryBuyEngineTuning(2); }, "SureBuyMenu",
         "BUY ENGINE STAGE 2?", "5000", "You have $7000, leaving $2000.", false},
        {"brakes top level", 100, 10, [](garageScript& g) { g.TryBuyBrakesTuning(4); },
         "SureBuyMenu", "BUY BRAKES STAGE 4?", "4", "You have 10 gold, leaving 6 gold.", true},
        {"handling top level without the gold", 90000, 2,
         [](garageScript& g) { g.TryBuyControlTuning(4); }, "NotEnoughMoney", "NOT ENOUGH GOLD",
         "3", "Handling stage 4 needs 3 gold; you have 2 gold. Win races to earn more.", true},
        {"armoured front bumper", 0, 4,
         [](garageScript& g) {
             // The previewed bumper decides both the title and the currency: index 12 is an
             // armoured one sold for gold, while index 3, used for the rear below, costs money.
             g.frontBumperIndex = 12;
             g.TryBuyBumper(0);
         },
         "SureBuyMenu", "BUY ARMOURED FRONT BUMPER?", "4", "You have 4 gold, leaving 0 gold.",
         true},
        {"rear bumper", 3000, 0,
         [](garageScript& g) {
             g.rearBumperIndex = 3;
             g.TryBuyBumper(1);
         },
         "SureBuyMenu", "BUY REAR BUMPER?", "2500", "You have $3000, leaving $500.", false},
        {"wheels", 1000, 0, [](garageScript& g) { g.TryBuyWheels(); }, "SureBuyMenu",
         "BUY WHEEL SET?", "1000", "You have $1000, leaving $0.", false},
        {"paint", 999, 9,
         [](garageScript& g) {
             // Scheme 3 is the flames, and the detail line has to call it by that name.
             g.bodyTextureIndex = 3;
             g.TryBuyPaint();
         },
         "NotEnoughMoney", "NOT ENOUGH MONEY", "1000",
         "Flames paint needs $1000; you have $999. Win races to earn more.", false},
        {"hood", 2000, 0, [](garageScript& g) { g.TryBuyParts(7); }, "SureBuyMenu", "BUY HOOD?",
         "1500", "You have $2000, leaving $500.", false},
        {"car", 20000, 0,
         [](garageScript& g) {
             // The shop's index starts at 0, so 1 is the second car.
             g.carShopCarIndex = 1;
             g.OnCarBuyClick();
         },
         "SureBuyMenu", "BUY BULLDOG?", "12000", "You have $20000, leaving $8000.", false},
    };
    // Car 1 has to be owned, or there would be no car on show to buy parts for.
    store.SetInt("car1prefab", 1);
    // Brakes and handling start at stage 3, so that stage 4, the one priced in gold, is the next
    // to buy.
    store.SetInt("car1brakesTuningIndex", 3);
    store.SetInt("car1controlTuningIndex", 3);
    LoadGarage();
    ASSERT_TRUE(ShownCar());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both balances are set anew for each case, so the cases do not depend on their order.
        g->playerMoney = c.money;
        g->playerGold = c.gold;
        c.open(*g);
        Frames(12);
        GameObject* dialog = engine.Find(c.dialog);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(Alpha(dialog), 1.0f);
        EXPECT_EQ(TextAt(dialog, "Box/Title"), c.title);
        EXPECT_EQ(TextAt(dialog, "Box/Price"), c.price);
        EXPECT_EQ(TextAt(dialog, "Box/Detail"), c.detail);
        // Exactly one of the two icons may show, and the colour of the price has to agree with it.
        EXPECT_EQ(Active(dialog, "Box/MoneyIcon"), !c.inGold);
        EXPECT_EQ(Active(dialog, "Box/GoldIcon"), c.inGold);
        const Color priceColour = Below(dialog, "Box/Price")->GetComponent<Text>()->color;
        EXPECT_EQ(priceColour, Color::FromHex(c.inGold ? 0xE0BC12 : 0x9F9F9F));
        // Answered, so the next case opens on a closed dialog; nothing is bought.
        Button* close = Below(dialog, c.dialog == std::string("SureBuyMenu") ? "Box/NO" : "Box/OK")
                            ->GetComponent<Button>();
        // NO declines the purchase, while the dialog for a short balance has only its OK to
        // dismiss it.
        close->Press();
        Frames(12);
        // Fully faded out, so the next case cannot read this dialog's leftovers as its own.
        EXPECT_EQ(Alpha(dialog), 0.0f);
    }
}

// With engine stage 2 fitted the four buttons cover all the states: 1 and 2 owned, 3 on sale, 4
// locked. Buying stage 3 must then update the open panel without reloading the garage.
TEST_F(GarageDialogsTest, BoughtLevelsReadOwnedWithATickAndLevelsPastTheNextShowALock) {
    store.SetInt("car1prefab", 1);
    store.SetInt("car1engineTuningIndex", 2);
    LoadGarage();
    ASSERT_TRUE(ShownCar());
    GameObject* panel = Below(g->engineTuning, "Panel");
    ASSERT_TRUE(panel);
    struct Stage {
        const char* name;
        const char* price;
        bool owned;
        bool onSale;
        bool locked;
    };
    for (const Stage& s :
         {Stage{"Stage1", "OWNED", true, false, false},
          Stage{"Stage2", "OWNED", true, false, false}, Stage{"Stage3", "9000", false, true, false},
          Stage{"Stage4", "5", false, false, true}}) {
        SCOPED_TRACE(s.name);
        GameObject* stage = Below(panel, s.name);
        ASSERT_TRUE(stage);
        EXPECT_EQ(TextAt(stage, "Price"), s.price);
        // Only the stage on sale can be pressed; owned and locked ones are both disabled, so the
        // icons have to tell them apart.
        EXPECT_EQ(stage->GetComponent<Button>()->interactable, s.onSale);
        EXPECT_EQ(Active(stage, "OwnedIcon"), s.owned);
        // The price icon stays on for the locked stage too, and gives way only to the owned tick.
        EXPECT_EQ(Active(stage, "MoneyIcon"), !s.owned);
        EXPECT_EQ(Active(stage, "LockIcon"), s.locked);
        // Only a locked level is dimmed; a bought one stays as clear as the one on sale.
        EXPECT_EQ(stage->GetComponent<FadeGroup>()->alpha < 0.5f, s.locked);
    }

    // Buying the next level turns it into an owned one and unlocks the last.
    g->playerMoney = 9000;
    // This only opens the dialog; the purchase happens when OK is pressed below. The 9000 set
    // above is exactly the price of stage 3.
    g->TryBuyEngineTuning(3);
    Frames(12);
    Below(engine.Find("SureBuyMenu"), "Box/OK")->GetComponent<Button>()->Press();
    Frames(2);
    EXPECT_EQ(TextAt(panel, "Stage3/Price"), "OWNED");
    EXPECT_TRUE(Active(panel, "Stage3/OwnedIcon"));
    EXPECT_FALSE(Active(panel, "Stage4/LockIcon"));
    // Stage 4 opens up because stage 3 is now fitted.
    EXPECT_TRUE(Below(panel, "Stage4")->GetComponent<Button>()->interactable);
}

TEST_F(GarageDialogsTest, EveryPaintSchemeHasANameOfItsOwnThatSaysWhatItPaints) {
    LoadGarage();
    const int cars = static_cast<int>(g->constants->vehicles.size());
    for (int carNumber = 1; carNumber <= cars; ++carNumber) {
        SCOPED_TRACE("car " + std::to_string(carNumber));
        // The showroom's car, which wears the same skins as the garage's (the room is off).
        Transform* shown =
            g->carShop->transform().FindInChildren("shopCar" + std::to_string(carNumber));
        ASSERT_TRUE(shown);
        const CarControl* car = shown->gameObject().GetComponent<CarControl>();
        // Five schemes are required here, so the fixed indices up to 4 used below exist.
        ASSERT_EQ(car->bodyTextures.size(), 5u);
        std::set<std::string> names;
        for (const std::string& skin : car->bodyTextures) {
            // Looks up with find, because operator[] on a map would insert an empty name for an
            // unknown skin and hide the gap.
            const auto found = g->paintNames.find(skin);
            ASSERT_NE(found, g->paintNames.end()) << skin;
            EXPECT_FALSE(found->second.empty()) << skin;
            // A bare "Paint" would tell the player nothing about the scheme.
            EXPECT_NE(found->second, "Paint") << skin;
            names.insert(found->second);
        }
        // A set drops repeats, so it is smaller than the list as soon as two skins share a name.
        EXPECT_EQ(names.size(), car->bodyTextures.size()) << "two schemes share a name";
        // In the order the schemes are drawn.
        const CarShapes::CarShape& shape = *engine.Get<CarShapes::Library>()->Find(carNumber);
        // The solid scheme is named after the car's own paint, so the expected name is derived
        // from the same shape data.
        EXPECT_EQ(g->paintNames[car->bodyTextures[0]],
                  "Solid " + CarSkins::ColourName(shape.paint));
        EXPECT_EQ(g->paintNames[car->bodyTextures[2]], "Racing Stripes");
        EXPECT_EQ(g->paintNames[car->bodyTextures[3]], "Flames");
        EXPECT_EQ(g->paintNames[car->bodyTextures[4]], "Number " + shape.number);
    }
    // The colours read as they look.
    EXPECT_EQ(g->paintNames["car1skin0"], "Solid Yellow");
    EXPECT_EQ(g->paintNames["car3skin0"], "Solid Red");
    EXPECT_EQ(g->paintNames["car1skin1"], "Black Top");
    // The exact shade does not matter: blue at E0 outweighs red at 20 and green at 40, and a grey
    // as dark as 101010 counts as black.
    EXPECT_EQ(CarSkins::ColourName(Color::FromHex(0x2040E0)), "Blue");
    EXPECT_EQ(CarSkins::ColourName(Color::FromHex(0x101010)), "Black");
}

// On entry the panel describes the fitted paint, index 4, as owned. Stepping through the schemes
// changes the description and swaps the owned tick for a price.
TEST_F(GarageDialogsTest, TheBodyPanelNamesThePaintOnPreviewAndTheFittedOneOnEntry) {
    store.SetInt("car1prefab", 1);
    store.SetInt("car1bodyTextureIndex", 4);
    LoadGarage();
    // The body panel is opened through the general tuning menu, in the order a player would click.
    g->OnGeneralTuningClick();
    g->OnBodyTuningClick();
    Frames(12);
    GameObject* panel = Below(g->bodyTuning, "Panel");
    EXPECT_EQ(TextAt(panel, "Description"), "Number 17");
    EXPECT_EQ(TextAt(panel, "Price"), "OWNED");
    EXPECT_TRUE(Active(panel, "OwnedIcon"));
    EXPECT_FALSE(Active(panel, "MoneyIcon"));
    g->bodyTextureIndex = 4;
    // One step past the last of five schemes wraps round: from 4 to 0, the solid colour, which is
    // not fitted and so shows its price.
    g->ChangePaint(1);
    EXPECT_EQ(TextAt(panel, "Description"), "Solid Yellow");
    EXPECT_EQ(TextAt(panel, "Price"), "1000");
    EXPECT_FALSE(Active(panel, "OwnedIcon"));
    EXPECT_TRUE(Active(panel, "MoneyIcon"));
    g->ChangePaint(1);
    EXPECT_EQ(TextAt(panel, "Description"), "Black Top");
}

TEST_F(GarageDialogsTest, TheShopAndTheGarageShowTheSameHitPointsForTheSameCar) {
    // Car 1 with a money bumper at the back and an armoured one at the front, and the hood,
    // trunk and doors an earlier garage start gave every car; car 2 not owned.
    for (const char* part : {"hoodIndex", "trunkIndex", "LDoorIndex", "RDoorIndex"}) {
        // Preference keys are the car's name followed by the part, such as car1hoodIndex.
        store.SetInt(std::string("car1") + part, 1);
    }
    store.SetInt("car1prefab", 1);
    store.SetInt("car1frontBumperIndex", 12);
    store.SetInt("car1rearBumperIndex", 3);
    LoadGarage();
    ASSERT_TRUE(ShownCar());
    const std::string inGarage = Figure("SpecsHitpointsText");
    // 80 for the car, 15 and 10 for the bumpers, 5 for each of hood, trunk and doors.
    EXPECT_EQ(inGarage, "125");

    g->OnCarShopClick();
    Frames(2);
    g->carShopCarIndex = 0;
    // A step of 0 refreshes the shop for the index set just above, without moving to another car.
    g->OnCarShopChangeCarClick(0);
    EXPECT_EQ(Figure("SpecsHitpointsText"), inGarage);

    // A car not owned yet comes with its hood, trunk and doors and no bumpers; bought, the
    // garage shows it with the figure the shop gave.
    g->OnCarShopChangeCarClick(1);
    const std::string inShop = Figure("SpecsHitpointsText");
    // The hood, trunk and two doors make up 20 of this at 5 each, with nothing for bumpers.
    EXPECT_EQ(inShop, "120");
    // Far more than the car costs, so the confirming dialog opens and not the one for a short
    // balance.
    g->playerMoney = 100000;
    g->OnCarBuyClick();
    Frames(12);
    Below(engine.Find("SureBuyMenu"), "Box/OK")->GetComponent<Button>()->Press();
    // Leaving the shop brings the garage back, which must now show the car just bought rather than
    // car 1.
    g->OnCarShopBackClick();
    Frames(12);
    ASSERT_TRUE(ShownCar());
    // Without this, a matching figure could belong to the wrong car.
    ASSERT_EQ(ShownCar()->carName, "car2");
    EXPECT_EQ(Figure("SpecsHitpointsText"), inShop);
}

// Shows the main menu, confirms that its buttons can be reached, then opens each dialog over it
// and casts at the same places. Whatever is hit must belong to the dialog.
TEST_F(GarageDialogsTest, AnOpenDialogCoversTheMenusAndTakesThePressesMeantForThem) {
    LoadGarage();
    // LoadGarage ends on the garage panel, so that is put away before the main menu comes up.
    g->MoveMenu(g->garageMenu, false);
    g->MoveMenu(g->mainMenu, true);
    Frames(12);
    const char* behind[] = {"OnExitClick", "OnOptionsClick", "OnNewGameClick",
                            "OnMoneyButtonClick"};
    // Each one's button under the pointer before any dialog opens.
    for (const char* name : behind) {
        GameObject* button = engine.Find(name);
        ASSERT_TRUE(button) << name;
        const Vector2 centre = button->GetComponent<RectTransform>()->CanvasRect().center();
        // Without this first pass, a button that could never be hit would make the later part
        // succeed for the wrong reason.
        EXPECT_EQ(InputTargetAt(engine, centre), button->GetComponent<Selectable>()) << name;
    }
    for (const char* dialogName : {"sureNewGame", "MoneyShop", "SureBuyMenu", "NotEnoughMoney"}) {
        SCOPED_TRACE(dialogName);
        GameObject* dialog = engine.Find(dialogName);
        ASSERT_TRUE(dialog);
        g->MoveMenu(dialog, true);
        Frames(12);
        for (const char* name : behind) {
            const Rect rect = engine.Find(name)->GetComponent<RectTransform>()->CanvasRect();
            // Returns the object that is hit, pressable or not, so a plain backdrop counts as
            // cover too.
            GameObject* hit = RaycastUi(engine, rect.center());
            ASSERT_TRUE(hit) << name;
            // The hit may be the dialog itself or anything inside it, since one of its own buttons
            // may lie over the spot.
            EXPECT_TRUE(hit == dialog || hit->transform().IsChildOf(dialog->transform()))
                << name << " is reached through the dialog, at " << hit->name();
        }
        // Closed and faded out again, so the next dialog has to cover the menu by itself.
        g->MoveMenu(dialog, false);
        Frames(12);
    }
}

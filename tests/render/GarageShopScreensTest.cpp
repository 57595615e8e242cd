// The car shop and the tuning shop drawn through the offscreen driver: the car in view between
// the panels, the panels readable. Set RUSTWING_SCREENSHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/FadeGroup.h"
#include "game/garage/garageScript.h"
#include "tests/render/GameScreenFixture.h"

namespace {

using namespace engine;
using gamescreens::Alpha;
using gamescreens::IsAccent;
using gamescreens::IsBright;

// Pixels of a rect that differ between two frames.
int ChangedPixels(const FrameCapture& before, const FrameCapture& after, const Window& window,
                  Rect rect) {
    int changed = 0;
    const Vector2 drawable = window.drawableSize();
    const CanvasFit fit = FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    const int x0 = static_cast<int>(rect.x * fit.scale);
    const int x1 = static_cast<int>((rect.x + rect.width) * fit.scale);
    const int y0 = static_cast<int>((fit.size.y - rect.y - rect.height) * fit.scale);
    const int y1 = static_cast<int>((fit.size.y - rect.y) * fit.scale);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Color a = before.At(x, y), b = after.At(x, y);
            const float difference =
                std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            changed += difference > 0.15f ? 1 : 0;
        }
    }
    return changed;
}

bool IsMoneyGrey(Color c) {
    const float grey = 0x9F / 255.0f;
    return std::abs(c.r - grey) < 0.05f && std::abs(c.g - grey) < 0.05f &&
           std::abs(c.b - grey) < 0.05f;
}

bool IsOwnedGreen(Color c) {
    const Color green = Color::FromHex(0x5FD17A);
    return std::abs(c.r - green.r) < 0.1f && std::abs(c.g - green.g) < 0.1f &&
           std::abs(c.b - green.b) < 0.1f;
}

class GarageShopScreensTest : public gamescreens::GameScreenTest {
  protected:
    // The garage, started and past its first frame.
    garageScript& Garage() {
        RunUntil([&] { return engine->scenes().activeScene().name() == "garage"; });
        Frames(2);
        GameObject* main = engine->Find("MainObject");
        EXPECT_TRUE(main);
        return *main->GetComponent<garageScript>();
    }
    // The player's way from the name panel to the garage panel with its car (if one is owned).
    garageScript& GaragePanel() {
        garageScript& g = Garage();
        g.OnPlayerNameOkClick();
        Frames(12);
        g.OnSinglePlayerClick();
        Frames(12);
        g.OnRaceTypeSelectClick(0);
        Frames(30);
        return g;
    }
    int Changed(const FrameCapture& before, const FrameCapture& after, Rect rect) {
        return ChangedPixels(before, after, *window, rect);
    }
    // How many framebuffer pixels a canvas rect covers.
    int PixelArea(Rect rect) const {
        const Vector2 drawable = window->drawableSize();
        const float scale =
            FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y)).scale;
        return static_cast<int>(rect.width * rect.height * scale * scale);
    }
    // The stretch of screen between the panels at the sides, top bar and foot.
    static Rect MiddleOfScreen(float left, float right) {
        return Rect{left, 260.0f, right - left, 560.0f};
    }
};

TEST_F(GarageShopScreensTest, TheShopPanelShowsTheCarsNameItsPriceInGreyAndTheBuyButton) {
    garageScript& g = GaragePanel();
    g.OnCarShopClick();
    Frames(120);  // the fades end and the camera glides onto the first car's pivot
    ASSERT_EQ(Alpha(g.carShopMenu), 1.0f);
    const FrameCapture shop = Capture();
    KeepScreenshot("car-shop");
    const Rect buy = RectOf("BuyCar");
    EXPECT_GT(Count(shop, buy, IsAccent), PixelArea(buy) / 3);
    EXPECT_GT(Count(shop, RectOf("CarShopName"), IsBright), 200);
    // Money prices are grey (#9F9F9F), gold ones gold.
    EXPECT_GT(Count(shop, RectOf("carPrice"), IsMoneyGrey), 200);
}

TEST_F(GarageShopScreensTest, EveryShopCarStandsInTheViewOfItsPivot) {
    Open(640, 360);  // a share of the middle of the screen: a quarter of the pixels tells it
    garageScript& g = GaragePanel();
    g.OnCarShopClick();
    Frames(15);
    const int cars = static_cast<int>(g.constants->vehicles.size());
    ASSERT_EQ(static_cast<int>(g.carCameraPivots.size()), cars);
    for (int i = 0; i < cars; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) g.OnCarShopChangeCarClick(1);
        ASSERT_EQ(g.carShopCarIndex, i);
        Advance(100);  // the glide to the next car's pivot; only its end is looked at
        const FrameCapture view = Capture();
        KeepScreenshot("shop-car" + std::to_string(i + 1));
        GameObject* car = engine->Find("shopCar" + std::to_string(i + 1));
        ASSERT_TRUE(car);
        car->SetActive(false);
        Advance(1);
        const FrameCapture empty = Capture();
        car->SetActive(true);
        const Rect middle = MiddleOfScreen(560.0f, 1310.0f);
        EXPECT_GT(Changed(view, empty, middle), PixelArea(middle) / 4);
    }
}

TEST_F(GarageShopScreensTest, TheBodyPartsPanelMarksOwnedPartsWithATick) {
    store->SetInt("car1prefab", 1);
    garageScript& g = GaragePanel();
    g.OnBodyPartsClick();
    Frames(30);
    ASSERT_EQ(Alpha(g.PartsTuning), 1.0f);
    const FrameCapture frame = Capture();
    KeepScreenshot("body-parts");
    // Every garage start hands each car its hood, trunk and doors: each reads owned, with a
    // green tick and the word in green where the grey price was, and its name stays clear.
    auto rectBelow = [&](const char* part, const char* child) {
        return engine->Find(part)
            ->transform()
            .Find(child)
            ->gameObject()
            .GetComponent<RectTransform>()
            ->CanvasRect();
    };
    for (const char* part : {"Hood", "Trunk", "LDoor", "RDoor"}) {
        SCOPED_TRACE(part);
        EXPECT_GT(Count(frame, rectBelow(part, "OwnedIcon"), IsOwnedGreen), 60);
        EXPECT_GT(Count(frame, rectBelow(part, "Price"), IsOwnedGreen), 60);
        EXPECT_LT(Count(frame, rectBelow(part, "Price"), IsMoneyGrey), 10);
        EXPECT_GT(Count(frame, rectBelow(part, "Name"), IsBright), 100);
    }
    EXPECT_GT(Count(frame, RectOf("OnBodyPartsBackClick"), IsBright), 150);
}

TEST_F(GarageShopScreensTest, TheEnginePanelStandsLeftOfTheCarAndDimsTheLevelsNotOnOffer) {
    store->SetInt("car1prefab", 1);
    garageScript& g = GaragePanel();
    KeepScreenshot("garage-panel");
    g.OnGeneralTuningClick();
    Frames(15);  // opening a panel stops the fades still running
    g.OnEngineTuningClick();
    Frames(120);
    ASSERT_EQ(Alpha(g.engineTuning), 1.0f);
    ASSERT_TRUE(g.currentVehicle);

    const FrameCapture tuning = Capture();
    KeepScreenshot("engine-tuning");
    // Only the first level is on offer to a car without tuning: its line reads bright, the
    // others are dimmed.
    GameObject* panel = &g.engineTuning->transform().Find("Panel")->gameObject();
    auto stageRect = [&](const char* stage) {
        return panel->transform()
            .Find(stage)
            ->gameObject()
            .GetComponent<RectTransform>()
            ->CanvasRect();
    };
    EXPECT_GT(Count(tuning, stageRect("Stage1"), IsBright), 150);
    EXPECT_LT(Count(tuning, stageRect("Stage2"), IsBright), 10);

    // The car stays in view between the panel and its figures.
    g.currentVehicle->SetActive(false);
    Frames(1);
    const FrameCapture empty = Capture();
    const Rect middle = MiddleOfScreen(620.0f, 1440.0f);
    EXPECT_GT(Changed(tuning, empty, middle), PixelArea(middle) / 5);
}

TEST_F(GarageShopScreensTest, EveryTuningViewpointKeepsTheCarInView) {
    store->SetInt("car1prefab", 1);
    garageScript& g = GaragePanel();
    g.MoveMenu(g.garageMenu, false);  // the views are for the tuning panels, not the hub's
    g.isOrbit = false;
    ASSERT_TRUE(g.currentVehicle);
    for (const char* name : {"PaintPivot", "EnginePivot", "BrakePivot", "ControlPivot",
                             "WheelsPivot", "FBPivot", "RBPivot"}) {
        SCOPED_TRACE(name);
        GameObject* pivot = engine->Find(name);
        ASSERT_TRUE(pivot);
        g.currentTarget = pivot;
        g.mainCamera->transform().SetPositionAndRotation(pivot->transform().position(),
                                                         pivot->transform().rotation());
        Frames(12);
        const FrameCapture view = Capture();
        KeepScreenshot(std::string("view-") + name);
        g.currentVehicle->SetActive(false);
        Frames(1);
        const FrameCapture empty = Capture();
        g.currentVehicle->SetActive(true);
        // The part in view fills the screen between the tuning panel and the car's figures
        // (drawn at full resolution: its outline is no longer widened by upscaling).
        const Rect middle = MiddleOfScreen(640.0f, 1440.0f);
        EXPECT_GT(Changed(view, empty, middle), PixelArea(middle) * 3 / 10);
    }
}

TEST_F(GarageShopScreensTest, ThePurchaseQuestionDrawsOverTheBodyPanel) {
    store->SetInt("car1prefab", 1);
    garageScript& g = GaragePanel();
    g.OnGeneralTuningClick();
    Frames(15);
    g.OnBodyTuningClick();
    Frames(15);  // a mode switch stops the panel's fade where it is
    g.OnFrontBumperTuningClick();
    Frames(120);
    ASSERT_EQ(Alpha(g.bodyTuning), 1.0f);
    const FrameCapture browsing = Capture();
    KeepScreenshot("body-tuning");
    // The mode in use is lit on its tab.
    const Rect tab = RectOf("OnFrontBumperTuningClick");
    const int lit = PixelArea(tab) / 3;
    EXPECT_GT(Count(browsing, tab, IsAccent), lit);

    g.TryBuyEngineTuning(1);
    Frames(20);
    GameObject* sure = engine->Find("SureBuyMenu");
    ASSERT_EQ(Alpha(sure), 1.0f);
    const FrameCapture asking = Capture();
    KeepScreenshot("sure-buy");
    const Rect ok =
        sure->transform().Find("Box/OK")->gameObject().GetComponent<RectTransform>()->CanvasRect();
    EXPECT_GT(Count(asking, ok, IsAccent), PixelArea(ok) / 3);
    // Everything behind the question is dimmed, the lit tab too.
    EXPECT_LT(Count(asking, tab, IsAccent), lit / 10);
}

TEST_F(GarageShopScreensTest, WithNoCarTheNotePointsAtTheShopButton) {
    GaragePanel();
    ASSERT_EQ(Alpha(engine->Find("BuyFirstCar")), 1.0f);
    const FrameCapture frame = Capture();
    KeepScreenshot("buy-first-car");
    const Rect note = RectOf("BuyFirstCar");
    const Rect shop = RectOf("OnCarShopClick");
    // The note stands right over the shop button.
    EXPECT_NEAR(note.x + 200.0f, shop.x + shop.width * 0.5f, 1.0f);
    EXPECT_GT(note.y, shop.y + shop.height);
    EXPECT_GT(Count(frame, note, IsBright), 500);
}

}  // namespace

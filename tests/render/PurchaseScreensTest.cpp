// The purchase dialogs, the tuning levels and the labels that must fit, drawn through the
// offscreen driver in a small window: what the player reads before paying. Set
// RUSTWING_SCREENSHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/garage/garageScript.h"
#include "tests/render/GameScreenFixture.h"

namespace {

using namespace engine;
using gamescreens::Alpha;
using gamescreens::IsBright;

bool Near(Color c, uint32_t hex, float tolerance = 0.06f) {
    const Color want = Color::FromHex(hex);
    return std::abs(c.r - want.r) < tolerance && std::abs(c.g - want.g) < tolerance &&
           std::abs(c.b - want.b) < tolerance;
}
bool IsMoneyGrey(Color c) {
    return Near(c, 0x9F9F9F);
}
bool IsGold(Color c) {
    return Near(c, 0xE0BC12, 0.1f);
}
bool IsOwnedGreen(Color c) {
    return Near(c, 0x5FD17A, 0.1f);
}
// Anything a player could still make out behind a dialog's backdrop.
bool IsVisible(Color c) {
    return c.r > 0.3f || c.g > 0.3f || c.b > 0.3f;
}
bool IsVisibleAccent(Color c) {
    return c.r > 0.3f && c.b < 0.1f && c.g < c.r * 0.7f;
}

class PurchaseScreensTest : public gamescreens::GameScreenTest {
  protected:
    PurchaseScreensTest() {
        windowWidth = 960;
        windowHeight = 540;
    }
    garageScript& Garage() {
        RunUntil([&] { return engine->scenes().activeScene().name() == "garage"; });
        Frames(2);
        return *engine->Find("MainObject")->GetComponent<garageScript>();
    }
    // The canvas rect of the object at path below root.
    Rect RectAt(GameObject* root, const std::string& path) {
        Transform* found = root ? root->transform().Find(path) : nullptr;
        EXPECT_TRUE(found) << path;
        return found ? found->gameObject().GetComponent<RectTransform>()->CanvasRect() : Rect{};
    }
    int PixelArea(Rect rect) const {
        const Vector2 drawable = window->drawableSize();
        const float scale =
            FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y)).scale;
        return static_cast<int>(rect.width * rect.height * scale * scale);
    }
    // How tall, in canvas units, the pixels of a rect that pass the test stand.
    float InkHeight(const FrameCapture& frame, Rect rect, const std::function<bool(Color)>& test) {
        const Vector2 drawable = window->drawableSize();
        const CanvasFit fit = FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
        const int x0 = static_cast<int>(rect.x * fit.scale);
        const int x1 = static_cast<int>((rect.x + rect.width) * fit.scale);
        const int y0 = static_cast<int>((fit.size.y - rect.y - rect.height) * fit.scale);
        const int y1 = static_cast<int>((fit.size.y - rect.y) * fit.scale);
        int top = -1, bottom = -1;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (!test(frame.At(x, y))) continue;
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
        return top < 0 ? 0.0f : static_cast<float>(bottom - top + 1) / fit.scale;
    }
    void Open(GameObject* dialog) {
        RunUntil([&] { return Alpha(dialog) == 1.0f; }, 30);
        Frames(1);
    }
};

TEST_F(PurchaseScreensTest, TheBuyQuestionShowsThePriceInItsCurrencyOverAHiddenTuningPanel) {
    store->SetInt("car1prefab", 1);
    store->SetInt("car1engineTuningIndex", 3);
    store->SetInt("playerGold", 10);
    garageScript& g = Garage();
    g.OnPlayerNameOkClick();
    g.OnMultiplayerClick();  // straight to the garage panel with the car on show
    Frames(12);
    g.OnGeneralTuningClick();
    Frames(12);
    g.OnEngineTuningClick();
    RunUntil([&] { return Alpha(g.engineTuning) == 1.0f; }, 30);
    Frames(1);

    // Levels 1 to 3 bought: a green tick and OWNED, as clear as the level on sale.
    const FrameCapture tuning = Capture();
    KeepScreenshot("engine-tuning-owned");
    GameObject* panel = &g.engineTuning->transform().Find("Panel")->gameObject();
    for (const char* owned : {"Stage1", "Stage3"}) {
        SCOPED_TRACE(owned);
        EXPECT_GT(Count(tuning, RectAt(panel, std::string(owned) + "/OwnedIcon"), IsOwnedGreen),
                  40);
        EXPECT_GT(Count(tuning, RectAt(panel, std::string(owned) + "/Price"), IsOwnedGreen), 40);
        EXPECT_GT(Count(tuning, RectAt(panel, std::string(owned) + "/Effect"), IsBright), 80);
    }
    EXPECT_GT(Count(tuning, RectAt(panel, "Stage4/Price"), IsGold), 10);
    EXPECT_GT(Count(tuning, RectAt(panel, "Stage4/MoneyIcon"), IsGold), 40);

    // The gold level: the question, its price in gold with the gold bar alone.
    g.TryBuyEngineTuning(4);
    GameObject* sure = engine->Find("SureBuyMenu");
    Open(sure);
    const FrameCapture gold = Capture();
    KeepScreenshot("sure-buy-gold");
    const Rect icon = RectAt(sure, "Box/GoldIcon");
    EXPECT_GT(Count(gold, RectAt(sure, "Box/Title"), IsBright), 300);
    EXPECT_GT(Count(gold, RectAt(sure, "Box/Price"), IsGold), 80);
    EXPECT_GT(Count(gold, icon, IsGold), PixelArea(icon) / 12);
    EXPECT_GT(Count(gold, RectAt(sure, "Box/Detail"), IsBright), 150);
    // Behind the backdrop nothing reads: neither the ticks nor the lit tab.
    EXPECT_EQ(Count(gold, RectAt(panel, "Stage1/OwnedIcon"), IsVisible), 0);
    EXPECT_EQ(Count(gold, RectOf("OnEngineTuningClick"), IsVisible), 0);

    // A money level: the coin alone, the price in grey.
    sure->transform().Find("Box/NO")->gameObject().GetComponent<Button>()->Press();
    Frames(12);
    g.TryBuyBrakesTuning(1);
    Open(sure);
    const FrameCapture money = Capture();
    KeepScreenshot("sure-buy-money");
    EXPECT_GT(Count(money, RectAt(sure, "Box/Price"), IsMoneyGrey), 80);
    EXPECT_GT(Count(money, RectAt(sure, "Box/MoneyIcon"), IsMoneyGrey), 20);
    EXPECT_EQ(Count(money, RectAt(sure, "Box/MoneyIcon"), IsGold), 0);
}

TEST_F(PurchaseScreensTest, LongLabelsFitAndTheNewGameQuestionHidesTheMainMenu) {
    // The longest name the field takes, in the widest letters, some beyond ASCII.
    store->SetString("playerName", "WWWWWWWWǄǄǄǄЩЩЩЩ");
    garageScript& g = Garage();
    GameObject* nameMenu = g.playerNameMenu;
    RunUntil([&] { return Alpha(nameMenu) == 1.0f; }, 30);
    Frames(1);
    const FrameCapture named = Capture();
    KeepScreenshot("long-name");
    // Each label shows the name on one line inside its rect.
    struct Label {
        const char* name;
        float fontSize;
    };
    for (const Label& label : {Label{"PlayerNameTopText", 40}, Label{"playerNameText", 48}}) {
        SCOPED_TRACE(label.name);
        const Rect rect = RectOf(label.name);
        EXPECT_GT(Count(named, rect, IsBright), 300);
        const Rect around{rect.x - 20, rect.y - 60, rect.width + 40, rect.height + 120};
        EXPECT_LT(InkHeight(named, around, IsBright), label.fontSize * 1.25f) << "a second line";
    }

    g.OnPlayerNameOkClick();
    RunUntil([&] { return Alpha(g.mainMenu) == 1.0f; }, 30);
    g.OnNewGameClick();
    Open(g.sureNewGame);
    const FrameCapture asking = Capture();
    KeepScreenshot("new-game-question");
    // The menu's orange title, partly under the question's box, does not read beside it.
    const Rect title = RectAt(g.mainMenu, "Title");
    EXPECT_EQ(Count(asking, title, IsVisibleAccent), 0) << "the menu's title reads through";
    EXPECT_EQ(Count(asking, RectOf("OnExitClick"), IsVisible), 0) << "EXIT reads through";
    EXPECT_GT(Count(asking, RectAt(g.sureNewGame, "Box/Title"), IsBright), 300);

    // The money shop's reward on one line beside its coin.
    g.OnNewGameNoClick();
    Frames(12);
    GameObject* shop = engine->Find("MoneyShop");
    ASSERT_TRUE(shop);
    g.MoveMenu(shop, true);
    Open(shop);
    const FrameCapture reward = Capture();
    KeepScreenshot("money-shop");
    const Rect line = RectAt(shop, "Box/MoneyShopReward");
    EXPECT_GT(Count(reward, line, IsMoneyGrey), 300);
    EXPECT_LT(
        InkHeight(reward, Rect{line.x, line.y - 100, line.width, line.height + 100}, IsMoneyGrey),
        80 * 1.1f);
}

}  // namespace

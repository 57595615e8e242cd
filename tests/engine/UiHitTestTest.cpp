#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace engine {
namespace {

const Vector2 kMiddle{960, 540};

// A menu canvas with a "Play" button in the middle and, drawn over everything, a stretched
// "Overlay" panel that starts hidden.
class UiHitTestTest : public ::testing::Test {
  protected:
    Engine engine;
    GameObject* canvas = CreateCanvas(engine, "Menu");
    GameObject* play = CreateButton(engine, &canvas->transform(), "Play", {}, "PLAY");
    GameObject* overlay = [this] {
        UiRect full;
        full.stretch = true;
        GameObject* panel =
            CreatePanel(engine, &canvas->transform(), "Overlay", full, Color{0, 0, 0, 0.5f});
        panel->SetActive(false);
        return panel;
    }();
    Button* playButton = play->GetComponent<Button>();
};

TEST_F(UiHitTestTest, ButtonUnderThePointerIsTheTarget) {
    EXPECT_EQ(RaycastUi(engine, kMiddle), play);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), playButton);
    EXPECT_EQ(RaycastUi(engine, {10, 10}), nullptr);
    EXPECT_EQ(InputTargetAt(engine, {10, 10}), nullptr);
}

TEST_F(UiHitTestTest, LabelWithoutRaycastTargetLetsTheButtonTakeThePointer) {
    // The factory's label covers the whole button.
    EXPECT_EQ(RaycastUi(engine, kMiddle), play);
}

TEST_F(UiHitTestTest, HitOnAChildGraphicGoesUpToItsButton) {
    UiRect corner;
    corner.size = {20, 20};
    GameObject* icon = CreateImage(engine, &play->transform(), "Icon", corner, "star", {});
    EXPECT_EQ(RaycastUi(engine, kMiddle), icon);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), playButton);
}

TEST_F(UiHitTestTest, LaterSiblingIsOnTop) {
    overlay->SetActive(true);
    EXPECT_EQ(RaycastUi(engine, kMiddle), overlay);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), nullptr);

    overlay->transform().SetSiblingIndex(0);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), playButton);
}

TEST_F(UiHitTestTest, PanelThatDoesNotBlockRaycastsLetsThePointerThrough) {
    overlay->SetActive(true);
    auto* group = overlay->GetComponent<FadeGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(InputTargetAt(engine, kMiddle), playButton);

    // A disabled group has no say.
    group->SetEnabled(false);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), nullptr);
}

TEST_F(UiHitTestTest, GroupThatDoesNotBlockRaycastsSkipsItsWholeSubtree) {
    overlay->SetActive(true);
    overlay->GetComponent<FadeGroup>()->blocksRaycasts = false;
    GameObject* close = CreateButton(engine, &overlay->transform(), "Close", {}, "X");
    EXPECT_FALSE(GroupsBlockRaycasts(*close));
    EXPECT_EQ(InputTargetAt(engine, kMiddle), playButton);
}

TEST_F(UiHitTestTest, NonInteractableButtonSwallowsThePointer) {
    playButton->interactable = false;
    EXPECT_EQ(RaycastUi(engine, kMiddle), play);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), nullptr);

    // Nor does a button below it get the press.
    GameObject* below = CreateButton(engine, &canvas->transform(), "Below", {}, "");
    below->transform().SetSiblingIndex(0);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), nullptr);
}

TEST_F(UiHitTestTest, GroupThatIsNotInteractableStopsItsButtons) {
    UiRect full;
    full.stretch = true;
    GameObject* panel = CreatePanel(engine, &canvas->transform(), "Shop", full, {});
    GameObject* buy = CreateButton(engine, &panel->transform(), "Buy", {}, "BUY");
    EXPECT_EQ(InputTargetAt(engine, kMiddle), buy->GetComponent<Button>());

    panel->GetComponent<FadeGroup>()->interactable = false;
    EXPECT_EQ(RaycastUi(engine, kMiddle), buy);
    EXPECT_EQ(InputTargetAt(engine, kMiddle), nullptr);
    EXPECT_FALSE(buy->GetComponent<Button>()->IsInteractableNow());
}

TEST_F(UiHitTestTest, InactiveDisabledAndDestroyedGraphicsAreNeverHit) {
    play->SetActive(false);
    EXPECT_EQ(RaycastUi(engine, kMiddle), nullptr);
    play->SetActive(true);

    canvas->SetActive(false);
    EXPECT_EQ(RaycastUi(engine, kMiddle), nullptr);
    canvas->SetActive(true);

    play->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(RaycastUi(engine, kMiddle), nullptr);
    play->GetComponent<Image>()->SetEnabled(true);

    play->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(RaycastUi(engine, kMiddle), nullptr);
    play->GetComponent<Image>()->raycastTarget = true;

    canvas->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(RaycastUi(engine, kMiddle), nullptr);
    canvas->GetComponent<Canvas>()->SetEnabled(true);

    engine.Destroy(play);  // removed at the end of the frame, no input before that
    EXPECT_EQ(RaycastUi(engine, kMiddle), nullptr);
}

TEST_F(UiHitTestTest, HigherSortOrderCanvasIsOnTopWhateverItsCreationOrder) {
    UiRect full;
    full.stretch = true;
    // The popup canvas is created after the menu but sorts below it.
    GameObject* below = CreateCanvas(engine, "Below", -1);
    GameObject* belowPanel = CreatePanel(engine, &below->transform(), "Panel", full, {});
    EXPECT_EQ(RaycastUi(engine, kMiddle), play);
    EXPECT_EQ(RaycastUi(engine, {10, 10}), belowPanel);

    GameObject* popup = CreateCanvas(engine, "Popup", 10);
    GameObject* popupPanel = CreatePanel(engine, &popup->transform(), "Panel", full, {});
    EXPECT_EQ(RaycastUi(engine, kMiddle), popupPanel);

    popup->GetComponent<Canvas>()->sortOrder = -5;
    EXPECT_EQ(RaycastUi(engine, {10, 10}), belowPanel);

    // Equal sort orders: the later canvas is on top.
    below->GetComponent<Canvas>()->sortOrder = 0;
    EXPECT_EQ(RaycastUi(engine, kMiddle), belowPanel);
}

TEST_F(UiHitTestTest, KeptCanvasesTakeInputToo) {
    GameObject* kept = CreateCanvas(engine, "Loading", 100);
    UiRect full;
    full.stretch = true;
    GameObject* panel = CreatePanel(engine, &kept->transform(), "Panel", full, {});
    engine.DontDestroyOnLoad(kept);
    EXPECT_EQ(RaycastUi(engine, kMiddle), panel);
}

// A window pixel reaches the element drawn there, whatever the window's shape: a "Back"
// button in the top-right corner, a "Menu" panel button in the middle.
TEST(UiWindowHitTest, WindowPixelsHitWhatIsDrawnThereAtEveryShape) {
    Engine engine;
    CanvasScreen screen;
    engine.Provide<CanvasScreen>(&screen);
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    UiRect cornerRect;
    cornerRect.anchor = {1, 1};
    cornerRect.position = {-20, -20};
    cornerRect.size = {120, 120};
    GameObject* back = CreateButton(engine, &canvas->transform(), "Back", cornerRect, "X");
    UiRect middleRect;
    middleRect.size = {400, 160};
    GameObject* menu = CreateButton(engine, &canvas->transform(), "Menu", middleRect, "MENU");

    const struct {
        const char* name;
        int width, height;
    } shapes[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}, {"21:9", 2520, 1080},
                  {"9:16", 720, 1280}, {"1:1", 600, 600},  {"32:9", 3840, 1080},
                  {"tiny", 160, 90}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        screen.SetWindowSize(shape.width, shape.height);
        const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
        const float scale = screen.fit().scale;
        // 80 canvas units in from the top-right corner of the window: the corner button.
        const Vector2 nearCorner{w - 80 * scale, 80 * scale};
        EXPECT_EQ(RaycastUi(engine, WindowToCanvas(nearCorner, shape.width, shape.height)), back);
        EXPECT_EQ(RaycastUi(engine, WindowToCanvas({w / 2, h / 2}, shape.width, shape.height)),
                  menu);
        // Far from both, in the bottom-left corner: nothing.
        EXPECT_EQ(RaycastUi(engine, WindowToCanvas({2, h - 2}, shape.width, shape.height)),
                  nullptr);
    }
}

// Where the canvas shows its elements smaller against the screen's shorter side (narrower
// than 16:9), a button also takes presses just outside its drawn rect, as far as it would
// reach at the reference shape; nothing changes at 16:9.
class UiTouchTargetTest : public ::testing::Test {
  protected:
    UiTouchTargetTest() {
        engine.Provide<CanvasScreen>(&screen);
        // Two 120-unit buttons side by side with a 20-unit gap, in the middle of the canvas.
        left = AddButton("Left", {-70, 0});
        right = AddButton("Right", {70, 0});
    }
    GameObject* AddButton(const char* name, Vector2 position) {
        UiRect rect;
        rect.position = position;
        rect.size = {120, 120};
        return CreateButton(engine, &canvas->transform(), name, rect, "");
    }
    // A canvas point relative to the canvas's centre.
    Vector2 At(float x, float y) const { return screen.fit().size * 0.5f + Vector2(x, y); }

    Engine engine;
    CanvasScreen screen;
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    GameObject* left = nullptr;
    GameObject* right = nullptr;
};

TEST_F(UiTouchTargetTest, ButtonsReachFurtherOnNarrowScreensOnly) {
    const struct {
        const char* name;
        int width, height;
        bool grows;
    } shapes[] = {{"16:9", 1280, 720, false},
                  {"21:9", 2520, 1080, false},
                  {"4:3", 1024, 768, true},
                  {"9:16", 720, 1280, true}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        screen.SetWindowSize(shape.width, shape.height);
        // 10 units above the right button's top edge (at 4:3 it reaches 20 units further).
        EXPECT_EQ(RaycastUi(engine, At(70, 70)), shape.grows ? right : nullptr);
        EXPECT_EQ(InputTargetAt(engine, At(70, 70)),
                  shape.grows ? right->GetComponent<Button>() : nullptr);
        // Well away from both: nothing, grown or not.
        EXPECT_EQ(RaycastUi(engine, At(0, 300)), nullptr);
    }
}

TEST_F(UiTouchTargetTest, APressOnAButtonItselfWinsAndTheNearestGrownOneTakesTheRest) {
    screen.SetWindowSize(1024, 768);
    // Inside the left button's own rect, though within the right one's grown reach: the left.
    EXPECT_EQ(RaycastUi(engine, At(-12, 0)), left);
    // In the gap, nearer the right button: the right one; nearer the left: the left one.
    EXPECT_EQ(RaycastUi(engine, At(8, 0)), right);
    EXPECT_EQ(RaycastUi(engine, At(-8, 0)), left);
}

TEST_F(UiTouchTargetTest, GrownReachStopsAtWhatIsDrawnAboveAndAtButtonsThatTakeNoInput) {
    screen.SetWindowSize(1024, 768);
    // A dialog drawn over the buttons: its own panel takes the press, not a grown button.
    UiRect dialogRect;
    dialogRect.position = {0, 200};
    dialogRect.size = {600, 260};
    GameObject* dialog =
        CreatePanel(engine, &canvas->transform(), "Dialog", dialogRect, Color{0, 0, 0, 1});
    EXPECT_EQ(RaycastUi(engine, At(70, 75)), dialog);
    dialog->SetActive(false);
    EXPECT_EQ(RaycastUi(engine, At(70, 75)), right);
    // A button that takes no input does not reach beyond itself.
    right->GetComponent<Button>()->interactable = false;
    EXPECT_EQ(RaycastUi(engine, At(70, 75)), nullptr);
}

TEST(UiFadeGroup, AlphaMultipliesAndFlagsAreAndedDownTheTree) {
    Engine engine;
    GameObject* outer = engine.CreateObject("Outer");
    GameObject* middle = engine.CreateObject("Middle", &outer->transform());
    GameObject* inner = engine.CreateObject("Inner", &middle->transform());
    auto* outerGroup = outer->AddComponent<FadeGroup>();
    auto* innerGroup = inner->AddComponent<FadeGroup>();
    outerGroup->alpha = 0.5f;
    innerGroup->alpha = 0.5f;
    EXPECT_FLOAT_EQ(EffectiveAlpha(*inner), 0.25f);
    EXPECT_FLOAT_EQ(EffectiveAlpha(*middle), 0.5f);

    outerGroup->interactable = false;
    EXPECT_FALSE(GroupsAllowInteraction(*inner));
    // An inner group cannot switch back on what an outer one switched off.
    innerGroup->interactable = true;
    EXPECT_FALSE(GroupsAllowInteraction(*inner));
    outerGroup->interactable = true;
    innerGroup->interactable = false;
    EXPECT_TRUE(GroupsAllowInteraction(*middle));
    EXPECT_FALSE(GroupsAllowInteraction(*inner));

    innerGroup->blocksRaycasts = false;
    EXPECT_FALSE(GroupsBlockRaycasts(*inner));
    EXPECT_TRUE(GroupsBlockRaycasts(*middle));
}

}  // namespace
}  // namespace engine

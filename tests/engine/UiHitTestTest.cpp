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

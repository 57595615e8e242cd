/*
 * Checks that the UI builder functions give back object trees with the expected components, child
 * names, parents and starting values. Each test starts with its own engine and root canvas, builds
 * elements beneath that canvas and reads them back through components and transform paths. Several
 * tests then change a value through the component and look at the child objects again, which shows
 * that the two are wired together. The last test calls the same builders from a registered scene
 * builder, so the objects end up in the loaded scene instead.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"

namespace engine {
namespace {

class UiFactoryTest : public ::testing::Test {
  protected:
    // Gives null both when the path leads nowhere and when the object found there has no T, so
    // tests that read through the result assert on it first.
    template <class T>
    T* Child(GameObject* object, const char* path) {
        Transform* child = object->transform().Find(path);
        return child ? child->gameObject().GetComponent<T>() : nullptr;
    }

    // Must stay above canvas: members are initialised in declaration order, and CreateCanvas needs
    // a constructed engine. Googletest makes a new fixture for each test, so no objects carry
    // over.
    Engine engine;
    GameObject* canvas = CreateCanvas(engine, "Canvas", 3);
};

TEST_F(UiFactoryTest, CanvasIsARootCoveringTheReferenceSize) {
    EXPECT_EQ(canvas->transform().parent(), nullptr);
    EXPECT_EQ(canvas->GetComponent<Canvas>()->sortOrder, 3);
    const Rect rect = canvas->GetComponent<RectTransform>()->CanvasRect();
    // No CanvasScreen is provided to this engine, so the canvas takes the reference size rather
    // than a window's.
    EXPECT_EQ(rect, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(engine.Find("Canvas"), canvas);
}

TEST_F(UiFactoryTest, UiRectAnchorIsAlsoThePivot) {
    UiRect topLeft;
    topLeft.anchor = {0, 1};
    topLeft.position = {20, -20};
    topLeft.size = {200, 50};
    GameObject* title = CreateText(engine, &canvas->transform(), "Title", topLeft, "GARAGE", 64);
    // Anchor (0, 1) is the canvas point (0, 1080), and the position moves it to (20, 1060). As the
    // pivot is the same corner, that point is the top-left of the text, so its bottom edge is at
    // 1060 - 50 = 1010.
    EXPECT_EQ(title->GetComponent<RectTransform>()->CanvasRect(), (Rect{20, 1010, 200, 50}));
    EXPECT_EQ(title->GetComponent<Text>()->text, "GARAGE");
    EXPECT_EQ(title->GetComponent<Text>()->fontSize, 64);

    UiRect stretched;
    stretched.stretch = true;
    stretched.position = {500, 500};  // ignored when stretched
    GameObject* back = CreateImage(engine, &title->transform(), "Back", stretched, "bg", {});
    // The parent is the title, not the canvas, so stretching gives the title's rect.
    EXPECT_EQ(back->GetComponent<RectTransform>()->CanvasRect(), (Rect{20, 1010, 200, 50}));
    EXPECT_EQ(back->GetComponent<Image>()->sprite, "bg");
}

TEST_F(UiFactoryTest, PanelHasABackgroundAndAFadeGroup) {
    GameObject* panel =
        CreatePanel(engine, &canvas->transform(), "Shop", {}, Color::FromHex(0x203040, 0.8f));
    EXPECT_EQ(panel->transform().parent(), &canvas->transform());
    EXPECT_EQ(panel->GetComponent<Image>()->color, Color::FromHex(0x203040, 0.8f));
    EXPECT_NE(panel->GetComponent<FadeGroup>(), nullptr);
}

TEST_F(UiFactoryTest, ButtonHasItsLabelInAChildNamedText) {
    GameObject* button = CreateButton(engine, &canvas->transform(), "Buy", {}, "BUY");
    EXPECT_NE(button->GetComponent<Button>(), nullptr);
    EXPECT_NE(button->GetComponent<Image>(), nullptr);
    // Found by the name it was given, with its label as a child of its own, under the name a
    // script's path ("Buy/Text") takes to reach it.
    EXPECT_EQ(engine.Find("Buy"), button);
    Text* label = Child<Text>(button, "Text");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "BUY");
    EXPECT_EQ(label->transform().parent(), &button->transform());
    EXPECT_EQ(button->GetComponentsInChildren<Text>().size(), 1u) << "the button has one label";
}

TEST_F(UiFactoryTest, InputFieldShowsItsTextAndPlaceholder) {
    GameObject* object = CreateInputField(engine, &canvas->transform(), "Name", {}, "Nickname");
    auto* field = object->GetComponent<InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textComponent, Child<Text>(object, "Text"));
    ASSERT_NE(Child<Text>(object, "Placeholder"), nullptr);
    EXPECT_EQ(Child<Text>(object, "Placeholder")->text, "Nickname");
    GameObject& placeholder = object->transform().Find("Placeholder")->gameObject();
    EXPECT_TRUE(placeholder.activeSelf());

    // No frame runs before the checks: SetText itself has to update the label and hide the
    // placeholder.
    field->SetText("Ann");
    EXPECT_EQ(field->textComponent->text, "Ann");
    EXPECT_FALSE(placeholder.activeSelf());
}

TEST_F(UiFactoryTest, SliderHasFillAndHandleInStepWithItsValue) {
    GameObject* object = CreateSlider(engine, &canvas->transform(), "Volume", {}, 0, 4, 1);
    auto* slider = object->GetComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->minValue, 0);
    EXPECT_FLOAT_EQ(slider->maxValue, 4);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    auto* fill = Child<RectTransform>(object, "Fill");
    auto* handle = Child<RectTransform>(object, "Handle");
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(handle, nullptr);
    // The fill's right edge is the value's share of the range: (1 - 0) / (4 - 0) = 0.25. At 3 it
    // is 0.75, and the handle's anchor moves to the same place.
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    slider->SetValue(3);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.75f);
    EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.75f);
}

TEST_F(UiFactoryTest, ToggleCheckmarkIsShownOnlyWhileOn) {
    GameObject* off = CreateToggle(engine, &canvas->transform(), "Music", {}, false);
    GameObject* on = CreateToggle(engine, &canvas->transform(), "Sound", {}, true);
    // Find has to reach the checkmark even while it is inactive, since the result is dereferenced
    // at once. The reference is used again after SetIsOn, which switches this same object on.
    GameObject& offMark = off->transform().Find("Checkmark")->gameObject();
    GameObject& onMark = on->transform().Find("Checkmark")->gameObject();
    EXPECT_FALSE(offMark.activeSelf());
    EXPECT_TRUE(onMark.activeSelf());
    EXPECT_TRUE(on->GetComponent<Toggle>()->isOn());

    off->GetComponent<Toggle>()->SetIsOn(true);
    EXPECT_TRUE(offMark.activeSelf());
}

TEST_F(UiFactoryTest, BuildersInsideASceneBuilderMakeThatScenesObjects) {
    // The builder takes its engine from the build argument and captures nothing, so it does not
    // depend on the fixture's canvas.
    engine.scenes().Register("Menu", [](SceneBuild& build) {
        Engine& e = build.engine();
        GameObject* menuCanvas = CreateCanvas(e, "MenuCanvas");
        CreateButton(e, &menuCanvas->transform(), "Play", {}, "PLAY");
        // Fields set by the builder hold once the scene is live.
        CreateToggle(e, &menuCanvas->transform(), "Music", {}, true);
    });
    engine.scenes().LoadScene("Menu");
    engine.Frame(1.0f / 60.0f);
    Scene& scene = engine.scenes().activeScene();
    ASSERT_EQ(scene.name(), "Menu");
    // The button and toggle hang under MenuCanvas, and the fixture's own canvas is not part of
    // this scene, which leaves a single root.
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0]->name(), "MenuCanvas");
    ASSERT_NE(scene.Find("Play"), nullptr);
    EXPECT_TRUE(scene.Find("Play")->GetComponent<Button>()->IsInteractableNow());
    GameObject* music = scene.Find("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->GetComponent<Toggle>()->isOn());
    EXPECT_TRUE(music->transform().Find("Checkmark")->gameObject().activeSelf());
}

}  // namespace
}  // namespace engine

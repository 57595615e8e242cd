/*
 * Drives the UI the way a player does: pointer events, text and keys are queued on Input, and
 * engine.Frame lets the event system deliver them to the controls. The event system remembers
 * between frames which control each pointer pressed and which field has the focus, and many tests
 * change the UI while such a press or focus is pending. A control has to be usable at the moment
 * of delivery, not just when the press began. Positions are taken from the controls' canvas
 * rectangles, so events land where the layout really puts them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiFactory.h"

namespace engine {
namespace {

using Type = PointerEvent::Type;

UiRect At(Vector2 position, Vector2 size) {
    UiRect rect;
    rect.position = position;
    rect.size = size;
    return rect;
}

// A canvas with a "Menu" panel holding a button, a toggle, a slider and two input fields, each
// in its own place; the UI is driven only through queued input and frames.
class UiEventSystemTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    Vector2 CentreOf(GameObject* object) {
        return object->GetComponent<RectTransform>()->CanvasRect().center();
    }
    // Only queues the event. Several calls before one Frame are handled in that frame, in the
    // order queued.
    void Pointer(Type type, Vector2 position, int pointerId = 0) {
        input.QueuePointer({type, position, pointerId});
    }
    void ClickAndRun(GameObject* object) {
        // Queues a press and a release at the same point, so one frame completes the click.
        input.QueueClick(CentreOf(object));
        engine.Frame(kFrame);
    }

    // The initialisers below use the members above them: the systems need the engine, the menu
    // needs the canvas, and the controls need the menu. Keep this order.
    Engine engine;
    Input& input = engine.AddSystem<Input>();
    UiEventSystem& events = engine.AddSystem<UiEventSystem>(engine);
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    GameObject* menu = [this] {
        UiRect full;
        full.stretch = true;
        return CreatePanel(engine, &canvas->transform(), "Menu", full, {});
    }();
    GameObject* play =
        CreateButton(engine, &menu->transform(), "Play", At({0, 300}, {300, 100}), "PLAY");
    GameObject* music =
        CreateToggle(engine, &menu->transform(), "Music", At({0, 150}, {60, 60}), false);
    // Runs from 0 to 10 and starts at 5, so an unwanted drag shows as any value other than 5.
    GameObject* volume =
        CreateSlider(engine, &menu->transform(), "Volume", At({0, 0}, {400, 40}), 0, 10, 5);
    GameObject* name =
        CreateInputField(engine, &menu->transform(), "Name", At({0, -150}, {400, 60}), "Your name");
    GameObject* room =
        CreateInputField(engine, &menu->transform(), "Room", At({0, -300}, {400, 60}), "Room");
    int clicks = 0;

    void SetUp() override {
        play->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    }
};

TEST_F(UiEventSystemTest, PressAndReleaseOnTheSameButtonClicksOnce) {
    ClickAndRun(play);
    EXPECT_EQ(clicks, 1);
    // A further frame without input must not replay the click: the queue was emptied by the first.
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventSystemTest, PressAndReleaseInDifferentFramesClicks) {
    Pointer(Type::Down, CentreOf(play));
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events.pressedBy(0), play->GetComponent<Button>());
    // 10 units off centre is still inside the 300-wide button, so a small slip of the pointer
    // keeps the click.
    Pointer(Type::Move, CentreOf(play) + Vector2(10, 0));
    Pointer(Type::Up, CentreOf(play) + Vector2(10, 0));
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events.pressedBy(0), nullptr);
}

TEST_F(UiEventSystemTest, ReleaseElsewhereDoesNotClick) {
    Pointer(Type::Down, CentreOf(play));
    // A point near the canvas corner, with none of the controls under it.
    Pointer(Type::Up, {10, 10});
    engine.Frame(kFrame);
    // Nor does a press elsewhere released over the button.
    Pointer(Type::Down, {10, 10});
    Pointer(Type::Up, CentreOf(play));
    engine.Frame(kFrame);
    // Nor a release over another control.
    Pointer(Type::Down, CentreOf(play));
    Pointer(Type::Up, CentreOf(music));
    engine.Frame(kFrame);
    // Checked once for all three attempts, since a click from any of them would leave the count
    // above zero.
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(music->GetComponent<Toggle>()->isOn());
}

TEST_F(UiEventSystemTest, HiddenPanelStopsTakingInputAtOnce) {
    // Hidden between press and release.
    Pointer(Type::Down, CentreOf(play));
    // Lets the press register first, so that the hidden panel meets a press already held.
    engine.Frame(kFrame);
    menu->SetActive(false);
    Pointer(Type::Up, CentreOf(play));
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 0);

    // Hidden before a click in the very next frame.
    menu->SetActive(true);
    // Taken while the panel is active, so the click is aimed at the very spot the button had.
    const Vector2 centre = CentreOf(play);
    menu->SetActive(false);
    input.QueueClick(centre);
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 0);

    // Faded out but still drawn: not interactable, no click either.
    menu->SetActive(true);
    // The panel stays active here, so the group's flag alone has to block the click.
    menu->GetComponent<FadeGroup>()->interactable = false;
    ClickAndRun(play);
    EXPECT_EQ(clicks, 0);

    // The same click works once the group is interactable again, which shows that the zeros above
    // did not come from a missed target.
    menu->GetComponent<FadeGroup>()->interactable = true;
    ClickAndRun(play);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventSystemTest, ButtonMadeNonInteractableWhileHeldDoesNotClick) {
    Pointer(Type::Down, CentreOf(play));
    engine.Frame(kFrame);
    // The press was valid, so this passes only if interactable is checked again on release.
    play->GetComponent<Button>()->interactable = false;
    Pointer(Type::Up, CentreOf(play));
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiEventSystemTest, ClickThatHidesItsPanelDoesNotReachTheNextClickInTheFrame) {
    // Runs after the counting listener from SetUp, so the first click is counted before the panel
    // disappears.
    play->GetComponent<Button>()->onClick.AddListener([&] { menu->SetActive(false); });
    input.QueueClick(CentreOf(play));
    // Already queued when the first click hides the panel; its target must be looked up when it is
    // handled, not when the frame begins.
    input.QueueClick(CentreOf(play));
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventSystemTest, EachPointerClicksWhatItPressed) {
    // The two presses overlap: pointer 2 presses and releases while pointer 1 is still down. With
    // one shared pressed control, the second press would overwrite the first and the button would
    // lose its click.
    Pointer(Type::Down, CentreOf(play), 1);
    Pointer(Type::Down, CentreOf(music), 2);
    Pointer(Type::Up, CentreOf(music), 2);
    Pointer(Type::Up, CentreOf(play), 1);
    engine.Frame(kFrame);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(music->GetComponent<Toggle>()->isOn());
}

TEST_F(UiEventSystemTest, ToggleFlipsOnEachClick) {
    auto* toggle = music->GetComponent<Toggle>();
    std::vector<bool> heard;
    toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    ClickAndRun(music);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(music->transform().Find("Checkmark")->gameObject().activeSelf());
    ClickAndRun(music);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(music->transform().Find("Checkmark")->gameObject().activeSelf());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(UiEventSystemTest, SliderFollowsThePointerWhileHeld) {
    auto* slider = volume->GetComponent<Slider>();
    const Rect area = volume->GetComponent<RectTransform>()->CanvasRect();
    const float y = area.center().y;

    // The press alone sets the value, before any move: a quarter of the width on 0 to 10 is 2.5.
    Pointer(Type::Down, {area.x + area.width * 0.25f, y});
    engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);

    // Dragging past the end, even off the slider, clamps.
    Pointer(Type::Move, {area.x + area.width * 2, y + 300});
    engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 10);

    // Released at the left edge, where a drag would give 0, followed by a move to the middle,
    // which would give 5. The value must stay at 10 through both.
    Pointer(Type::Up, {area.x, y});
    Pointer(Type::Move, {area.x + area.width * 0.5f, y});
    engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 10);  // released: moves no longer drag
}

TEST_F(UiEventSystemTest, MovesFromAPressOnAButtonDoNotDragASlider) {
    auto* slider = volume->GetComponent<Slider>();
    Pointer(Type::Down, CentreOf(play));
    // This point is three quarters along the slider and would set 7.5, but the pointer belongs to
    // the button it pressed.
    Pointer(Type::Move, CentreOf(volume) + Vector2(100, 0));
    engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 5);
}

TEST_F(UiEventSystemTest, FocusedFieldTakesTheFramesTextAndReturnEndsTheEdit) {
    auto* field = name->GetComponent<InputField>();
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });

    input.QueueText("ignored");  // nothing focused yet
    engine.Frame(kFrame);
    ClickAndRun(name);
    EXPECT_TRUE(field->focused());
    EXPECT_EQ(events.focusedField(), field);
    // Text that came while no field had the focus is dropped, not saved for the next one focused.
    EXPECT_EQ(field->text(), "");

    input.QueueText("Ann");
    engine.Frame(kFrame);
    // The a is typed and erased again within the frame, leaving "ie" to follow "Ann".
    input.QueueText("a\bie");
    engine.Frame(kFrame);
    EXPECT_EQ(field->text(), "Annie");
    EXPECT_EQ(name->transform().Find("Text")->gameObject().GetComponent<Text>()->text, "Annie");
    EXPECT_FALSE(name->transform().Find("Placeholder")->gameObject().activeSelf());

    input.SetKey("return", true);
    engine.Frame(kFrame);
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(events.focusedField(), nullptr);
    EXPECT_EQ(ended, std::vector<std::string>{"Annie"});

    input.QueueText("more");
    engine.Frame(kFrame);
    EXPECT_EQ(field->text(), "Annie");
}

TEST_F(UiEventSystemTest, TextOfTheFrameGoesToTheFieldItsClickFocused) {
    // Clicks have to be handled before text within a frame; otherwise "Bo" would arrive with
    // nothing focused and be lost.
    input.QueueClick(CentreOf(name));
    input.QueueText("Bo");
    engine.Frame(kFrame);
    EXPECT_EQ(name->GetComponent<InputField>()->text(), "Bo");
}

TEST_F(UiEventSystemTest, PressingElsewhereEndsTheEditAndMovesTheFocus) {
    auto* nameField = name->GetComponent<InputField>();
    auto* roomField = room->GetComponent<InputField>();
    std::vector<std::string> ended;
    nameField->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });

    ClickAndRun(name);
    input.QueueText("Ann");
    engine.Frame(kFrame);
    // One press does both: it ends the first field's edit, reporting "Ann", and gives the second
    // field the focus.
    ClickAndRun(room);
    EXPECT_EQ(ended, std::vector<std::string>{"Ann"});
    EXPECT_FALSE(nameField->focused());
    EXPECT_TRUE(roomField->focused());

    input.QueueText("R1");
    engine.Frame(kFrame);
    EXPECT_EQ(roomField->text(), "R1");
    EXPECT_EQ(nameField->text(), "Ann");

    // The press alone takes the focus away; no release is needed.
    Pointer(Type::Down, {10, 10});
    engine.Frame(kFrame);
    EXPECT_FALSE(roomField->focused());
}

TEST_F(UiEventSystemTest, FocusFromCodeGoesThroughTheEventSystem) {
    auto* nameField = name->GetComponent<InputField>();
    auto* roomField = room->GetComponent<InputField>();
    nameField->Focus();
    // No frame runs between the two calls, so the first field must lose its focus inside this one.
    roomField->Focus();
    EXPECT_FALSE(nameField->focused());
    EXPECT_EQ(events.focusedField(), roomField);
    input.QueueText("x");
    engine.Frame(kFrame);
    EXPECT_EQ(roomField->text(), "x");
}

TEST_F(UiEventSystemTest, HiddenFieldStopsTakingTextAtOnce) {
    auto* field = name->GetComponent<InputField>();
    ClickAndRun(name);
    menu->SetActive(false);
    input.QueueText("secret");
    engine.Frame(kFrame);
    // Showing the panel again must neither bring back the focus nor deliver the text queued while
    // it was hidden.
    menu->SetActive(true);
    engine.Frame(kFrame);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(events.focusedField(), nullptr);

    // The same when its panel is faded to non-interactable.
    ClickAndRun(name);
    // The field is still active and drawn, so the text must be refused because of the group and
    // not because the object is hidden.
    menu->GetComponent<FadeGroup>()->interactable = false;
    input.QueueText("secret");
    engine.Frame(kFrame);
    EXPECT_EQ(field->text(), "");
}

TEST_F(UiEventSystemTest, DestroyedTargetsAreForgotten) {
    Pointer(Type::Down, CentreOf(play));
    engine.Frame(kFrame);
    // The button goes while pointer 0 still holds it, so the event system must drop its pointer to
    // it and not use it on release.
    engine.Destroy(play);
    engine.Frame(kFrame);
    EXPECT_EQ(events.pressedBy(0), nullptr);
    // Written out as numbers because the button can no longer be asked for its centre.
    Pointer(Type::Up, {960, 840});
    engine.Frame(kFrame);

    ClickAndRun(name);
    // The same for the focus: the text queued afterwards must not be sent to the destroyed field.
    engine.Destroy(name);
    engine.Frame(kFrame);
    input.QueueText("x");
    engine.Frame(kFrame);
    EXPECT_EQ(events.focusedField(), nullptr);
}

}  // namespace
}  // namespace engine

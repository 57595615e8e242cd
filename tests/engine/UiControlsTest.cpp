/*
 * Checks the UI controls by calling them directly, with no pointer input and no frames run. The
 * event tests fix which listeners run when the list changes, and the control tests build on that
 * by recording notifications in a vector and comparing it with the changes that should have been
 * heard. Setters are expected to correct the value first, by clamping, rounding or cutting, and to
 * notify only if the corrected value differs from the old one. The input field tests add a fixture
 * with a text and a placeholder object, and treat text as UTF-8 code points rather than bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {
namespace {

// NaN makes every ordered comparison false, so a plain min/max clamp can let it through; the
// setters have to deal with it on their own.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(UiEvent, RemoveAllThenAddOneLeavesOnlyTheNewAction) {
    UiEvent<> event;
    std::vector<std::string> ran;
    event.AddListener([&] { ran.push_back("old"); });
    event.AddListener([&] { ran.push_back("older"); });
    event.RemoveAllListeners();
    event.AddListener([&] { ran.push_back("new"); });
    event.Invoke();
    EXPECT_EQ(ran, std::vector<std::string>{"new"});
    EXPECT_EQ(event.listenerCount(), 1u);
}

TEST(UiEvent, ListenerThatRebindsDuringInvokeTakesEffectFromTheNextInvoke) {
    UiEvent<int> event;
    std::vector<std::string> ran;
    const std::string label = "rebinder";  // copied into the running listener
    // Invoke has to keep this closure alive and walk the listeners it started with. Removing them
    // here therefore does not stop "second 1" from running, and the listener added here first runs
    // in Invoke(2).
    event.AddListener([&, label](int value) {
        event.RemoveAllListeners();
        event.AddListener([&](int v) { ran.push_back("rebound " + std::to_string(v)); });
        // Still safe to use its own captures after removing itself.
        ran.push_back(label + " " + std::to_string(value));
    });
    event.AddListener([&](int value) { ran.push_back("second " + std::to_string(value)); });

    event.Invoke(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"rebinder 1", "second 1"}));
    EXPECT_EQ(event.listenerCount(), 1u);

    ran.clear();
    event.Invoke(2);
    EXPECT_EQ(ran, std::vector<std::string>{"rebound 2"});
}

TEST(UiEvent, EmptyActionsAreNotAdded) {
    UiEvent<> event;
    event.AddListener(nullptr);
    EXPECT_EQ(event.listenerCount(), 0u);
    event.Invoke();
}

class UiControlsTest : public ::testing::Test {
  protected:
    template <class T>
    T* Add(const char* name) {
        // Each call makes a new object, so controls in one test share no state. The engine owns
        // the object; the returned pointer is only borrowed.
        return engine.CreateObject(name)->AddComponent<T>();
    }
    Engine engine;
};

TEST_F(UiControlsTest, ButtonPressesOnlyWhenInteractableNow) {
    auto* button = Add<Button>("Button");
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->Press();
    EXPECT_EQ(clicks, 1);

    // Three separate reasons to refuse a press: the control's own flag, an inactive object and a
    // disabled component. Each is undone before the next, so every press is blocked by one reason
    // alone.
    button->interactable = false;
    button->Press();
    button->interactable = true;
    button->gameObject().SetActive(false);
    button->Press();
    button->gameObject().SetActive(true);
    button->SetEnabled(false);
    button->Press();
    EXPECT_EQ(clicks, 1);
}

struct SliderCase {
    const char* name;
    // May be given in reverse order; one case has min above max.
    float min, max;
    bool wholeNumbers;
    float set;
    float expected;
};

TEST_F(UiControlsTest, SliderClampsAndRoundsWholeNumbers) {
    // Order matters for whole numbers: 12.7 on 0 to 10 must give 10, not 13. With bounds 0.5 and
    // 3.5 the allowed values are 1, 2 and 3, so rounding may not step outside the range. Between
    // 0.2 and 0.8 there is no whole number, and the value stays unrounded.
    const SliderCase cases[] = {
        {"inside", 0, 1, false, 0.25f, 0.25f},
        {"below", 0, 1, false, -3, 0},
        {"above", 0, 1, false, 7, 1},
        {"whole rounds", 0, 10, true, 3.6f, 4},
        {"whole rounds half away from zero", 0, 10, true, 2.5f, 3},
        {"whole clamps first", 0, 10, true, 12.7f, 10},
        {"whole with fractional bounds stays inside", 0.5f, 3.5f, true, 3.4f, 3},
        {"whole near the fractional bottom", 0.5f, 3.5f, true, 0.6f, 1},
        {"no whole number in range", 0.2f, 0.8f, true, 0.7f, 0.7f},
        {"reversed range", 10, 0, false, 12, 10},
        {"negative whole", -5, 5, true, -2.4f, -2},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* slider = Add<Slider>(c.name);
        // The range and rounding fields are set before SetValue, which applies them to the new
        // value.
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.wholeNumbers;
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
    }
}

TEST_F(UiControlsTest, SliderNotifiesOnlyOnChange) {
    auto* slider = Add<Slider>("Volume");
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });

    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(2);     // clamps to 1: a change
    slider->SetValue(5);     // clamps to 1 again: none
    slider->SetValue(kNaN);  // ignored
    // Changes the value but must stay out of heard, which is why the list ends at 1 while the
    // value is 0.2.
    slider->SetValueWithoutNotify(0.2f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1}));
    EXPECT_FLOAT_EQ(slider->value(), 0.2f);
}

TEST_F(UiControlsTest, SliderNormalizedValueAndVisuals) {
    auto* slider = Add<Slider>("Slider");
    auto* fill = engine.CreateObject("Fill", &slider->transform())->AddComponent<RectTransform>();
    auto* handle =
        engine.CreateObject("Handle", &slider->transform())->AddComponent<RectTransform>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->minValue = 10;
    slider->maxValue = 20;

    // (12.5 - 10) / (20 - 10) = 0.25, and the fill's right edge and the handle's left anchor move
    // to that share of the width.
    slider->SetValue(12.5f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);

    // Normalized input is clamped to 1 first, which maps to the maximum, 20.
    slider->SetNormalizedValue(2);
    EXPECT_FLOAT_EQ(slider->value(), 20);

    // Narrowing the range must correct the value already held: 20 becomes 15.
    slider->SetRange(10, 15);
    EXPECT_FLOAT_EQ(slider->value(), 15);

    // With an empty range the normalized value would be 0 / 0; it is defined as 0 instead.
    slider->SetRange(3, 3);
    EXPECT_FLOAT_EQ(slider->value(), 3);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0);
}

TEST_F(UiControlsTest, ToggleNotifiesOnChangeAndKeepsItsCheckmarkInStep) {
    auto* toggle = Add<Toggle>("Music");
    GameObject* checkmark = engine.CreateObject("Checkmark", &toggle->transform());
    toggle->checkmark = checkmark;
    // Brings the newly attached checkmark into a known state before the listener is added, so the
    // list below starts empty.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(checkmark->activeSelf());

    std::vector<bool> heard;
    toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);
    EXPECT_TRUE(checkmark->activeSelf());
    toggle->SetIsOn(false);
    EXPECT_FALSE(checkmark->activeSelf());
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(checkmark->activeSelf());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(UiControlsTest, ImageFillAmountStaysWithinZeroAndOne) {
    auto* image = Add<Image>("Bar");
    // Pairs of the amount set and the amount expected; NaN counts as empty.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-1, 0}, {4, 1}, {kNaN, 0}};
    for (const auto& [set, expected] : cases) {
        image->SetFillAmount(set);
        EXPECT_FLOAT_EQ(image->fillAmount, expected) << set;
    }
}

class UiInputFieldTest : public UiControlsTest {
  protected:
    void SetUp() override {
        field = Add<InputField>("Name");
        text = engine.CreateObject("Text", &field->transform())->AddComponent<Text>();
        placeholder = engine.CreateObject("Placeholder", &field->transform());
        field->textComponent = text;
        field->placeholder = placeholder;
        // Every notification lands in changes, including those from SetText calls made only to
        // prepare a test.
        field->onValueChanged.AddListener([this](std::string t) { changes.push_back(t); });
    }

    InputField* field = nullptr;
    Text* text = nullptr;
    GameObject* placeholder = nullptr;
    std::vector<std::string> changes;
};

struct LimitCase {
    const char* name;
    // Counted in code points; zero or less means no limit.
    int limit;
    std::string set;
    std::string expected;
};

TEST_F(UiInputFieldTest, CharacterLimitCountsCodePoints) {
    // Non-ASCII cases tell code points from bytes: "hél" is 3 letters but 4 bytes, so a byte limit
    // of 3 would stop at "hé". Each emoji here takes 4 bytes, and the cut must fall between them.
    const LimitCase cases[] = {
        {"no limit", 0, "Ünïcødé name", "Ünïcødé name"},
        {"ascii", 4, "Racer", "Race"},
        {"two-byte letters are one each", 3, "héllo", "hél"},
        {"exactly at the limit", 5, "héllo", "héllo"},
        {"emoji are one each", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
        {"cyrillic", 3, "Гонщик", "Гон"},
        {"negative means none", -1, "abc", "abc"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        field->characterLimit = c.limit;
        // Empties the field so that the case does not depend on the text left by the one before.
        field->SetTextWithoutNotify("");
        field->SetText(c.set);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(text->text, c.expected);
    }
}

TEST_F(UiInputFieldTest, SetTextNotifiesOnlyOnChangeAndShowsThePlaceholderWhenEmpty) {
    field->characterLimit = 3;
    field->SetText("abc");
    field->SetText("abcdef");  // cut to "abc": no change
    EXPECT_EQ(changes, std::vector<std::string>{"abc"});
    EXPECT_FALSE(placeholder->activeSelf());
    field->SetText("");
    EXPECT_TRUE(placeholder->activeSelf());
    EXPECT_EQ(text->text, "");
}

TEST_F(UiInputFieldTest, TypingAppendsAndBackspaceRemovesWholeCodePoints) {
    field->Type("Jos\xC3\xA9");
    EXPECT_EQ(field->text(), "Jos\xC3\xA9");
    // The last letter is two bytes long; one backspace has to take both, or half a sequence would
    // remain.
    field->Type("\b");
    EXPECT_EQ(field->text(), "Jos");
    field->Type("\b\b\b\b\b");  // more than there is
    EXPECT_EQ(field->text(), "");
    // Characters and backspaces are applied in order within one call: a, ab, a, ac.
    field->Type("ab\bc");
    EXPECT_EQ(field->text(), "ac");
    // One entry for each call, not for each character: the five backspaces give a single "", and
    // "ab\bc" reports only its final "ac".
    EXPECT_EQ(changes, (std::vector<std::string>{"Jos\xC3\xA9", "Jos", "", "ac"}));
}

TEST_F(UiInputFieldTest, TypingPastTheLimitIsLostButBackspaceFreesRoom) {
    field->characterLimit = 3;
    // Three code points fill the limit, so x, y and z are dropped rather than kept for later.
    field->Type("ab\xC3\xA9xyz");
    EXPECT_EQ(field->text(), "ab\xC3\xA9");
    field->Type("\bq");
    EXPECT_EQ(field->text(), "abq");
}

TEST_F(UiInputFieldTest, TypedControlCharactersAndBrokenUtf8AreDropped) {
    // The literal is split because a hex escape takes every hex digit after it: "\x1Bd" would be
    // read as one escape and not as escape followed by d.
    field->Type(std::string("a\nb\tc\x1B") + "d\x7F");
    EXPECT_EQ(field->text(), "abcd");
    field->SetTextWithoutNotify("");
    // A lone continuation byte, a cut-off sequence, an overlong slash and a surrogate.
    field->Type("x\x80y\xE2\x82z\xC0\xAF\xED\xA0\x80!");
    // Only the broken bytes go. The z right after the cut-off sequence is a character of its own
    // and must not be swallowed with it.
    EXPECT_EQ(field->text(), "xyz!");
}

TEST_F(UiInputFieldTest, EndEditNotifiesOnceAndOnlyWhenFocused) {
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });
    field->EndEdit();
    EXPECT_TRUE(ended.empty());
    field->Focus();
    field->SetText("Ana");
    field->EndEdit();
    // The first EndEdit dropped the focus, so this one has nothing to end and stays silent.
    field->EndEdit();
    EXPECT_EQ(ended, std::vector<std::string>{"Ana"});
    EXPECT_FALSE(field->focused());
}

TEST_F(UiInputFieldTest, HidingTheFieldDropsItsFocus) {
    field->Focus();
    // No frame runs before the check: the focus must go within SetActive itself.
    field->gameObject().SetActive(false);
    EXPECT_FALSE(field->focused());
}

}  // namespace
}  // namespace engine

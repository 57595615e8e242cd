// Scrolling lists: rows stacked by VerticalLayout, a ScrollRect window moved by drags and the
// wheel within the content's ends, and a ClipRect that keeps what lies outside the window out
// of the pointer's reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/VerticalLayout.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRowHeight = 100;
constexpr float kSpacing = 10;

// A window 400 high at the middle of the canvas (from y 340 to 740) showing a list of rows,
// each a button named "Row<i>", 100 high and 10 apart.
class UiScrollTest : public ::testing::Test {
  protected:
    UiScrollTest() {
        input = &engine.AddSystem<Input>();
        canvas = CreateCanvas(engine, "Canvas");
        window = CreateImage(engine, &canvas->transform(), "Window",
                             {{0.5f, 0.5f}, {0, 0}, {600, 400}}, "", Color{});
        window->AddComponent<ClipRect>();
        scroll = window->AddComponent<ScrollRect>();
        GameObject* list = engine.CreateObject("List", &window->transform());
        auto* listRect = list->AddComponent<RectTransform>();
        layout = list->AddComponent<VerticalLayout>();
        layout->spacing = kSpacing;
        scroll->SetContent(listRect);
        content = listRect;
    }

    void AddRows(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Row" + std::to_string(rows.size());
            rows.push_back(CreateButton(engine, &content->transform(), name,
                                        {{0.5f, 0.5f}, {0, 0}, {200, kRowHeight}}, name));
        }
    }
    Rect RectOf(GameObject* object) { return object->GetComponent<RectTransform>()->CanvasRect(); }
    void Frame() { engine.Frame(kFrame); }

    Engine engine;
    Input* input = nullptr;
    GameObject* canvas = nullptr;
    GameObject* window = nullptr;
    ScrollRect* scroll = nullptr;
    VerticalLayout* layout = nullptr;
    RectTransform* content = nullptr;
    std::vector<GameObject*> rows;
};

TEST_F(UiScrollTest, RowsStackFromTheTopAtTheWindowsWidthAndTheListTakesTheirHeight) {
    AddRows(3);
    rows[1]->SetActive(false);  // a hidden row takes no room
    Frame();
    const Rect top = RectOf(rows[0]);
    const Rect next = RectOf(rows[2]);
    EXPECT_FLOAT_EQ(top.y + top.height, 740);
    EXPECT_FLOAT_EQ(top.height, kRowHeight);
    EXPECT_FLOAT_EQ(top.width, 600);
    EXPECT_FLOAT_EQ(next.y + next.height, top.y - kSpacing);
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 2 * kRowHeight + kSpacing);

    // A row destroyed this frame gives its place up at once.
    engine.Destroy(rows[0]);
    layout->Arrange();
    EXPECT_FLOAT_EQ(RectOf(rows[2]).y + kRowHeight, 740);
}

TEST_F(UiScrollTest, TheWheelAndDragsScrollWithinTheContentsEnds) {
    AddRows(8);  // 8 * 100 + 7 * 10 = 870 high in a window of 400
    Frame();
    EXPECT_FLOAT_EQ(scroll->maxScroll(), 470);

    // Towards the player: down the list, by the wheel's step a notch.
    input->QueuePointer({PointerEvent::Type::Move, {960, 540}, 0});
    input->QueueWheel(-2);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 2 * scroll->wheelStep);
    EXPECT_FLOAT_EQ(RectOf(rows[0]).y + kRowHeight, 740 + 2 * scroll->wheelStep);

    // Far past the end stops at the end; far past the top stops at the top.
    input->QueueWheel(-50);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 470);
    EXPECT_FLOAT_EQ(RectOf(rows[7]).y, 340);
    input->QueueWheel(50);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0);

    // The wheel outside the window does nothing.
    input->QueuePointer({PointerEvent::Type::Move, {100, 100}, 0});
    input->QueueWheel(-2);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0);

    // A finger pressed in the window and pulled up 150 brings the lower rows up by as much.
    input->QueuePointer({PointerEvent::Type::Down, {960, 400}, 1});
    Frame();
    input->QueuePointer({PointerEvent::Type::Move, {960, 480}, 1});
    Frame();
    input->QueuePointer({PointerEvent::Type::Move, {960, 550}, 1});
    input->QueuePointer({PointerEvent::Type::Up, {960, 550}, 1});
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 150);
    // Once let go, moving that pointer again scrolls nothing.
    input->QueuePointer({PointerEvent::Type::Move, {960, 700}, 1});
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 150);

    // A press outside the window starts no drag.
    input->QueuePointer({PointerEvent::Type::Down, {100, 100}, 2});
    Frame();
    input->QueuePointer({PointerEvent::Type::Move, {100, 400}, 2});
    input->QueuePointer({PointerEvent::Type::Up, {100, 400}, 2});
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 150);
}

TEST_F(UiScrollTest, RowsOutsideTheWindowCannotBePressed) {
    AddRows(8);
    Frame();
    const Rect hidden = RectOf(rows[6]);
    ASSERT_LT(hidden.y + hidden.height, 340);  // below the window
    EXPECT_EQ(InputTargetAt(engine, hidden.center()), nullptr);
    EXPECT_EQ(InputTargetAt(engine, RectOf(rows[0]).center()), rows[0]->GetComponent<Button>());

    scroll->ScrollToEnd();
    EXPECT_EQ(InputTargetAt(engine, RectOf(rows[6]).center()), rows[6]->GetComponent<Button>());
    EXPECT_EQ(InputTargetAt(engine, RectOf(rows[0]).center()), nullptr);

    // A row half inside takes presses on its inside half only.
    scroll->SetScrollPosition(50);
    const Rect half = RectOf(rows[0]);
    EXPECT_EQ(InputTargetAt(engine, {half.center().x, 730}), rows[0]->GetComponent<Button>());
    EXPECT_EQ(InputTargetAt(engine, {half.center().x, 750}), nullptr);
}

TEST_F(UiScrollTest, AWindowFollowingItsEndKeepsTheNewestRowInViewUntilScrolledUp) {
    scroll->followEnd = true;
    AddRows(3);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0);  // all of it fits
    AddRows(3);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), scroll->maxScroll());
    EXPECT_FLOAT_EQ(RectOf(rows[5]).y, 340);

    // Scrolled back up, new rows no longer pull the window down.
    scroll->SetScrollPosition(0);
    AddRows(1);
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0);
    // Content shrinking under the window keeps it within the ends.
    scroll->ScrollToEnd();
    for (int i = 0; i < 5; ++i) engine.Destroy(rows[static_cast<size_t>(i)]);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(scroll->scrollPosition(), 0);
}

}  // namespace
}  // namespace engine

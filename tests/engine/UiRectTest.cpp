#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

class UiRectTest : public ::testing::Test {
protected:
    RectTransform* AddElement(std::string name, Transform* parent) {
        return engine.CreateObject(std::move(name), parent)->AddComponent<RectTransform>();
    }

    Engine engine;
    GameObject* canvas = [this] {
        GameObject* object = engine.CreateObject("Canvas");
        object->AddComponent<Canvas>();
        object->AddComponent<RectTransform>();
        return object;
    }();
};

TEST_F(UiRectTest, CanvasCoversTheReferenceSize) {
    ExpectRect(canvas->GetComponent<RectTransform>()->CanvasRect(), {0, 0, 1920, 1080});
}

struct LayoutCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, offset;
    Rect expected;
};

TEST_F(UiRectTest, AnchorsPivotSizeAndOffsetPlaceTheRect) {
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0},
         {910, 490, 100, 100}},
        {"centred and moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {30, -20},
         {940, 470, 100, 100}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {200, 50}, {20, -20}, {20, 1010, 200, 50}},
        {"bottom-right, centre pivot", {1, 0}, {1, 0}, {0.5f, 0.5f}, {200, 100}, {0, 0},
         {1820, -50, 200, 100}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0},
         {20, 20, 1880, 1040}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 120}, {0, 10}, {0, 10, 1920, 120}},
        {"right half, pivot on the left", {0.5f, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {960, 0},
         {1920, 0, 960, 1080}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = AddElement(c.name, &canvas->transform());
        rect->SetAnchors(c.anchorMin, c.anchorMax);
        rect->pivot = c.pivot;
        rect->sizeDelta = c.sizeDelta;
        rect->SetAnchoredPosition(c.offset);
        ExpectRect(rect->CanvasRect(), c.expected);
    }
}

TEST_F(UiRectTest, StretchFillsTheParentAndDropsTheOffset) {
    RectTransform* rect = AddElement("Panel", &canvas->transform());
    rect->transform().SetLocalPosition({300, 200, 5});
    rect->Stretch();
    ExpectRect(rect->CanvasRect(), {0, 0, 1920, 1080});
    EXPECT_FLOAT_EQ(rect->transform().localPosition().z, 5);
}

TEST_F(UiRectTest, NestedElementsFollowTheirParentsRect) {
    RectTransform* panel = AddElement("Panel", &canvas->transform());
    panel->SetAnchors({0, 0}, {0, 0});
    panel->pivot = {0, 0};
    panel->sizeDelta = {400, 300};
    panel->SetAnchoredPosition({100, 100});

    RectTransform* rightHalf = AddElement("Right", &panel->transform());
    rightHalf->SetAnchors({0.5f, 0}, {1, 1});
    rightHalf->sizeDelta = {0, 0};

    RectTransform* badge = AddElement("Badge", &rightHalf->transform());
    badge->SetAnchors({1, 1}, {1, 1});
    badge->pivot = {1, 1};
    badge->sizeDelta = {40, 20};

    ExpectRect(rightHalf->CanvasRect(), {300, 100, 200, 300});
    ExpectRect(badge->CanvasRect(), {460, 380, 40, 20});

    // Sliding the panel moves everything inside it.
    panel->SetAnchoredPosition({-400, 100});
    ExpectRect(badge->CanvasRect(), {-40, 380, 40, 20});
}

TEST_F(UiRectTest, ObjectsWithoutRectTransformAreSkippedOnTheWayUp) {
    RectTransform* panel = AddElement("Panel", &canvas->transform());
    panel->sizeDelta = {400, 200};
    GameObject* group = engine.CreateObject("Group", &panel->transform());
    RectTransform* child = AddElement("Child", &group->transform());
    child->Stretch();
    ExpectRect(child->CanvasRect(), {760, 440, 400, 200});
}

TEST_F(UiRectTest, ScaleWorksAroundThePivotAndReachesChildren) {
    RectTransform* panel = AddElement("Panel", &canvas->transform());
    panel->sizeDelta = {200, 100};
    panel->transform().SetLocalScale({2, 0.5f, 1});
    RectTransform* fill = AddElement("Fill", &panel->transform());
    fill->Stretch();
    RectTransform* corner = AddElement("Corner", &panel->transform());
    corner->SetAnchors({0, 0}, {0, 0});
    corner->pivot = {0, 0};
    corner->sizeDelta = {10, 10};

    ExpectRect(panel->CanvasRect(), {760, 515, 400, 50});
    ExpectRect(fill->CanvasRect(), {760, 515, 400, 50});
    ExpectRect(corner->CanvasRect(), {760, 515, 20, 5});
}

TEST_F(UiRectTest, MirroringScaleKeepsThePositiveRect) {
    RectTransform* panel = AddElement("Panel", &canvas->transform());
    panel->SetAnchors({0, 0}, {0, 0});
    panel->pivot = {0, 0};
    panel->sizeDelta = {200, 100};
    panel->transform().SetLocalScale({-1, 1, 1});
    ExpectRect(panel->CanvasRect(), {-200, 0, 200, 100});
}

TEST(UiRect, ContainsIsHalfOpenAndEmptyRectsContainNothing) {
    const Rect rect{10, 20, 100, 50};
    EXPECT_TRUE(rect.Contains({10, 20}));
    EXPECT_TRUE(rect.Contains({109.9f, 69.9f}));
    EXPECT_FALSE(rect.Contains({110, 30}));
    EXPECT_FALSE(rect.Contains({50, 70}));
    EXPECT_FALSE(rect.Contains({9.9f, 30}));
    EXPECT_FALSE((Rect{10, 20, 0, 50}.Contains({10, 30})));
    EXPECT_FALSE((Rect{10, 20, -5, 50}.Contains({8, 30})));
    EXPECT_EQ(rect.center(), Vector2(60, 45));
}

TEST(UiCanvasFit, WindowPixelsMapToCanvasUnitsWithBars) {
    // 16:9 window at half size: plain scale, y flipped.
    EXPECT_EQ(WindowToCanvas({0, 0}, 960, 540), Vector2(0, 1080));
    EXPECT_EQ(WindowToCanvas({480, 270}, 960, 540), Vector2(960, 540));
    // A 4:3 window: bars above and below the canvas.
    const CanvasFit fit = FitCanvas(1024, 768);
    EXPECT_FLOAT_EQ(fit.scale, 1024.0f / 1920.0f);
    EXPECT_FLOAT_EQ(fit.offset.x, 0);
    EXPECT_FLOAT_EQ(fit.offset.y, (768 - 1080 * fit.scale) / 2);
    const Vector2 centre = WindowToCanvas({512, 384}, 1024, 768);
    EXPECT_FLOAT_EQ(centre.x, 960);
    EXPECT_FLOAT_EQ(centre.y, 540);
    // A window with no area does not divide by zero.
    EXPECT_FLOAT_EQ(FitCanvas(0, 0).scale, 1);
}

}  // namespace
}  // namespace engine

/*
 * Checks how elements get their rectangle in canvas units and how the canvas itself is fitted to a
 * window. Elements are built by hand from RectTransform, and CanvasRect works out each one from
 * its parent's rect, anchors, pivot, size, offset and scale, up to the canvas. FitCanvas picks the
 * canvas size and scale for a window, and a provided CanvasScreen feeds that size into the same
 * layout. The final fixture test joins the two by resizing the screen under unchanged elements.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Compares field by field with float tolerance, since anchor and scale arithmetic may round, and a
// failure names the field that differs.
void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

class UiRectTest : public ::testing::Test {
  protected:
    // Leaves the new RectTransform at its defaults: anchors and pivot in the centre, no offset.
    // Tests that set nothing but sizeDelta depend on this.
    RectTransform* AddElement(std::string name, Transform* parent) {
        return engine.CreateObject(std::move(name), parent)->AddComponent<RectTransform>();
    }

    Engine engine;
    // Built in an initialiser, so it exists before each test body; engine has to be declared above
    // it.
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
    // sizeDelta is added to the span between the anchors, so it is the full size when they
    // coincide and a margin when they are apart. The offset moves the pivot from its place between
    // the anchors.
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, offset;
    Rect expected;
};

// Each rect follows from size = anchor span + sizeDelta, with the pivot placed at the same
// fraction of the anchor span, plus the offset. For "stretched with margins" the width is 1920 -
// 40 = 1880, and centring it leaves 20 on each side. For "right half, pivot on the left" the span
// starts at 960 and the offset adds 960, so x is 1920, wholly outside the canvas. Rects are not
// clipped to their parent.
TEST_F(UiRectTest, AnchorsPivotSizeAndOffsetPlaceTheRect) {
    const LayoutCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {0, 0},
         {910, 490, 100, 100}},
        {"centred and moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 100},
         {30, -20},
         {940, 470, 100, 100}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {200, 50}, {20, -20}, {20, 1010, 200, 50}},
        {"bottom-right, centre pivot",
         {1, 0},
         {1, 0},
         {0.5f, 0.5f},
         {200, 100},
         {0, 0},
         {1820, -50, 200, 100}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-40, -40},
         {0, 0},
         {20, 20, 1880, 1040}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 120}, {0, 10}, {0, 10, 1920, 120}},
        {"right half, pivot on the left",
         {0.5f, 0},
         {1, 1},
         {0, 0.5f},
         {0, 0},
         {960, 0},
         {1920, 0, 960, 1080}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The elements pile up under one canvas, which is harmless because siblings do not affect
        // each other's rects.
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
    // The offset lives in the local position. Stretch has to clear x and y, or the panel would be
    // shifted off its parent, but z is kept.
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

    // The panel covers x 100 to 500, so its right half starts at 300 and is 200 wide. The badge
    // hangs from that half's top-right corner, (500, 400), which puts it at (460, 380).
    ExpectRect(rightHalf->CanvasRect(), {300, 100, 200, 300});
    ExpectRect(badge->CanvasRect(), {460, 380, 40, 20});

    // Sliding the panel moves everything inside it.
    panel->SetAnchoredPosition({-400, 100});
    // The panel moved left by 500, and so did the badge two levels down: 460 - 500 = -40. Nothing
    // is told to lay out again; the next CanvasRect call sees the move.
    ExpectRect(badge->CanvasRect(), {-40, 380, 40, 20});
}

TEST_F(UiRectTest, ObjectsWithoutRectTransformAreSkippedOnTheWayUp) {
    RectTransform* panel = AddElement("Panel", &canvas->transform());
    panel->sizeDelta = {400, 200};
    // A plain object with no rect of its own: the child stretches over the panel, the nearest
    // ancestor that has one, giving 960 - 200 = 760 and 540 - 100 = 440.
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

    // Scaling makes the panel 400 by 50 around its centre (960, 540). The corner child sits at the
    // scaled bottom-left and its 10 by 10 size is scaled too, to 20 by 5.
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
    // With the pivot at x 0, a scale of -1 makes the panel run from 0 to -200. The result is given
    // from its left edge with a positive width, as Contains finds nothing in a negative one.
    ExpectRect(panel->CanvasRect(), {-200, 0, 200, 100});
}

// The left and bottom edges belong to the rect, while the right (10 + 100 = 110) and top (20 + 50
// = 70) do not, so a point on a shared edge falls in just one of two adjacent rects.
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

// Every window shape: the reference layout fits, the canvas reaches the window's edges on the
// longer side, touch targets grow where the canvas shows them small against the shorter side.
struct FitCase {
    const char* name;
    int width, height;
    float scale;
    Vector2 size;
    // The canvas's shorter side over the reference height: for 4:3 that is 1440 / 1080, for 9:16
    // it is 1920 / 1080.
    float touchScale;
};

// The scale is the smaller of width / 1920 and height / 1080, and the canvas size is the window
// divided by it. For 1024 by 768 the width decides: the scale is 0.533 and the height becomes 768
// / 0.533 = 1440. A window with no area falls back to scale 1 and the reference size, which avoids
// dividing by zero.
TEST(UiCanvasFit, CanvasCoversEveryWindowShape) {
    const FitCase cases[] = {
        {"16:9", 1920, 1080, 1, {1920, 1080}, 1},
        {"16:9 small", 1280, 720, 2.0f / 3, {1920, 1080}, 1},
        {"4:3", 1024, 768, 1024.0f / 1920, {1920, 1440}, 4.0f / 3},
        {"21:9", 2520, 1080, 1, {2520, 1080}, 1},
        {"32:9", 3840, 1080, 1, {3840, 1080}, 1},
        {"9:16", 720, 1280, 720.0f / 1920, {1920, 1920 * 16.0f / 9}, 16.0f / 9},
        {"1:1", 1000, 1000, 1000.0f / 1920, {1920, 1920}, 16.0f / 9},
        {"tiny", 3, 2, 3.0f / 1920, {1920, 1280}, 1280.0f / 1080},
        {"one pixel", 1, 1, 1.0f / 1920, {1920, 1920}, 16.0f / 9},
        {"no area", 0, 0, 1, {1920, 1080}, 1},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CanvasFit fit = FitCanvas(c.width, c.height);
        EXPECT_FLOAT_EQ(fit.scale, c.scale);
        EXPECT_NEAR(fit.size.x, c.size.x, 0.01f);
        EXPECT_NEAR(fit.size.y, c.size.y, 0.01f);
        EXPECT_NEAR(fit.touchScale(), c.touchScale, 1e-4f);
        // The reference layout always fits; one axis keeps its reference length exactly.
        EXPECT_GE(fit.size.x, Canvas::kReferenceWidth);
        EXPECT_GE(fit.size.y, Canvas::kReferenceHeight);
        // Compared without tolerance, so the deciding axis has to hold the constant itself and not
        // a rounded quotient.
        EXPECT_TRUE(fit.size.x == Canvas::kReferenceWidth ||
                    fit.size.y == Canvas::kReferenceHeight);
        if (c.width <= 0) continue;

        // The window's corners are the canvas's corners: no bars.
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        // Window y runs down from the top and canvas y runs up from the bottom, so the window's
        // origin maps to the full canvas height.
        const Vector2 topLeft = WindowToCanvas({0, 0}, c.width, c.height);
        const Vector2 bottomRight = WindowToCanvas({w, h}, c.width, c.height);
        EXPECT_NEAR(topLeft.x, 0, 0.01f);
        EXPECT_NEAR(topLeft.y, fit.size.y, 0.01f);
        EXPECT_NEAR(bottomRight.x, fit.size.x, 0.01f);
        EXPECT_NEAR(bottomRight.y, 0, 0.01f);
        // The window's centre is the canvas's centre, and the mapping goes both ways.
        const Vector2 centre = WindowToCanvas({w / 2, h / 2}, c.width, c.height);
        EXPECT_NEAR(centre.x, fit.size.x / 2, 0.01f);
        EXPECT_NEAR(centre.y, fit.size.y / 2, 0.01f);
        const Vector2 back = CanvasToWindow({300, 200}, c.width, c.height);
        const Vector2 again = WindowToCanvas(back, c.width, c.height);
        // The tolerance is wider here because a tiny scale magnifies rounding: in the one-pixel
        // window, 300 units are about 0.16 of a pixel.
        EXPECT_NEAR(again.x, 300, 0.05f);
        EXPECT_NEAR(again.y, 200, 0.05f);
    }
}

// Anchored elements follow the window's shape: corners to its corners, centred panels to its
// centre, stretched panels over all of it.
TEST_F(UiRectTest, AnchorsFollowTheWindowShape) {
    // The engine keeps the pointer and belongs to the fixture, which outlives this local;
    // providing null at the end also takes the pointer away before the screen is destroyed.
    CanvasScreen screen;
    engine.Provide<CanvasScreen>(&screen);
    RectTransform* corner = AddElement("Corner", &canvas->transform());
    corner->SetAnchors({1, 1}, {1, 1});
    corner->pivot = {1, 1};
    corner->sizeDelta = {120, 120};
    corner->SetAnchoredPosition({-20, -20});
    RectTransform* centred = AddElement("Centred", &canvas->transform());
    centred->sizeDelta = {800, 600};
    RectTransform* full = AddElement("Full", &canvas->transform());
    full->Stretch();
    // Has no parent at all, so it stretches over the screen's canvas size directly.
    RectTransform* loose = AddElement("NoCanvas", nullptr);
    loose->Stretch();

    const struct {
        const char* name;
        int width, height;
        Vector2 size;
    } shapes[] = {
        {"16:9", 1280, 720, {1920, 1080}},
        {"21:9", 2520, 1080, {2520, 1080}},
        {"4:3", 1024, 768, {1920, 1440}},
        {"9:16", 720, 1280, {1920, 1920 * 16.0f / 9}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The sole change in each round: the elements stay as they were set up, and their rects
        // must follow the new size when next asked for.
        screen.SetWindowSize(shape.width, shape.height);
        const Vector2 size = shape.size;
        const Rect c = corner->CanvasRect();
        // The offset of 20 plus the width of 120 puts the left edge 140 from the canvas's right
        // edge, for example at 1780 for 16:9 and 2380 for 21:9.
        EXPECT_NEAR(c.x, size.x - 140, 0.05f);
        EXPECT_NEAR(c.y, size.y - 140, 0.05f);
        EXPECT_NEAR(centred->CanvasRect().center().x, size.x / 2, 0.05f);
        EXPECT_NEAR(centred->CanvasRect().center().y, size.y / 2, 0.05f);
        EXPECT_NEAR(full->CanvasRect().width, size.x, 0.05f);
        EXPECT_NEAR(full->CanvasRect().height, size.y, 0.05f);
        EXPECT_NEAR(loose->CanvasRect().width, size.x, 0.05f);
        EXPECT_NEAR(canvas->GetComponent<RectTransform>()->CanvasRect().height, size.y, 0.05f);
    }
    // Without a screen (headless) the canvas is the reference size.
    engine.Provide<CanvasScreen>(nullptr);
    ExpectRect(full->CanvasRect(), {0, 0, 1920, 1080});
}

}  // namespace
}  // namespace engine

/*
 * Draws labels through the renderer and judges them by their ink, the samples whose colour differs
 * from the sky at the same point. Each test adds a label, sets its properties, captures a frame,
 * then scans areas of that frame for an ink count and bounds. Labels are placed from the canvas
 * centre at 960, 540 with y pointing up, so a 600×100 label at 0, 0 is looked for from 660, 490.
 * Changes to a label count only if made before the capture, and cases sharing a test hide their
 * label before the next one is drawn.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

const Color kWhite{1, 1, 1, 1};

// Where a frame differs from the sky, in canvas units.
struct Ink {
    // Counts sample points, not window pixels, so two counts compare fairly only when taken with
    // the same step.
    int pixels = 0;
    // Meaningful only when pixels is above zero. It runs between the outermost differing samples,
    // so a single one gives zero width and height.
    Rect bounds;  // of the differing pixels
};

class TextDrawingTest : public RenderTest {
  protected:
    // The label is a child of the fixture's canvas. Callers adjust the returned component before
    // capturing.
    Text* AddText(const std::string& value, Vector2 position, Vector2 size, int fontSize = 48) {
        UiRect rect;
        rect.position = position;
        rect.size = size;
        GameObject* object =
            CreateText(*f().engine, &f().canvas->transform(), "Label", rect, value, fontSize);
        auto* text = object->GetComponent<Text>();
        text->color = kWhite;
        return text;
    }

    // Samples the canvas area a few units apart.
    Ink InkIn(const FrameCapture& frame, const Rect& area, float step = 2) {
        Ink ink;
        // Starts inside out, so the first differing sample replaces both corners.
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        // The far edges are left out: an area from 490 with height 100 and step 2 is sampled at
        // 490 to 588.
        for (float y = area.y; y < area.y + area.height; y += step) {
            for (float x = area.x; x < area.x + area.width; x += step) {
                const Color c = f().ColorAt(frame, {x, y});
                // The sky varies with the point, so each sample has its own reference. Edge pixels
                // fainter than the tolerance count as sky.
                if (SameColor(c, f().SkyAt(frame, {x, y}), 12.0f / 255.0f)) continue;
                ++ink.pixels;
                lo = glm::min(lo, Vector2{x, y});
                hi = glm::max(hi, Vector2{x, y});
            }
        }
        if (ink.pixels > 0) ink.bounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        return ink;
    }
};

TEST_P(TextDrawingTest, TextInksInsideItsRectAndNowhereElse) {
    AddText("SCORE 1200", {0, 0}, {600, 100});
    const FrameCapture frame = f().Capture();
    const Ink inside = InkIn(frame, {660, 490, 600, 100});
    EXPECT_GT(inside.pixels, 50);
    // A strip from 200 to 450 up, below the label's lower edge at 490.
    const Ink around = InkIn(frame, {200, 200, 1520, 250});
    EXPECT_EQ(around.pixels, 0);
}

TEST_P(TextDrawingTest, TextIsCentredVerticallyInTallRects) {
    AddText("MID", {0, 0}, {600, 600});
    const FrameCapture frame = f().Capture();
    const Ink ink = InkIn(frame, {660, 240, 600, 600});
    ASSERT_GT(ink.pixels, 0);
    // Measures the letters' ink rather than the line's box, hence the leeway of 20 units.
    EXPECT_NEAR(ink.bounds.center().y, 540, 20);
    EXPECT_NEAR(ink.bounds.center().x, 960, 20);
}

TEST_P(TextDrawingTest, AlignmentPlacesTheLineInsideTheRect) {
    const struct {
        const char* name;
        Text::Align align;
        bool flushLeft;  // else flush right
    } cases[] = {
        {"left", Text::Align::Left, true},
        {"right", Text::Align::Right, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text* text = AddText("LAP 2/3", {0, 0}, {1000, 100});
        text->alignment = c.align;
        const FrameCapture frame = f().Capture();
        // The frame is already captured, so hiding the label here only keeps it out of the next
        // case's picture.
        text->gameObject().SetActive(false);
        // The rect spans 460..1460 on x, 490..590 on y.
        const Ink ink = InkIn(frame, {400, 490, 1120, 100});
        const float lo = ink.bounds.x, hi = ink.bounds.x + ink.bounds.width;
        ASSERT_GT(ink.pixels, 0);
        // Glyphs keep a little side bearing from the rect's edge.
        if (c.flushLeft) {
            EXPECT_NEAR(lo, 460, 12);
        } else {
            EXPECT_NEAR(hi, 1460, 12);
        }
        // The scanned area reaches 60 units past the rect on both sides, so overflowing ink would
        // be found; 2 units is one sampling step.
        EXPECT_GE(lo, 460 - 2);
        EXPECT_LE(hi, 1460 + 2);
    }
}

TEST_P(TextDrawingTest, LongTextWrapsInsideANarrowRect) {
    const std::string sentence = "Upgrade the engine to win the Pro Series";
    AddText(sentence, {0, 0}, {300, 400}, 40);
    const FrameCapture frame = f().Capture();
    // The rect spans 810..1110 on x and 340..740 on y.
    const Ink ink = InkIn(frame, {700, 300, 520, 480});
    ASSERT_GT(ink.pixels, 0);
    EXPECT_GE(ink.bounds.x, 810 - 2);
    EXPECT_LE(ink.bounds.x + ink.bounds.width, 1110 + 2);
    // More than twice the font size, a height that one line of 40 unit letters does not reach.
    EXPECT_GT(ink.bounds.height, 2 * 40) << "expected several lines";
}

TEST_P(TextDrawingTest, BestFitShrinksALineThatWouldWrapUntilItFitsItsRect) {
    struct Case {
        const char* text;
        Vector2 size;
        int fontSize;
        bool bold;
    };
    // A reward too wide for its label; a name of wide letters; one with letters beyond ASCII.
    const Case cases[] = {{"+1000", {260, 110}, 80, true},
                          {"WWWWWWWWWWWWWWWW", {700, 80}, 48, true},
                          {"ŴÅŘŁØÐŽĦÆÞŒŴÅŘŁØ", {500, 80}, 48, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* text = AddText(c.text, {0, 0}, c.size, c.fontSize);
        text->bold = c.bold;
        text->bestFit = true;
        const FrameCapture frame = f().Capture();
        // For the 260×110 case this gives a rect from 830, 485.
        const Rect rect{960 - c.size.x / 2, 540 - c.size.y / 2, c.size.x, c.size.y};
        const Ink inside = InkIn(frame, rect, 1);
        // The margins of 300 and 200 are multiples of the step, so both scans hit the same points
        // within the rect. Equal counts at step 2 therefore mean that the margin holds no ink.
        const Ink around = InkIn(frame, {rect.x - 300, rect.y - 200, rect.width + 600, 600}, 2);
        EXPECT_GT(inside.pixels, 50);
        EXPECT_EQ(around.pixels, InkIn(frame, rect, 2).pixels) << "ink outside the rect";
        // One line: no taller than the letters at the size asked for.
        EXPECT_LT(inside.bounds.height, c.fontSize * 1.05f);
        // Guards against a size far too small: a 260 wide rect needs ink wider than 156.
        EXPECT_GT(inside.bounds.width, c.size.x * 0.6f) << "shrunk further than needed";
        text->gameObject().SetActive(false);
    }
}

TEST_P(TextDrawingTest, BestFitKeepsTheSizeOfTextThatFitsAndWrapsWithinATallRect) {
    // Asks the cache for sizes directly, without drawing a frame.
    TextCache& cache = f().render->ui()->text();
    EXPECT_EQ(cache.FittedPixelSize("OK", 40, 10, true, 400, 60), 40);
    // The same text and box as the first case of the test above: the result must lie between 60
    // and 79, smaller than asked but not needlessly small.
    const int shrunk = cache.FittedPixelSize("+1000", 80, 10, true, 260, 110);
    EXPECT_LT(shrunk, 80);
    EXPECT_GE(shrunk, 60);
    // Below the smallest size allowed it stays at that size.
    EXPECT_EQ(cache.FittedPixelSize("A sentence far too long for its box", 40, 30, false, 100, 40),
              30);

    const std::string sentence = "Engine stage 4 needs 5 gold and you have 2";
    Text* text = AddText(sentence, {0, 0}, {420, 200}, 60);
    text->bestFit = true;
    const FrameCapture frame = f().Capture();
    const Ink ink = InkIn(frame, {700, 380, 520, 320}, 1);
    ASSERT_GT(ink.pixels, 0);
    // The rect spans 750..1170 on x and 440..640 on y; the words keep whole on several lines.
    EXPECT_GE(ink.bounds.x, 750 - 2);
    EXPECT_LE(ink.bounds.x + ink.bounds.width, 1170 + 2);
    EXPECT_GE(ink.bounds.y, 440 - 2);
    EXPECT_LE(ink.bounds.y + ink.bounds.height, 640 + 2);
    EXPECT_GT(ink.bounds.height, 60) << "expected several lines";
}

TEST_P(TextDrawingTest, TextFadesWithItsGroupsAndTakesItsColour) {
    Text* faded = AddText("HIDDEN", {0, 200}, {600, 100});
    // The fade group sits on the label's own object, so no parent is needed to hide it.
    faded->gameObject().AddComponent<FadeGroup>()->alpha = 0;
    Text* orange = AddText("█", {0, -200}, {600, 100}, 80);
    orange->color = Color::FromHex(0xFF8A00);
    const FrameCapture frame = f().Capture();
    EXPECT_EQ(InkIn(frame, {660, 690, 600, 100}).pixels, 0);
    // The full block glyph has a solid middle.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 340}), Color::FromHex(0xFF8A00)));
}

TEST_P(TextDrawingTest, BoldTextUsesMoreInk) {
    AddText("8888", {0, 200}, {600, 120}, 72);
    Text* bold = AddText("8888", {0, -200}, {600, 120}, 72);
    bold->bold = true;
    const FrameCapture frame = f().Capture();
    // Both labels have the same text, size and scan settings, so only the weight can make the
    // counts differ.
    const int regularInk = InkIn(frame, {660, 680, 600, 120}, 1).pixels;
    const int boldInk = InkIn(frame, {660, 280, 600, 120}, 1).pixels;
    EXPECT_GT(regularInk, 0);
    EXPECT_GT(boldInk, regularInk);
}

TEST_P(TextDrawingTest, TextScalesWithItsParentsScale) {
    Text* text = AddText("WWWW", {0, 0}, {600, 120}, 60);
    const FrameCapture full = f().Capture();
    const Ink fullInk = InkIn(full, {560, 440, 800, 200});
    // Scales the object and leaves the rect and font size alone. The scanned area is larger than
    // the unscaled label, so it serves both frames.
    text->transform().SetLocalScale({0.5f, 0.5f, 1});
    const FrameCapture half = f().Capture();
    const Ink halfInk = InkIn(half, {560, 440, 800, 200});
    ASSERT_GT(fullInk.pixels, 0);
    ASSERT_GT(halfInk.pixels, 0);
    EXPECT_NEAR(halfInk.bounds.width, fullInk.bounds.width * 0.5f, 8);
}

TEST_P(TextDrawingTest, StringsNotDrawnAnyMoreAreDropped) {
    Text* timer = AddText("0", {0, 0}, {600, 100});
    TextCache& cache = f().render->ui()->text();
    // A value that changes every frame, as a race timer does.
    for (int frame = 0; frame < 400; ++frame) {
        timer->text = std::to_string(frame);
        f().engine->Frame(1.0f / 60.0f);
    }
    EXPECT_LE(cache.cachedCount(), static_cast<size_t>(TextCache::kKeepFrames + 40));
    // The string drawn last must still be held, so emptying the cache altogether would fail here.
    EXPECT_GT(cache.cachedCount(), 0u);
}

RENDER_TEST_APIS(TextDrawingTest);

}  // namespace
}  // namespace engine

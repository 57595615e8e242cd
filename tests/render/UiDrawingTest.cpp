/*
 * Draws panels, images and canvases through the renderer and compares single points of the
 * captured frame with the colour expected there. Points are in canvas units with y pointing up and
 * the centre at 960, 540, while the window is smaller, so the fixture converts them when reading a
 * colour. Where nothing should be drawn, the expected colour is the sky at that same point, since
 * the sky is not uniform. The usual path is to build the objects, set their properties, capture
 * and then look up colours. Tests that loop over cases switch off one case's objects before the
 * next capture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

const Color kOrange = Color::FromHex(0xFF8A00);
const Color kBlue = Color::FromHex(0x2060E0);

using UiDrawingTest = RenderTest;

TEST_P(UiDrawingTest, PanelCoversItsRectScaledToTheWindow) {
    // A 400×200 panel whose bottom-left corner sits at 300, 600 on the canvas.
    f().Panel("Panel", {300, 600}, {400, 200}, kOrange, nullptr, {0, 0});
    const FrameCapture frame = f().Capture();
    // The canvas is 1920×1080, so one unit is two thirds of a pixel and the 400×200 panel covers
    // about 267×133 pixels.
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 720);

    const struct {
        const char* where;
        Vector2 point;
        bool inside;
    } cases[] = {
        {"centre", {500, 700}, true},
        {"just inside the left edge", {304, 700}, true},
        {"just inside the top edge", {500, 796}, true},
        {"left of it", {290, 700}, false},
        {"right of it", {710, 700}, false},
        {"above it", {500, 810}, false},
        {"below it", {500, 590}, false},
        // Rounded corners leave the very corner to the background.
        {"in the bottom-left corner's rounding", {301, 601}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The outside points lie within 10 units of the panel, so a panel drawn slightly too large
        // would replace the sky there.
        const Color expected = c.inside ? kOrange : f().SkyAt(frame, c.point);
        EXPECT_TRUE(SameColor(f().ColorAt(frame, c.point), expected));
    }
}

TEST_P(UiDrawingTest, AnOpaqueBackdropOverTheWholeCanvasHidesTheSkyIntoItsCorners) {
    // One unit in from the corners, where a rounded panel would let the sky through.
    const Vector2 topLeft{1, 1079}, bottomLeft{1, 1};
    const Vector2 points[] = {topLeft, bottomLeft, {1919, 1079}, {1919, 1}, {960, 540}};
    // Over no camera and no backdrop, the sky shows (built the first time it is wanted).
    const FrameCapture bare = f().Capture();
    EXPECT_FALSE(f().render->ui()->coversCanvas());
    EXPECT_TRUE(SameColor(f().ColorAt(bare, topLeft), RenderSystem::kSkyTop));
    EXPECT_TRUE(SameColor(f().ColorAt(bare, bottomLeft), RenderSystem::kSkyBottom));

    UiRect whole;
    // Stretching makes the rect follow its parent, here the whole canvas, so no size is given.
    whole.stretch = true;
    GameObject* backdrop =
        CreatePanel(*f().engine, &f().canvas->transform(), "Backdrop", whole, kBlue);
    const FrameCapture covered = f().Capture();
    EXPECT_TRUE(f().render->ui()->coversCanvas());
    // Square to the window's corners: no sliver of sky or clear colour is left.
    for (Vector2 point : points) {
        EXPECT_TRUE(SameColor(f().ColorAt(covered, point), kBlue))
            << "at " << point.x << ", " << point.y;
    }

    // See-through, the sky behind it shows again.
    backdrop->GetComponent<Image>()->color = Color{kBlue.r, kBlue.g, kBlue.b, 0.5f};
    const FrameCapture seeThrough = f().Capture();
    // A half transparent backdrop must not count as covering the canvas, because the sky is still
    // seen through it.
    EXPECT_FALSE(f().render->ui()->coversCanvas());
    // The looser tolerance leaves room for rounding when two colours are blended.
    EXPECT_TRUE(SameColor(f().ColorAt(seeThrough, topLeft), Mix(RenderSystem::kSkyTop, kBlue, 0.5f),
                          5.0f / 255.0f));
    EXPECT_TRUE(SameColor(f().ColorAt(seeThrough, bottomLeft),
                          Mix(RenderSystem::kSkyBottom, kBlue, 0.5f), 5.0f / 255.0f));
}

TEST_P(UiDrawingTest, LaterSiblingsDrawOverEarlierOnesAndInactiveOnesNotAtAll) {
    f().Panel("Back", {0, 0}, {400, 400}, kOrange);
    f().Panel("Front", {0, 0}, {200, 200}, kBlue);
    // Spans 1060 to 1160 across, beside Front and over Back, and is the last sibling. If it were
    // drawn, it would turn the point at 1110 green.
    GameObject* hidden = f().Panel("Hidden", {150, 0}, {100, 100}, Color{0, 1, 0, 1});
    hidden->SetActive(false);
    const FrameCapture frame = f().Capture();
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 540}), kBlue));
    // Back reaches 200 units from the centre and Front only 100, so at 150 only Back is left to
    // see.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 + 150, 540}), kOrange));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 - 150, 540}), kOrange));
}

TEST_P(UiDrawingTest, CanvasesDrawBySortOrderWhateverTheirCreationOrder) {
    // Made in the opposite order to their sort order, so drawing by creation would put Middle over
    // Top.
    GameObject* top = CreateCanvas(*f().engine, "Top", 5);
    GameObject* middle = CreateCanvas(*f().engine, "Middle", 1);
    // The fixture's canvas has order 0 and was made first: it stays at the bottom.
    f().Panel("Bottom", {0, 0}, {600, 600}, Color{0, 1, 0, 1});
    f().Panel("OnTop", {0, 0}, {200, 200}, kBlue, &top->transform());
    f().Panel("InBetween", {0, 0}, {400, 400}, kOrange, &middle->transform());
    const FrameCapture frame = f().Capture();
    // The panels reach 100, 200 and 300 units from the centre. The points at 0, 150 and 250
    // therefore each show a different canvas on top.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 540}), kBlue));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 + 150, 540}), kOrange));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 + 250, 540}), Color{0, 1, 0, 1}));
}

// A clip rect cuts what lies below it to its own rect, nested clips to their overlap; a panel
// cut by a clip keeps its rounded corners where the whole panel has them, not at the cut.
TEST_P(UiDrawingTest, ClipRectsCutWhatLiesBelowThemToTheirRect) {
    // A window from 760 to 1160 across, 340 to 740 up, showing an orange panel twice its height.
    GameObject* window = f().Panel("Window", {0, 0}, {400, 400}, Color{0, 0, 0, 0});
    // The clip sits on the parent and cuts its children; the window's own panel is fully
    // transparent and adds no colour.
    window->AddComponent<ClipRect>();
    // Would reach from 140 to 940 up, so the clip has to cut it at both ends.
    f().Panel("Tall", {0, 0}, {300, 800}, kOrange, &window->transform());
    // A blue panel in a smaller clip inside, poking out of both.
    GameObject* inner =
        f().Panel("Inner", {100, 100}, {100, 100}, Color{0, 0, 0, 0}, &window->transform());
    // This clip spans 1010 to 1110 across and 590 to 690 up, wholly within the outer one.
    inner->AddComponent<ClipRect>();
    // Centred at 1060, 640, it would cover 860 to 1260 across without clips, so the points at
    // 1060, 560 and 1180, 640 both lie within its own rect.
    f().Panel("Poking", {0, 0}, {400, 400}, kBlue, &inner->transform());
    const FrameCapture frame = f().Capture();
    const struct {
        const char* where;
        Vector2 point;
        const Color* expected;  // nullptr: the background
    } cases[] = {
        {"inside the window", {960, 400}, &kOrange},
        {"just inside its top edge, where the panel's corner would round", {820, 736}, &kOrange},
        {"above the window", {960, 760}, nullptr},
        {"below the window", {960, 320}, nullptr},
        {"inside the inner clip", {1060, 640}, &kBlue},
        {"inside the window, outside the inner clip", {1060, 560}, &kOrange},
        {"outside both", {1180, 640}, nullptr},
    };
    // A null expected colour stands for the sky, which can only be looked up once the frame
    // exists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const Color expected = c.expected ? *c.expected : f().SkyAt(frame, c.point);
        EXPECT_TRUE(SameColor(f().ColorAt(frame, c.point), expected));
    }
}

TEST_P(UiDrawingTest, CanvasesKeptAcrossSceneLoadsAreDrawnToo) {
    GameObject* kept = CreateCanvas(*f().engine, "Overlay", 10);
    // No scene is loaded here; the test checks that marking a canvas as kept does not take it out
    // of drawing.
    f().engine->DontDestroyOnLoad(kept);
    f().Panel("Veil", {0, 0}, {300, 300}, kBlue, &kept->transform());
    const FrameCapture frame = f().Capture();
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 540}), kBlue));
}

// The two alphas multiply: 0.5 on both leaves the inner panel a quarter visible.
struct FadeCase {
    const char* name;
    float outerAlpha;  // on a parent panel
    float innerAlpha;  // on the panel looked at
};

TEST_P(UiDrawingTest, FadeGroupsMultiplyDownTheTree) {
    const FadeCase cases[] = {
        {"both opaque", 1, 1},
        {"inner transparent", 1, 0},
        {"outer transparent hides the child", 0, 1},
        {"half", 1, 0.5f},
        {"half of half", 0.5f, 0.5f},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A parent for this case alone, so that one call at the end hides everything the case
        // made.
        GameObject* root = f().CaseRoot();
        // The outer panel is see-through itself, so only the inner one colours the middle.
        GameObject* outer =
            f().Panel("Outer", {0, 0}, {800, 600}, Color{0, 0, 0, 0}, &root->transform());
        // The component is fetched, not added: panels from the fixture already carry a fade group.
        outer->GetComponent<FadeGroup>()->alpha = c.outerAlpha;
        GameObject* inner = f().Panel("Inner", {0, 0}, {400, 300}, kOrange, &outer->transform());
        inner->GetComponent<FadeGroup>()->alpha = c.innerAlpha;

        const FrameCapture frame = f().Capture();
        const Vector2 centre{960, 540};
        const Color sky = f().SkyAt(frame, centre);
        // The panel's own colour is opaque, so the product of the two groups is its whole weight
        // over the sky.
        const Color expected = Mix(sky, kOrange, c.outerAlpha * c.innerAlpha);
        EXPECT_TRUE(SameColor(f().ColorAt(frame, centre), expected));
        root->SetActive(false);
    }
}

TEST_P(UiDrawingTest, ImageColourAlphaBlendsOverTheBackground) {
    f().Panel("Glass", {0, 0}, {400, 400}, Color{kOrange.r, kOrange.g, kOrange.b, 0.25f});
    const FrameCapture frame = f().Capture();
    const Vector2 centre{960, 540};
    // A quarter orange over three quarters sky, with no fade group turned down: the colour's own
    // alpha does the blending.
    EXPECT_TRUE(
        SameColor(f().ColorAt(frame, centre), Mix(f().SkyAt(frame, centre), kOrange, 0.25f)));
}

// One setting of a filled image, with points that must be coloured and points that must stay sky.
struct FillCase {
    const char* name;
    Image::FillMethod method;
    // Its meaning depends on the method: 0 is left for horizontal, bottom for vertical and radial;
    // 1 is right or top for the straight fills; 2 is the top for radial.
    int origin;
    // The share of the image shown, from 0 to 1. A vertical quarter of 400 units ends 100 below
    // the centre, hence the points at -110 and -90.
    float amount;
    std::vector<Vector2> coloured;  // offsets from the centre of a 400×400 image
    std::vector<Vector2> empty;
};

TEST_P(UiDrawingTest, FilledImagesShowOnlyTheirFillAmount) {
    const FillCase cases[] = {
        {"horizontal half from the left",
         Image::FillMethod::Horizontal,
         0,
         0.5f,
         {{-100, 0}, {-190, 150}, {-10, -150}},
         {{100, 0}, {10, 0}, {190, -150}}},
        {"horizontal half from the right",
         Image::FillMethod::Horizontal,
         1,
         0.5f,
         {{100, 0}, {10, 0}},
         {{-100, 0}, {-10, 0}}},
        {"vertical quarter from the bottom",
         Image::FillMethod::Vertical,
         0,
         0.25f,
         {{0, -150}, {-150, -110}},
         {{0, -90}, {0, 0}, {0, 150}}},
        {"vertical quarter from the top",
         Image::FillMethod::Vertical,
         1,
         0.25f,
         {{0, 150}},
         {{0, 90}, {0, -150}}},
        // Clockwise from six o'clock: a quarter is the lower-left quadrant.
        {"radial quarter from the bottom",
         Image::FillMethod::Radial360,
         0,
         0.25f,
         {{-100, -100}},
         {{100, -100}, {100, 100}, {-100, 100}}},
        {"radial three quarters from the top",
         Image::FillMethod::Radial360,
         2,
         0.75f,
         {{100, 100}, {100, -100}, {-100, -100}},
         {{-100, 100}}},
        {"radial nothing", Image::FillMethod::Radial360, 0, 0.0f, {}, {{-100, -100}, {0, 0}}},
        {"horizontal full",
         Image::FillMethod::Horizontal,
         0,
         1.0f,
         {{-190, 0}, {190, 0}, {0, 0}},
         {}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = f().CaseRoot();
        auto* image = f().Panel("Bar", {0, 0}, {400, 400}, kOrange, &root->transform())
                          ->GetComponent<Image>();
        // The fill settings take effect only with this type; a simple image ignores the amount.
        image->type = Image::Type::Filled;
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillAmount = c.amount;
        const FrameCapture frame = f().Capture();
        // Offsets count upwards, so -100, -100 is the lower-left quadrant, at 860, 440 on the
        // canvas.
        for (Vector2 offset : c.coloured) {
            const Vector2 point = Vector2{960, 540} + offset;
            EXPECT_TRUE(SameColor(f().ColorAt(frame, point), kOrange))
                << "at " << offset.x << ", " << offset.y;
        }
        // An empty list, as for the full bar, checks nothing here.
        for (Vector2 offset : c.empty) {
            const Vector2 point = Vector2{960, 540} + offset;
            EXPECT_TRUE(SameColor(f().ColorAt(frame, point), f().SkyAt(frame, point)))
                << "at " << offset.x << ", " << offset.y;
        }
        root->SetActive(false);
    }
}

TEST_P(UiDrawingTest, FillAmountOnlyCutsFilledImages) {
    auto* image = f().Panel("Plain", {0, 0}, {400, 400}, kOrange)->GetComponent<Image>();
    image->fillAmount = 0.5f;  // type stays Simple
    const FrameCapture frame = f().Capture();
    // A horizontal half from the left would end at 960, so colour at 1110 shows that nothing was
    // cut.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 + 150, 540}), kOrange));
}

TEST_P(UiDrawingTest, HollowImagesKeepOnlyABandInsideTheEdge) {
    auto* image = f().Panel("Frame", {0, 0}, {400, 400}, kOrange)->GetComponent<Image>();
    image->fillCenter = false;
    const FrameCapture frame = f().Capture();
    // The image's left edge is at 760, so this point lies 10 units inside it, within the band.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 - 190, 540}), kOrange));
    const Vector2 centre{960, 540};
    EXPECT_TRUE(SameColor(f().ColorAt(frame, centre), f().SkyAt(frame, centre)));
}

TEST_P(UiDrawingTest, SpritesDrawTheirPixelsAndUnknownNamesTheirColour) {
    // A 2×2 picture: red on the top row, blue on the bottom row.
    const std::vector<uint8_t> pixels = {255, 0, 0,   255, 255, 0, 0,   255,
                                         0,   0, 255, 255, 0,   0, 255, 255};
    ASSERT_TRUE(f().render->sprites()->Register("flag", 2, 2, pixels));
    UiRect rect;
    rect.size = {400, 400};
    // The one rect is reused: its position is changed between the two calls, giving images centred
    // at 660 and 1260.
    rect.position = {-300, 0};
    CreateImage(*f().engine, &f().canvas->transform(), "Known", rect, "flag", Color{1, 1, 1, 1});
    rect.position = {300, 0};
    CreateImage(*f().engine, &f().canvas->transform(), "Unknown", rect, "nothing", kOrange);

    const FrameCapture frame = f().Capture();
    // Both points are 20 units from an edge, well away from the middle, where the two rows may
    // blend.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {660, 720}), Color{1, 0, 0, 1}));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {660, 360}), Color{0, 0, 1, 1}));
    // No sprite has this name, so the image falls back to a plain panel in its own colour.
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {1260, 540}), kOrange));
}

// Library pictures are painted and uploaded when first drawn, not when the library changes;
// another scene shown frees their textures, which come back when drawn again.
TEST_P(UiDrawingTest, LibraryPicturesAreMadeWhenFirstDrawn) {
    int painted = 0;
    SpriteLibrary library;
    // The painter counts its calls through a reference, which lets the test tell painting apart
    // from uploading.
    auto paintRed = [&painted] {
        ++painted;
        Bitmap red(2, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) red.Set(x, y, Color{1, 0, 0, 1});
        }
        return red;
    };
    library.Paint("shown", paintRed);
    // Never used by an image, so the painted count of 1 further down also proves that this one was
    // left alone.
    library.Paint("neverShown", paintRed);
    // An empty bitmap, to see what drawing does with a picture that cannot be uploaded.
    library.Add("badSize", Bitmap());
    SpriteRegistry& sprites = *f().render->sprites();
    // The scenes stay empty; only which one is passed matters to the registry here.
    const Scene first("first"), second("second");
    sprites.Follow(library, &first);
    // A library name is known from the start, although nothing has been painted or uploaded.
    EXPECT_TRUE(sprites.Has("shown"));
    EXPECT_EQ(sprites.uploadedCount(), 0u);
    EXPECT_EQ(painted, 0);

    UiRect rect;
    rect.size = {400, 400};
    CreateImage(*f().engine, &f().canvas->transform(), "Shown", rect, "shown", Color{1, 1, 1, 1});
    rect.position = {400, 0};
    CreateImage(*f().engine, &f().canvas->transform(), "Bad", rect, "badSize", kOrange);
    FrameCapture frame = f().Capture();
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 540}), Color{1, 0, 0, 1}));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {1360, 540}), kOrange));  // its plain colour
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(sprites.uploadedCount(), 1u);
    // Before the draw the name came from the library; the failed attempt to use it removes it.
    EXPECT_FALSE(sprites.Has("badSize"));

    sprites.Follow(library, &first);  // the same scene: kept
    EXPECT_EQ(sprites.uploadedCount(), 1u);
    // The library is the same, so the change of scene alone frees the texture.
    sprites.Follow(library, &second);
    EXPECT_EQ(sprites.uploadedCount(), 0u);
    // The image still asks for the sprite, so this draw brings the texture back.
    frame = f().Capture();
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 540}), Color{1, 0, 0, 1}));
    EXPECT_EQ(painted, 1);  // uploaded again from the same picture, not painted again
    EXPECT_EQ(sprites.uploadedCount(), 1u);
}

TEST_P(UiDrawingTest, SpriteImagesAreTintedByTheirColour) {
    // Sixteen pixels of four bytes, all 255: opaque white, which leaves the tint unchanged when
    // multiplied by it.
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    ASSERT_TRUE(f().render->sprites()->Register("white", 4, 4, white));
    UiRect rect;
    rect.size = {300, 300};
    CreateImage(*f().engine, &f().canvas->transform(), "Tinted", rect, "white", kBlue);
    const FrameCapture frame = f().Capture();
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 540}), kBlue));
}

TEST_P(UiDrawingTest, PlainPanelsShareOneDrawCall) {
    for (int i = 0; i < 50; ++i) {
        // Tiles 8 units wide at steps of 10, from -250 to 240, so they never overlap.
        f().Panel("Tile", {static_cast<float>(i * 10 - 250), 0}, {8, 8}, kOrange);
    }
    // The picture is not needed; the capture is there to make the renderer draw and count its
    // calls.
    f().Capture();
    // Fifty panels without sprites or clips must end up in a single batch.
    EXPECT_EQ(f().render->ui()->batch().lastDrawCalls(), 1);
}

// TEST_P tests run only when their suite is instantiated with parameters, so this line has to stay
// with the suite.
RENDER_TEST_APIS(UiDrawingTest);

}  // namespace
}  // namespace engine

/*
 * Draws the game's icons from distance functions and registers them by name in the sprite library.
 * The drawing functions start from a new bitmap and paint in layers, later ones covering earlier
 * ones, with y growing downwards. Shapes are combined by a few rules: min joins them, max keeps
 * their overlap, max with a negated distance cuts one out, abs(d) - w leaves a band of half-width
 * w along the outline, and d - r grows a shape by r, rounding a box's corners.
 */
#include "game/content/Icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/graphics/Bitmap.h"
#include "game/content/IconShapes.h"

using engine::Bitmap;
using engine::Color;
using engine::Vector2;
using namespace IconShapes;

namespace {

// The coordinates below are written for 128 pixels and don't scale with this value; a change here
// alone would crop the icons or leave them in a corner.
constexpr int kSize = 128;

Bitmap Coin() {
    Bitmap b(kSize, kSize);
    const Vector2 c{64, 64};
    // The discs shrink from 58 to 50 to 40, so the earlier ones stay visible as rings 8 and 10
    // wide. The embossed band covers radii 27 to 33. The diamond is a square turned by 0.785
    // radians, an eighth of a turn, and its corners reach about 17 from the centre, well within
    // the band.
    Paint(b, Color::FromHex(0x6E6E6E), [&](Vector2 p) { return Circle(p, c, 58); });
    Paint(b, Color::FromHex(0xB8B8B8), [&](Vector2 p) { return Circle(p, c, 50); });
    Paint(b, Color::FromHex(0xD8D8D8), [&](Vector2 p) { return Circle(p, c, 40); });
    // An embossed ring and a diamond on the face.
    Paint(b, Color::FromHex(0x9A9A9A), [&](Vector2 p) { return std::abs(Circle(p, c, 30)) - 3; });
    Paint(b, Color::FromHex(0x8A8A8A), [&](Vector2 p) { return Box(p, c, {12, 12}, 0.785f); });
    return b;
}

Bitmap GoldBar() {
    Bitmap b(kSize, kSize);
    // The two faces share the edge at y = 58, which makes them read as one solid bar.
    const Vector2 front[4] = {{14, 96}, {114, 96}, {96, 58}, {32, 58}};
    const Vector2 top[4] = {{32, 58}, {96, 58}, {84, 36}, {44, 36}};
    Paint(b, Color::FromHex(0xA8860A), [&](Vector2 p) { return Quad(p, front); });
    // Adding 4 shrinks the face by 4 pixels, so the darker colour painted before it remains as a
    // border.
    Paint(b, Color::FromHex(0xE0BC12), [&](Vector2 p) { return Quad(p, front) + 4; });
    Paint(b, Color::FromHex(0xF6DC5A), [&](Vector2 p) { return Quad(p, top); });
    Paint(b, Color{1, 1, 1, 0.7f}, [&](Vector2 p) { return Capsule(p, {30, 88}, {50, 66}, 3); });
    return b;
}

Bitmap Wrench() {
    Bitmap b(kSize, kSize);
    const Color steel = Color::FromHex(0xD0D4DA);
    Paint(b, steel, [&](Vector2 p) {
        const float handle = Capsule(p, {34, 96}, {78, 52}, 10);
        const float head = Circle(p, {86, 42}, 24);
        const float jaw = Box(p, {98, 30}, {10, 16}, 0.785f);
        // Joins handle and head, then cuts the jaw out. At (98, 30) the head gives about -7 and
        // the jaw -10, so the result is max(-7, 10) = 10: outside, an open notch.
        return std::max(std::min(handle, head), -jaw);
    });
    Paint(b, Color::FromHex(0x8A9099), [&](Vector2 p) { return Circle(p, {34, 96}, 4); });
    return b;
}

Bitmap Flag() {
    Bitmap b(kSize, kSize);
    Paint(b, Color::FromHex(0xC8C8C8), [&](Vector2 p) {
        return Capsule(p, {28, 16}, {28, 118}, 4);
    });
    // Checkered cloth, 4 × 3 squares.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const Color c =
                (row + col) % 2 == 0 ? Color::FromHex(0xF4F4F4) : Color::FromHex(0x1A1A1A);
            // Centres are 20 apart and the half-size is 10, so the squares meet without gaps and
            // cover x from 30 to 110 and y from 16 to 76. The first column overlaps the pole,
            // which ends at x = 32.
            const Vector2 centre{40 + col * 20.0f, 26 + row * 20.0f};
            Paint(b, c, [&](Vector2 p) { return Box(p, centre, {10, 10}); });
        }
    }
    return b;
}

Bitmap Trophy() {
    Bitmap b(kSize, kSize);
    const Color gold = Color::FromHex(0xE0BC12);
    Paint(b, gold, [&](Vector2 p) {
        // 14 - p.y is negative below y = 14, so max slices the top off the circle and leaves a
        // flat rim. The bowl reaches down to y = 68 and the stem starts at 66, so they join; the
        // stem ends at 98, where the base begins.
        const float bowl = std::max(Circle(p, {64, 30}, 38), 14 - p.y);
        const float leftHandle = std::abs(Circle(p, {26, 42}, 14)) - 5;
        const float rightHandle = std::abs(Circle(p, {102, 42}, 14)) - 5;
        const float stem = Box(p, {64, 82}, {7, 16});
        const float base = Box(p, {64, 106}, {28, 8});
        return std::min({bowl, leftHandle, rightHandle, stem, base});
    });
    Paint(b, Color{1, 1, 1, 0.5f}, [&](Vector2 p) { return Capsule(p, {44, 24}, {50, 50}, 4); });
    return b;
}

// Two drivers' heads and shoulders, for playing with others.
Bitmap People() {
    Bitmap b(kSize, kSize);
    const Color back = Color::FromHex(0xD8D8D8), front = Color::FromHex(0xF4F4F4);
    Paint(b, back, [&](Vector2 p) {
        // A head and a larger circle for the shoulders, cut flat at y = 72. The circle runs past
        // the bottom of the bitmap, which crops it. The front figure is painted second so that it
        // overlaps this one.
        return std::min(Circle(p, {84, 40}, 16), std::max(Circle(p, {84, 100}, 32), 72 - p.y));
    });
    Paint(b, front, [&](Vector2 p) {
        return std::min(Circle(p, {50, 48}, 19), std::max(Circle(p, {50, 116}, 38), 76 - p.y));
    });
    return b;
}

// Two chain links, for the community page.
Bitmap Link() {
    Bitmap b(kSize, kSize);
    const Color c = Color::FromHex(0xF4F4F4);
    // The outline of a capsule of radius 18, 6 pixels to either side: a band from 12 to 24 pixels
    // around the segment, with an open middle.
    Paint(b, c, [&](Vector2 p) { return std::abs(Capsule(p, {30, 86}, {58, 58}, 18)) - 6; });
    Paint(b, c, [&](Vector2 p) { return std::abs(Capsule(p, {70, 70}, {98, 42}, 18)) - 6; });
    return b;
}

// A padlock, on races still to be opened.
Bitmap Lock() {
    Bitmap b(kSize, kSize);
    Paint(b, Color{0.0f, 0.0f, 0.0f, 0.45f}, [&](Vector2 p) { return Circle(p, {64, 64}, 60); });
    Paint(b, Color::FromHex(0xD0D4DA), [&](Vector2 p) {
        // The shackle is a ring cut off below y = 60. The body, painted next, starts at y = 54 and
        // hides the cut ends.
        return std::max(std::abs(Circle(p, {64, 52}, 22)) - 6, p.y - 60);
    });
    Paint(b, Color::FromHex(0xF4F4F4), [&](Vector2 p) { return Box(p, {64, 82}, {32, 24}) - 4; });
    Paint(b, Color::FromHex(0x3A3F46), [&](Vector2 p) {
        return std::min(Circle(p, {64, 78}, 7), Box(p, {64, 90}, {3, 10}));
    });
    return b;
}

// The four steering schemes.
Bitmap TouchButtons() {
    Bitmap b(kSize, kSize);
    const Color c = Color::FromHex(0xF4F4F4);
    // Subtracting 6 grows the half-size from 22 to 28 and rounds the corners by 6. The buttons
    // cover x from 6 to 62 and from 66 to 122, leaving a gap of 4.
    Paint(b, c, [&](Vector2 p) { return Box(p, {34, 70}, {22, 22}) - 6; });
    Paint(b, c, [&](Vector2 p) { return Box(p, {94, 70}, {22, 22}) - 6; });
    // A chevron on each: left and right.
    Paint(b, Color::FromHex(0x3A3F46), [&](Vector2 p) {
        // Two strokes that start from the same tip, (28, 70), so the chevron points left; the
        // right one mirrors it about x = 64.
        const float left =
            std::min(Capsule(p, {28, 70}, {40, 58}, 4), Capsule(p, {28, 70}, {40, 82}, 4));
        const float right =
            std::min(Capsule(p, {100, 70}, {88, 58}, 4), Capsule(p, {100, 70}, {88, 82}, 4));
        return std::min(left, right);
    });
    return b;
}

Bitmap Tilt() {
    Bitmap b(kSize, kSize);
    Paint(b, Color::FromHex(0xF4F4F4), [&](Vector2 p) {
        // The frame and the screen painted on it use the same angle, about 20 degrees, so their
        // edges stay parallel; change both together.
        return Box(p, {64, 64}, {44, 24}, -0.35f) - 6;
    });
    Paint(b, Color::FromHex(0x3A3F46), [&](Vector2 p) {
        return Box(p, {64, 64}, {34, 15}, -0.35f);
    });
    Paint(b, Color::FromHex(0xF4F4F4), [&](Vector2 p) {
        // Keeps only the part of the ring below y = 96, a shallow arc under the device.
        return std::max(std::abs(Circle(p, {64, 60}, 52)) - 3, 96 - p.y);
    });
    return b;
}

Bitmap SteeringWheel() {
    Bitmap b(kSize, kSize);
    const Color c = Color::FromHex(0xF4F4F4);
    Paint(b, c, [&](Vector2 p) {
        const float rim = std::abs(Circle(p, {64, 64}, 48)) - 8;
        const float hub = Circle(p, {64, 64}, 14);
        // One bar across and one from the hub down, so there is no spoke at the top. They reach 44
        // and 48 from the centre, inside the rim's band of 40 to 56, so no gap shows at the joins.
        const float spokes = std::min(Box(p, {64, 64}, {44, 5}), Box(p, {64, 88}, {5, 24}));
        return std::min({rim, hub, spokes});
    });
    return b;
}

Bitmap Joystick() {
    Bitmap b(kSize, kSize);
    Paint(b, Color::FromHex(0xD0D4DA), [&](Vector2 p) {
        return std::abs(Circle(p, {64, 64}, 52)) - 5;
    });
    // Off centre by (12, -10), as if pushed up and right. Its far edge is about 40 from the ring's
    // centre, clear of the ring's inner edge at 47.
    Paint(b, Color::FromHex(0xF4F4F4), [&](Vector2 p) { return Circle(p, {76, 54}, 24); });
    return b;
}

// The face of an option button: the accent colour in a rounded frame. The options tint it to
// show which choice is in use.
Bitmap OptionFace() {
    // Wider than the other icons, so it has its own size. The frame grows by 16 to half-sizes 126
    // and 46, which leaves a margin of 2 pixels all round for the antialiased edge.
    Bitmap b(256, 96);
    Paint(b, Color::FromHex(0xFF8A00), [&](Vector2 p) {
        return Box(p, {128, 48}, {110, 30}) - 16;
    });
    Paint(b, Color{1, 1, 1, 0.08f}, [&](Vector2 p) { return Box(p, {128, 30}, {100, 6}) - 6; });
    return b;
}

// Two upright bars, on the race's pause button.
Bitmap Pause() {
    Bitmap b(kSize, kSize);
    Paint(b, Color::FromHex(0xF4F4F4), [&](Vector2 p) {
        // The 5 is taken off after the join, so it widens and rounds both bars alike: x from 29 to
        // 59 and from 69 to 99.
        return std::min(Box(p, {44, 64}, {10, 36}), Box(p, {84, 64}, {10, 36})) - 5;
    });
    return b;
}

// A film camera with a play mark, on the buttons that show a video advertisement.
Bitmap Video() {
    Bitmap b(kSize, kSize);
    const Color c = Color::FromHex(0xF4F4F4);
    // The left edge at x = 88 lies inside the body, which reaches x = 96, so the two join without
    // a seam.
    const Vector2 lens[4] = {{88, 56}, {120, 36}, {120, 92}, {88, 72}};
    Paint(b, c, [&](Vector2 p) { return Box(p, {52, 64}, {36, 28}) - 8; });
    Paint(b, c, [&](Vector2 p) { return Quad(p, lens) - 2; });
    Paint(b, Color::FromHex(0x3A3F46), [&](Vector2 p) {
        return Triangle(p, {42, 46}, {42, 82}, {70, 64}) - 2;
    });
    return b;
}

// The base of an on-screen stick: a faint disc inside a bright rim. White, for tinting.
Bitmap ControlRing() {
    Bitmap b(kSize, kSize);
    const Vector2 c{64, 64};
    Paint(b, Color{1, 1, 1, 0.22f}, [&](Vector2 p) { return Circle(p, c, 58); });
    // The band covers radii 53 to 61, so it overlaps the disc's edge at 58 and no gap can show
    // between them.
    Paint(b, Color{1, 1, 1, 0.85f}, [&](Vector2 p) { return std::abs(Circle(p, c, 57)) - 4; });
    return b;
}

// The knob of an on-screen stick or the marker on a wheel's rim: a disc with a darker edge.
Bitmap ControlKnob() {
    Bitmap b(kSize, kSize);
    const Vector2 c{64, 64};
    Paint(b, Color::FromHex(0xC8CCD2), [&](Vector2 p) { return Circle(p, c, 60); });
    Paint(b, Color::FromHex(0xF4F4F4), [&](Vector2 p) { return Circle(p, c, 50); });
    return b;
}

// A car on the race screen's map: a white disc for tinting inside a dark edge, which keeps it
// apart from the road under it.
Bitmap MapDot() {
    Bitmap b(kSize, kSize);
    const Vector2 c{64, 64};
    // The dark edge is 18 pixels wide, so it survives scaling down: drawn 16 pixels across, it is
    // still about 2 wide.
    Paint(b, Color::FromHex(0x101214), [&](Vector2 p) { return Circle(p, c, 60); });
    Paint(b, Color::FromHex(0xFFFFFF), [&](Vector2 p) { return Circle(p, c, 42); });
    return b;
}

}  // namespace

// Hands over the drawing functions themselves, not finished bitmaps. They take no arguments and
// share no changing state, so the order of these lines doesn't affect the pictures. The strings
// are the names the sprites are registered under, so renaming one means changing its users too.
void DrawGameIcons(engine::SpriteLibrary& library) {
    library.Paint("money", Coin);
    library.Paint("gold", GoldBar);
    library.Paint("wrench", Wrench);
    library.Paint("flag", Flag);
    library.Paint("trophy", Trophy);
    library.Paint("people", People);
    library.Paint("link", Link);
    library.Paint("lock", Lock);
    library.Paint("touchButtons", TouchButtons);
    library.Paint("tilt", Tilt);
    library.Paint("steeringWheel", SteeringWheel);
    library.Paint("joystick", Joystick);
    library.Paint("optionFace", OptionFace);
    library.Paint("pause", Pause);
    library.Paint("video", Video);
    library.Paint("controlRing", ControlRing);
    library.Paint("controlKnob", ControlKnob);
    library.Paint("mapDot", MapDot);
}

// The Pit: a battle-royal arena sunk deep into dark rock, a hole in the middle of its floor,
// under floodlights at dusk.
#include <cmath>

#include "game/content/TrackLayouts.h"
#include "game/content/tracks/Arena.h"
#include "game/content/tracks/TrackBuilders.h"
#include "game/content/tracks/TrackKit.h"
#include "game/content/tracks/TrackProps.h"

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using TrackProps::Hash01;

namespace {

constexpr float kRim = 14.0f;        // the arena wall's top: the land round it
constexpr float kHoleDepth = 28.0f;  // the hole's floor, below the arena's
constexpr int kHoleSides = 16;

// Layout points are flat, so their y becomes the world's z and the height is given separately.
Vector3 On(Vector2 p, float y = 0.0f) {
    return {p.x, y, p.y};
}

// The hole: a shaft lined with rock, a glow at its bottom, a broken ring of concrete blocks
// round its lip (cars slip between them), and the death trigger inside.
void BuildHole(TrackKit& kit, float radius) {
    const Color rock = Color::FromHex(0x2E2A33);
    for (int i = 0; i < kHoleSides; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kHoleSides;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kHoleSides;
        const Vector2 p0 = Vector2(std::cos(a0), std::sin(a0)) * radius;
        const Vector2 p1 = Vector2(std::cos(a1), std::sin(a1)) * radius;
        // The midpoint of the side negated points back at the axis; the faces need that normal
        // because the shaft is seen from inside.
        const Vector3 inward = -On((p0 + p1) * 0.5f);
        kit.Paint(Finish::Solid, On(p0))
            .Quad(On(p0), On(p1), On(p1, -kHoleDepth), On(p0, -kHoleDepth),
                  i % 2 ? rock : Color::FromHex(0x3A3440), inward);
        // The same quad again for collision. Drawing and collision are separate batches, so a
        // change to one shape has to be made to the other as well.
        kit.walls.Quad(On(p0), On(p1), On(p1, -kHoleDepth), On(p0, -kHoleDepth), Color{}, inward);
        kit.Paint(Finish::Glow, Vector3(0.0f))
            .Triangle(On(Vector2(0.0f), -kHoleDepth), On(p0, -kHoleDepth), On(p1, -kHoleDepth),
                      Color::FromHex(0xB8321E), kUp);
        kit.ground.Triangle(On(Vector2(0.0f), -kHoleDepth), On(p0, -kHoleDepth),
                            On(p1, -kHoleDepth), Color{}, kUp);
    }
    for (int i = 0; i < 8; ++i) {
        const float a = 45.0f * static_cast<float>(i) + 22.5f;
        // Block centres sit 1.2 outside the lip, 45 degrees apart. With a radius of 10 they are
        // about 8.6 from each other, which leaves roughly 5 between the 3.4 long blocks.
        const Vector3 at(std::cos(glm::radians(a)) * (radius + 1.2f), 0.0f,
                         std::sin(glm::radians(a)) * (radius + 1.2f));
        // The angle runs from +X towards +Z while yaw runs from +Z towards +X, so the negated
        // angle turns the block's long z side onto the tangent.
        const float yaw = -a;  // along the lip
        const Color c = i % 2 ? Color::FromHex(0xF2C418) : Color::FromHex(0xE8E4DA);
        kit.Paint(Finish::Solid, at).Block(at, {0.9f, 1.0f, 3.4f}, yaw, c);
        kit.walls.Block(at, {0.9f, 1.0f, 3.4f}, yaw, Color{});
    }
    // The box spans heights -28 to -2. It is square and 3 wider than the hole on each side, so it
    // reaches under the arena floor; stopping 2 below floor level keeps it off cars driving near
    // the lip.
    kit.AddDeathTrigger("PitHole", {0.0f, -kHoleDepth * 0.5f - 1.0f, 0.0f},
                        {2.0f * radius + 6.0f, kHoleDepth - 2.0f, 2.0f * radius + 6.0f});
}

// The land at the wall's top, stands and floodlights round it, rock beyond.
void BuildRim(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style) {
    const size_t n = layout.wall.size();
    const Color land = Color::FromHex(0x3A3340);
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = layout.wall[i], b = layout.wall[(i + 1) % n];
        // Moves the corner out along its ray from the centre by the wall's thickness: a corner at
        // 50 with thickness 2 goes to 52. A corner at the centre itself would divide by zero.
        const Vector2 oa = a * ((glm::length(a) + style.wallThickness) / glm::length(a));
        const Vector2 ob = b * ((glm::length(b) + style.wallThickness) / glm::length(b));
        const Vector2 fa = glm::normalize(a) * 600.0f, fb = glm::normalize(b) * 600.0f;
        kit.Backdrop(Finish::Ground)
            .Quad(On(oa, kRim), On(ob, kRim), On(fb, kRim), On(fa, kRim), land, kUp);
        // A low fence at the edge, and stands behind it on every other side.
        const Vector3 inward = -On((a + b) * 0.5f);
        const Vector2 ga = oa * 1.01f, gb = ob * 1.01f;
        kit.Paint(Finish::Solid, On(ga))
            .Quad(On(ga, kRim), On(gb, kRim), On(gb, kRim + 1.2f), On(ga, kRim + 1.2f),
                  Color::FromHex(0x9A96A0), inward);
        // Sides 0, 3, 6 and so on get a stand. The index is a multiple of three here, so its
        // parity flips from one stand to the next and the seat colours alternate.
        if (i % 3 == 0) {
            const Vector2 mid = (oa + ob) * 0.5f;
            const Vector2 at = mid + glm::normalize(mid) * 4.0f;
            // This yaw turns the stand's +Z outwards. Its rows climb along +Z, so the lowest row
            // ends up nearest the arena.
            const float yaw = glm::degrees(std::atan2(mid.x, mid.y));
            TrackProps::Grandstand(kit, On(at, kRim), glm::length(ob - oa) * 0.9f, yaw,
                                   i % 2 ? Color::FromHex(0x8A2BE2) : Color::FromHex(0xE0492B));
        }
    }
    for (int i = 0; i < 6; ++i) {
        const float a = 60.0f * static_cast<float>(i) + 30.0f;
        const float r = WallRadius(layout, a) + 16.0f;
        const Vector3 foot(r * std::cos(glm::radians(a)), kRim, r * std::sin(glm::radians(a)));
        TrackProps::Floodlight(kit, foot, 24.0f, -foot);
    }
    // Rock() picks its own batch through Paint(), so this flag is the way to send it to the
    // backdrop. It has to be cleared after the loop, or later scenery would land there too.
    kit.paintingBackdrop = true;
    for (int i = 0; i < 24; ++i) {
        const float a = 6.2831853f * Hash01(i, 91);
        // Distances run from 130 to just under 380, inside the land's outer corners at 600. The
        // differing second arguments give each rock unrelated draws that repeat on every build.
        const float r = 130.0f + 250.0f * Hash01(i, 92);
        TrackProps::Rock(kit, {r * std::cos(a), kRim, r * std::sin(a)},
                         16.0f + 26.0f * Hash01(i, 93), Color::FromHex(0x4A3F52), i);
    }
    kit.paintingBackdrop = false;
}

}  // namespace

void BuildThePit(TrackKit& kit, const TrackLayout& layout) {
    // Stays zero when the layout has no pit, and then no shaft is built. With several pits the
    // last radius wins; their positions are not read, as the shaft is centred on the origin.
    float hole = 0.0f;
    for (const TrackLayout::Obstacle& o : layout.obstacles) {
        if (o.type == TrackLayout::Obstacle::Type::Pit) hole = o.radius;
    }
    ArenaStyle style;
    // BuildRim() lays its land at kRim and starts it wallThickness behind the wall line, so these
    // two values must agree with it.
    style.wallHeight = kRim;
    style.wallThickness = 2.0f;
    style.holeRadius = hole;
    style.floor = Color::FromHex(0x67626F);
    style.floorLine = Color::FromHex(0xF2C418);
    style.wall = Color::FromHex(0x6A6470);
    style.wallTop = Color::FromHex(0xF2C418);
    style.pile = Color::FromHex(0x3A3440);
    style.ramp = Color::FromHex(0x9A96A0);
    BuildArena(kit, layout, style);
    if (hole > 0.0f) BuildHole(kit, hole);
    // Painted rings on the floor: a hazard ring round the hole, and two more further out.
    for (const float r : {hole + 3.0f, 26.0f, 44.0f}) {
        for (int i = 0; i < 48; ++i) {
            const float a0 = 6.2831853f * static_cast<float>(i) / 48.0f;
            const float a1 = 6.2831853f * static_cast<float>(i + 1) / 48.0f;
            // Only a ring nearer than 20 gets dark stripes, so the hazard ring is striped while
            // the hole's radius is below 17; the rings at 26 and 44 stay plain.
            const Color c = r < 20.0f && i % 2 ? Color::FromHex(0x1C1C1C) : style.floorLine;
            const Vector3 p0(std::cos(a0), 0.012f, std::sin(a0)),
                p1(std::cos(a1), 0.012f, std::sin(a1));
            // Scaling the unit circle scales the height too (0.012 * 26 is 0.312), which is why
            // the quad below sets 0.012 again for each corner. That small lift keeps the paint
            // from flickering against a floor at zero.
            const Vector3 in0 = p0 * r, in1 = p1 * r;
            const Vector3 out0 = p0 * (r + 0.5f), out1 = p1 * (r + 0.5f);
            kit.Paint(Finish::Ground, in0)
                .Quad(Vector3(in0.x, 0.012f, in0.z), Vector3(in1.x, 0.012f, in1.z),
                      Vector3(out1.x, 0.012f, out1.z), Vector3(out0.x, 0.012f, out0.z), c, kUp);
        }
    }
    BuildRim(kit, layout, style);
    PlaceArenaMarkers(kit, layout, 8, 0.62f);

    // The sun falls 0.32 for about 0.94 of horizontal travel, some 19 degrees above the horizon,
    // so shadows are long.
    kit.SetDaylight({.sun = {{-0.45f, -0.32f, 0.83f}, 0xFF9A6A, 0.95f},
                     .sky = {0x2A2A5E, 0xE0785A},
                     .ambient = {0x8A86B8, 0x3A2E3A, 0.65f},
                     .fog = {0x8A5A6A, 0.3f}});
}

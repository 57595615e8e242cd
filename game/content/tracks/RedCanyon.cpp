// Red Canyon: a lap of the canyon floor under red cliffs, through a tunnel, over a jump and
// along a ledge road above a gully.
#include <algorithm>
#include <cmath>

#include "game/content/TrackLayouts.h"
#include "game/content/tracks/Road.h"
#include "game/content/tracks/TrackBuilders.h"
#include "game/content/tracks/TrackKit.h"
#include "game/content/tracks/TrackProps.h"

using engine::Color;
using engine::Vector3;
using TrackProps::Hash01;

namespace {

// Where things are along the lap, in metres from the start line.
struct CanyonPlan {
    float tunnelFrom = 25.0f, tunnelTo = 95.0f;
    float ledgeFrom = 590.0f, ledgeTo = 690.0f;  // the road at full height
    float ledgeRamp = 70.0f;                     // the climb to it and the way down
    float ledgeHeight = 7.0f;
    float dropFrom = 600.0f, dropTo = 680.0f;  // no wall on the outside: the gully below
    float jumpAt = 1045.0f;
};

const Color kRock = Color::FromHex(0xC0582F);
const Color kRockDark = Color::FromHex(0x8E3B22);
const Color kSand = Color::FromHex(0xD9824A);

RoadStyle CanyonStyle(const RoadPath& path, const CanyonPlan& plan) {
    RoadStyle style;
    style.width = 14.0f;
    style.asphalt = Color::FromHex(0x45403E);
    style.line = Color::FromHex(0xF2E6C8);
    style.kerbA = Color::FromHex(0xD62828);
    style.kerbB = Color::FromHex(0xF4F4F4);
    style.shoulder = Color::FromHex(0xB8754A);
    style.wallA = Color::FromHex(0xE23B2E);
    style.wallB = Color::FromHex(0xF4F4F4);
    style.rail = Color::FromHex(0xD0D0D0);
    style.side = kRockDark;
    style.tyre = Color::FromHex(0x1C1C1E);
    style.tyreBand = Color::FromHex(0xF2C418);
    style.edges = TyresOutsideCorners(path, 30.0f, 10.0f);
    style.edges.push_back({plan.dropFrom, plan.dropTo, Side::Right, Edge::Open});
    return style;
}

// The canyon floor: one sand plane, with a darker gully below the ledge road.
void BuildFloor(TrackKit& kit) {
    const float half = 800.0f, tile = 200.0f;
    for (float x = -half; x < half; x += tile) {
        for (float z = -half; z < half; z += tile) {
            const float k = 0.94f + 0.08f * Hash01(static_cast<int>(x), static_cast<int>(z));
            const Color c{kSand.r * k, kSand.g * k, kSand.b * k, 1.0f};
            kit.Backdrop(Finish::Ground)
                .Quad({x, 0, z}, {x + tile, 0, z}, {x + tile, 0, z + tile}, {x, 0, z + tile}, c,
                      kUp);
        }
    }
}

// A jagged cliff along a line of feet, its face towards `facing` of each foot.
void Cliff(TrackKit& kit, const std::vector<Vector3>& feet, const std::vector<Vector3>& facing,
           float low, float high, int seed) {
    for (size_t i = 0; i + 1 < feet.size(); ++i) {
        const Vector3 a = feet[i], b = feet[i + 1];
        if (glm::length(b - a) > 40.0f) continue;  // a break in the line
        const float ha = low + (high - low) * Hash01(seed, static_cast<int>(i));
        const float hb = low + (high - low) * Hash01(seed, static_cast<int>(i + 1));
        const Vector3 face = glm::normalize(facing[i] + facing[i + 1]);
        const Vector3 back = -face * 14.0f;
        GeometryBatch& solid = kit.Paint(Finish::Solid, a);
        // Two bands: darker foot, lighter top.
        const float split = 0.45f;
        solid.Quad(a, b, b + kUp * (hb * split) + face * 1.5f, a + kUp * (ha * split) + face * 1.5f,
                   kRockDark, face);
        solid.Quad(a + kUp * (ha * split) + face * 1.5f, b + kUp * (hb * split) + face * 1.5f,
                   b + kUp * hb, a + kUp * ha, kRock, face);
        solid.Quad(a + kUp * ha, b + kUp * hb, b + kUp * hb + back, a + kUp * ha + back,
                   Color::FromHex(0xD46A3A), kUp);
    }
}

// Canyon walls beyond the road's outside, broken where another stretch of road comes close.
void BuildCliffs(TrackKit& kit, const RoadPath& path, const RoadStyle& style,
                 const CanyonPlan& plan) {
    const float edge = style.WallOffset() + style.wallThickness;
    std::vector<Vector3> feet, facing;
    const auto& samples = path.samples();
    for (size_t i = 0; i < samples.size(); i += 4) {
        const RoadPath::Frame& f = samples[i];
        const bool gully = f.s > plan.dropFrom - 40.0f && f.s < plan.dropTo + 40.0f;
        const float out = edge + (gully ? 60.0f : 9.0f) + 10.0f * Hash01(static_cast<int>(i), 2);
        Vector3 foot = f.centre - f.left * out;
        foot.y = 0.0f;
        if (DistanceToRoad(path, foot) < out - 2.0f) {
            feet.push_back(Vector3(1e6f));  // breaks the line
            facing.push_back(f.left);
            continue;
        }
        feet.push_back(foot);
        facing.push_back(f.left);
    }
    Cliff(kit, feet, facing, 16.0f, 38.0f, 1);

    // Buttes in the infield, where there is room.
    for (int i = 0; i < 40; ++i) {
        const Vector3 at(-170.0f + 320.0f * Hash01(i, 31), 0.0f, -90.0f + 220.0f * Hash01(i, 32));
        const float radius = 10.0f + 12.0f * Hash01(i, 33);
        if (DistanceToRoad(path, at) < edge + radius + 6.0f) continue;
        TrackProps::Butte(kit, at, radius, 20.0f + 35.0f * Hash01(i, 34), i);
    }
    kit.paintingBackdrop = true;
    // Far mesas on the horizon.
    for (int i = 0; i < 18; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 18.0f;
        const float r = 420.0f + 120.0f * Hash01(i, 41);
        TrackProps::Butte(kit, {r * std::cos(a), 0.0f, r * std::sin(a)},
                          40.0f + 30.0f * Hash01(i, 42), 40.0f + 50.0f * Hash01(i, 43), i + 100);
    }
    kit.paintingBackdrop = false;
    // Boulders along the roadside, outside the walls.
    for (int i = 0; i < 60; ++i) {
        const RoadPath::Frame f = path.At(path.length() * Hash01(i, 51));
        const float side = Hash01(i, 52) < 0.5f ? 1.0f : -1.0f;
        Vector3 at = f.centre + f.left * (side * (edge + 2.5f + 5.0f * Hash01(i, 53)));
        at.y = 0.0f;
        if (DistanceToRoad(path, at) < edge + 1.5f) continue;
        TrackProps::Rock(kit, at, 1.5f + 2.5f * Hash01(i, 54), i % 2 ? kRock : kRockDark, i);
    }
}

// The rock the tunnel runs through: a ridge over the road whose cross-section is a trapezoid
// (feet wide on the canyon floor, a flat top), lit along its ceiling, with portals at both ends.
void BuildTunnel(TrackKit& kit, const RoadPath& path, const RoadStyle& style,
                 const CanyonPlan& plan) {
    const float edge = style.WallOffset() + style.wallThickness;
    const float roof = 7.0f, foot = edge + 24.0f, shoulder = edge + 5.0f;
    const float step = 6.0f;
    auto top = [&](float s) { return roof + 9.0f + 7.0f * Hash01(static_cast<int>(s / step), 61); };
    // Points of the cross-section at a distance along the road: feet, shoulders, on both sides.
    auto at = [&](const RoadPath::Frame& f, float across, float y) {
        Vector3 p = f.centre + f.left * across;
        p.y = y;
        return p;
    };
    for (float s = plan.tunnelFrom; s < plan.tunnelTo - 0.1f; s += step) {
        const float s1 = std::min(s + step, plan.tunnelTo);
        const RoadPath::Frame a = path.At(s), b = path.At(s1);
        const float ta = top(s), tb = top(s1);
        GeometryBatch& solid = kit.Paint(Finish::Solid, a.centre);
        for (const float sign : {-1.0f, 1.0f}) {
            // Inside: the wall up to the roof.
            solid.Quad(at(a, sign * edge, 0.0f), at(b, sign * edge, 0.0f), at(b, sign * edge, roof),
                       at(a, sign * edge, roof), Color::FromHex(0x6B5A50), -a.left * sign);
            // Outside: the slope from the foot to the shoulder.
            solid.Quad(at(a, sign * foot, 0.0f), at(b, sign * foot, 0.0f),
                       at(b, sign * shoulder, tb), at(a, sign * shoulder, ta),
                       sign > 0 ? kRock : kRockDark, a.left * sign + kUp);
        }
        solid.Quad(at(a, edge, roof), at(b, edge, roof), at(b, -edge, roof), at(a, -edge, roof),
                   Color::FromHex(0x4E423B), -kUp);
        solid.Quad(at(a, shoulder, ta), at(b, shoulder, tb), at(b, -shoulder, tb),
                   at(a, -shoulder, ta), Color::FromHex(0xD46A3A), kUp);
        kit.Paint(Finish::Glow, a.centre)
            .Box(PlaceFacing(a.centre + kUp * (roof - 0.1f), a.forward), {0.5f, 0.12f, 2.4f},
                 Color::FromHex(0xFFD27A));
    }
    // The portals: the cross-section with the road's opening cut out of it.
    for (const float s : {plan.tunnelFrom, plan.tunnelTo}) {
        const RoadPath::Frame f = path.At(s);
        const Vector3 out = s == plan.tunnelFrom ? -f.forward : f.forward;
        const float t = top(s);
        GeometryBatch& solid = kit.Paint(Finish::Solid, f.centre);
        for (const float sign : {-1.0f, 1.0f}) {
            solid.Quad(at(f, sign * edge, 0.0f), at(f, sign * foot, 0.0f),
                       at(f, sign * shoulder, t), at(f, sign * edge, t), kRockDark, out);
        }
        solid.Quad(at(f, edge, roof), at(f, -edge, roof), at(f, -edge, t), at(f, edge, t),
                   kRockDark, out);
        // A warning band over the opening.
        solid.Box(PlaceFacing(f.centre + kUp * (roof + 0.4f) + out * 0.1f, f.forward),
                  {2.0f * edge, 0.8f, 0.2f}, Color::FromHex(0xF2C418));
    }
}

// The ledge road: the mountain it is cut into on the inside, and the gully below the drop.
void BuildLedge(TrackKit& kit, const RoadPath& path, const RoadStyle& style,
                const CanyonPlan& plan) {
    const float edge = style.WallOffset() + style.wallThickness;
    const float from = plan.ledgeFrom - plan.ledgeRamp, to = plan.ledgeTo + plan.ledgeRamp;
    for (float s = from; s < to; s += 8.0f) {
        const RoadPath::Frame a = path.At(s), b = path.At(s + 8.0f);
        GeometryBatch& solid = kit.Paint(Finish::Solid, a.centre);
        const float ha = a.centre.y + 12.0f + 14.0f * Hash01(static_cast<int>(s), 71);
        const float hb = b.centre.y + 12.0f + 14.0f * Hash01(static_cast<int>(s + 8.0f), 71);
        Vector3 fa = a.centre + a.left * (edge + 0.5f), fb = b.centre + b.left * (edge + 0.5f);
        fa.y = fb.y = 0.0f;
        solid.Quad(fa, fb, fb + a.left * 4.0f + kUp * hb, fa + a.left * 4.0f + kUp * ha, kRock,
                   -a.left);
        solid.Quad(fa + a.left * 4.0f + kUp * ha, fb + a.left * 4.0f + kUp * hb,
                   fb + a.left * 26.0f + kUp * (hb + 4.0f), fa + a.left * 26.0f + kUp * (ha + 4.0f),
                   Color::FromHex(0xD46A3A), kUp);
    }
    // The gully floor below the drop: dark river stones, and the death trigger over it.
    const RoadPath::Frame mid = path.At((plan.dropFrom + plan.dropTo) * 0.5f);
    const float length = plan.dropTo - plan.dropFrom + 50.0f;
    for (float s = plan.dropFrom - 25.0f; s < plan.dropTo + 25.0f; s += 8.0f) {
        const RoadPath::Frame a = path.At(s), b = path.At(s + 8.0f);
        Vector3 pa = a.centre - a.left * edge, pb = b.centre - b.left * edge;
        pa.y = pb.y = 0.02f;
        kit.Paint(Finish::Ground, pa)
            .Quad(pa, pb, pb - b.left * 30.0f, pa - a.left * 30.0f, Color::FromHex(0x5E3A2C), kUp);
    }
    for (int i = 0; i < 14; ++i) {
        const RoadPath::Frame f =
            path.At(plan.dropFrom + (plan.dropTo - plan.dropFrom) * Hash01(i, 81));
        Vector3 at = f.centre - f.left * (edge + 4.0f + 20.0f * Hash01(i, 82));
        at.y = 0.0f;
        TrackProps::Rock(kit, at, 2.0f + 3.0f * Hash01(i, 83), kRockDark, 200 + i);
    }
    // What lands in the gully stays there; the trigger reaches a few metres up from its floor.
    Vector3 centre = mid.centre - mid.left * (edge + 16.0f);
    centre.y = 1.5f;
    const float yaw = glm::degrees(std::atan2(mid.forward.x, mid.forward.z));
    kit.AddDeathTrigger("Gully", centre, {34.0f, 5.0f, length}, yaw);
    Vector3 floor = centre;
    floor.y = 0.0f;
    const engine::Matrix4 place = PlaceAt(floor, yaw);
    auto p = [&](float x, float z) { return Vector3(place * glm::vec4(x, 0.0f, z, 1.0f)); };
    kit.ground.Quad(p(-20.0f, -length * 0.5f), p(20.0f, -length * 0.5f), p(20.0f, length * 0.5f),
                    p(-20.0f, length * 0.5f), Color{}, kUp);
}

void BuildTrackside(TrackKit& kit, const RoadPath& path, const RoadStyle& style,
                    const CanyonPlan& plan) {
    const float out = style.WallOffset() + style.wallThickness + 1.0f;
    // Marker boards before the tight corners and the jump: yellow with black chevrons.
    for (float s = 0.0f; s < path.length(); s += 60.0f) {
        if (s > plan.tunnelFrom - 5.0f && s < plan.tunnelTo + 5.0f) continue;
        if (s > plan.dropFrom - 10.0f && s < plan.dropTo + 10.0f) continue;
        const RoadPath::Frame f = path.At(s);
        const float sign = path.Curvature(s + 30.0f) > 0.0f ? -1.0f : 1.0f;  // outside
        const Vector3 at = f.centre + f.left * (sign * out);
        GeometryBatch& solid = kit.Paint(Finish::Solid, at);
        solid.Block(at, {0.2f, 2.2f, 0.2f}, 0.0f, Color::FromHex(0x3B4048));
        solid.Box(PlaceFacing(at + kUp * 2.4f, -f.forward), {2.4f, 1.0f, 0.12f},
                  Color::FromHex(0xF2C418));
        solid.Box(PlaceFacing(at + kUp * 2.4f - f.forward * 0.07f, -f.forward), {0.5f, 0.7f, 0.02f},
                  Color::FromHex(0x1C1C1C));
    }
    const RoadPath::Frame start = path.At(-25.0f);
    TrackProps::Grandstand(kit, start.centre + start.left * (style.WallOffset() + 4.0f), 40.0f,
                           glm::degrees(std::atan2(start.left.x, start.left.z)),
                           Color::FromHex(0xE23B2E));
}

}  // namespace

void BuildRedCanyon(TrackKit& kit, const TrackLayout& layout) {
    const CanyonPlan plan;
    const auto height = [&plan](float s) {
        return Plateau(s, plan.ledgeFrom - plan.ledgeRamp, plan.ledgeTo + plan.ledgeRamp,
                       plan.ledgeRamp, plan.ledgeHeight);
    };
    const RoadPath path(layout.Centreline(24), 3.0f, height);
    const RoadStyle style = CanyonStyle(path, plan);
    BuildRoad(kit, path, style);
    BuildJump(kit, path, style, plan.jumpAt, 9.0f, 1.0f);
    BuildFloor(kit);
    BuildCliffs(kit, path, style, plan);
    BuildTunnel(kit, path, style, plan);
    BuildLedge(kit, path, style, plan);
    BuildTrackside(kit, path, style, plan);
    // The grid stays short of where the cars come down from the jump, 35 to 45 m before the line.
    PlaceLapMarkers(kit, path, style, 12, 18.0f, 12.0f);
    PlaceLapCamera(kit, path);

    kit.SetDaylight({.sun = {{-0.62f, -0.36f, 0.7f}, 0xFFC48A, 1.2f},
                     .sky = {0x3A5FA8, 0xF7A46A},
                     .ambient = {0xC8A890, 0x7A3A22, 0.6f},
                     .fog = {0xE8A47A, 0.3f}});
}

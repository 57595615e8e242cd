/*
 * Turns a closed loop of plan points into an evenly sampled centre line and builds a race track
 * from it: drawn surface, collision, jump ramps, lap markers and intro camera. The builders walk
 * the path's samples or ask it for a frame at a distance, then offset points sideways from that
 * frame. Drawn geometry goes into the batches returned by kit.Paint, collision into kit.ground and
 * kit.walls. Edge spans decide, segment by segment, what stands at each side. The markers must be
 * placed before the lap camera, which uses the first respawn point to frame the player's car.
 */
#include "game/content/tracks/Road.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MeshBuilders.h"
#include "game/content/tracks/TrackKit.h"

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

// The drawn road sits a little above its collision surface's neighbours (land, floors) so the
// two never flicker; lines and kerbs a little above the asphalt.
constexpr float kSurfaceLift = 0.03f;
constexpr float kLineLift = 0.012f;
// The collision wall stands far above the drawn one so that no car hops it, and reaches below
// the road so nothing slips under.
constexpr float kWallTop = 3.5f;
constexpr float kWallFoot = 1.0f;
// An open edge keeps this much shoulder before the drop.
constexpr float kOpenShoulder = 1.0f;
// Collision surfaces are never drawn: any colour does.
constexpr Color kPlain{1.0f, 1.0f, 1.0f, 1.0f};

// Positive `across` is to the driver's left, which is why a sign of +1 selects the left side
// everywhere below.
Vector3 At(const RoadPath::Frame& f, float across, float lift = 0.0f) {
    return f.centre + f.left * across + kUp * lift;
}

// Half-open, and wrapping when from > to: on a 1000 m lap, 950 to 50 holds 980 and 20 but not 50.
// Equal ends hold nothing. s must already be wrapped.
bool InSpan(float s, float from, float to) {
    return from <= to ? (s >= from && s < to) : (s >= from || s < to);
}

// One side of the road between two frames; sign +1 left, -1 right.
struct SideStrip {
    TrackKit& kit;
    const RoadStyle& style;
    const RoadPath::Frame &a, &b;
    float sign;
    // The mean of both frames' left vectors, so it falls a little short of unit length where the
    // road bends.
    Vector3 Outward() const { return (a.left + b.left) * (0.5f * sign); }

    // `from` and `to` are distances outward from the centre line; the sign mirrors them to the
    // strip's side.
    void Band(float from, float to, float lift, Color color, GeometryBatch& batch) const {
        batch.Quad(At(a, sign * from, lift), At(b, sign * from, lift), At(b, sign * to, lift),
                   At(a, sign * to, lift), color, kUp);
    }

    // A vertical face at `across`, from `bottom` to `top` above the road, facing `facing`.
    void Face(GeometryBatch& batch, float across, float bottom, float top, Color color,
              Vector3 facing) const {
        batch.Quad(At(a, sign * across, bottom), At(b, sign * across, bottom),
                   At(b, sign * across, top), At(a, sign * across, top), color, facing);
    }
    // A face down from the road's height at `across` to the base height.
    void DropFace(GeometryBatch& batch, float across, Color color) const {
        // Base height relative to the road at each end: a road at 4 m over a base of 0 gives -4.
        // The face is skipped only if both ends stand less than 5 cm above the base, so a ramp's
        // first segment still gets its tapering side.
        const float baseA = style.baseHeight - a.centre.y, baseB = style.baseHeight - b.centre.y;
        if (baseA > -0.05f && baseB > -0.05f) return;
        batch.Quad(At(a, sign * across, 0.0f), At(b, sign * across, 0.0f),
                   At(b, sign * across, baseB), At(a, sign * across, baseA), color, Outward());
    }

    // The edge kind changes only what is drawn; the collision wall at the end is the same for
    // barrier, tyres and rail. `index` is the segment number and drives the alternating posts and
    // colours.
    void Wall(Edge edge, int index, bool capStart, bool capEnd) const {
        const float inner = style.WallOffset(), outer = inner + style.wallThickness;
        const Vector3 mid = (a.centre + b.centre) * 0.5f;
        GeometryBatch& solid = kit.Paint(Finish::Solid, mid);
        const float h = style.wallHeight;
        if (edge == Edge::Rail) {
            // Posts every other segment and two bars.
            if (index % 2 == 0) {
                solid.Block(At(a, sign * (inner + 0.15f)), {0.25f, h, 0.25f}, 0.0f, style.rail);
            }
            // With a 1.1 m wall the bars are centred at 0.605 and 1.0 m, each 0.24 m high: a face
            // towards the road and a top 0.2 m deep.
            for (const float y : {h * 0.55f, h - 0.1f}) {
                solid.Quad(At(a, sign * inner, y - 0.12f), At(b, sign * inner, y - 0.12f),
                           At(b, sign * inner, y + 0.12f), At(a, sign * inner, y + 0.12f),
                           style.rail, -Outward());
                solid.Quad(At(a, sign * inner, y + 0.12f), At(b, sign * inner, y + 0.12f),
                           At(b, sign * (inner + 0.2f), y + 0.12f),
                           At(a, sign * (inner + 0.2f), y + 0.12f), style.rail, kUp);
            }
        } else if (edge == Edge::Tyres) {
            // A stack of tyres every metre or so, in bands of colour.
            const float length = glm::length(b.centre - a.centre);
            // Rounds down but keeps at least one stack: a 4 m segment gets 4, centred at 0.5, 1.5,
            // 2.5 and 3.5 m. The half-step offset keeps the spacing even across the joint with the
            // next segment.
            const int count = std::max(1, static_cast<int>(length / 0.9f));
            for (int i = 0; i < count; ++i) {
                const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
                const Vector3 c =
                    glm::mix(At(a, sign * (inner + 0.45f)), At(b, sign * (inner + 0.45f)), t);
                // Adding the segment number shifts the pattern: segment 0 bands stacks 0 and 3,
                // segment 1 bands stack 2. Only the upper tyre takes the band colour.
                const Color band = (index + i) % 3 == 0 ? style.tyreBand : style.tyre;
                solid.Frustum(PlaceAt(c), 0.46f, 0.46f, h * 0.5f, 6, style.tyre);
                solid.Frustum(PlaceAt(c + kUp * (h * 0.5f)), 0.46f, 0.46f, h * 0.5f, 6, band);
            }
        } else {
            // The colour changes every two segments: 0 and 1 take wallA, 2 and 3 wallB, 4 and 5
            // wallA again.
            const Color c = (index / 2) % 2 == 0 ? style.wallA : style.wallB;
            Face(solid, inner, 0.0f, h, c, -Outward());
            Face(solid, outer, 0.0f, h, style.wallB, Outward());
            Band(inner, outer, h, c, solid);
        }
        // The wall is made of faces with nothing between them, so its end beside an open edge
        // would show the hollow. capStart closes it at a, facing back along the road; capEnd alone
        // closes it at b.
        if (capStart || capEnd) {
            const RoadPath::Frame& f = capStart ? a : b;
            const Vector3 facing = capStart ? -f.forward : f.forward;
            solid.Quad(At(f, sign * inner), At(f, sign * outer), At(f, sign * outer, h),
                       At(f, sign * inner, h), style.wallB, facing);
        }
        // Collision: a thick wall far taller than the drawn one.
        GeometryBatch& walls = kit.walls;
        Face(walls, inner, -kWallFoot, kWallTop, kPlain, -Outward());
        Face(walls, outer, -kWallFoot, kWallTop, kPlain, Outward());
        Band(inner, outer, kWallTop, kPlain, walls);
        // Without an end face here, a car coming off an open stretch could drive in between the
        // inner and outer faces.
        if (capStart || capEnd) {
            const RoadPath::Frame& f = capStart ? a : b;
            walls.Quad(At(f, sign * inner, -kWallFoot), At(f, sign * outer, -kWallFoot),
                       At(f, sign * outer, kWallTop), At(f, sign * inner, kWallTop), kPlain,
                       capStart ? -f.forward : f.forward);
        }
    }
};

}  // namespace

// Fewer than three points leave the path empty with length 0. Distances are measured in the plan,
// so `height` does not stretch them.
RoadPath::RoadPath(const std::vector<Vector2>& loop, float step,
                   const std::function<float(float)>& height) {
    const size_t n = loop.size();
    if (n < 3) return;
    // One entry more than there are points: the last includes the closing stretch back to the
    // first point and so is the lap length.
    std::vector<float> along(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        along[i + 1] = along[i] + glm::length(loop[(i + 1) % n] - loop[i]);
    }
    length_ = along[n];
    // The step is adjusted to divide the lap exactly, so no short segment is left at the line:
    // 1003 m at a step of 4 gives 251 samples 3.996 m apart. Steps under 0.5 count as 0.5.
    const int count = std::max(8, static_cast<int>(std::lround(length_ / std::max(step, 0.5f))));
    step_ = length_ / static_cast<float>(count);
    std::vector<Vector2> points;
    // s only grows, so seg never has to move back and one pass over the loop is enough.
    size_t seg = 0;
    for (int k = 0; k < count; ++k) {
        const float s = step_ * static_cast<float>(k);
        while (seg + 1 < n && along[seg + 1] <= s) ++seg;
        const float t = (s - along[seg]) / std::max(along[seg + 1] - along[seg], 1e-6f);
        points.push_back(glm::mix(loop[seg], loop[(seg + 1) % n], t));
    }
    for (int k = 0; k < count; ++k) {
        const Vector2 p = points[static_cast<size_t>(k)];
        // The direction runs from the previous point to the next, wrapping at the ends, so a
        // sample on a bend faces halfway between its two segments and the line has no seam.
        const Vector2 d = points[static_cast<size_t>((k + 1) % count)] -
                          points[static_cast<size_t>((k + count - 1) % count)];
        const Vector2 f = glm::normalize(d);
        const float s = step_ * static_cast<float>(k);
        // Layout y becomes world z. Heading (1, 0) gives left (0, 0, 1): driving east, left is
        // north.
        samples_.push_back(
            {Vector3(p.x, height(s), p.y), Vector3(f.x, 0.0f, f.y), Vector3(-f.y, 0.0f, f.x), s});
    }
}

float RoadPath::Wrap(float s) const {
    if (length_ <= 0.0f) return 0.0f;
    // fmod keeps the sign of its input: on a 1000 m lap -5 stays -5 and becomes 995 on the next
    // line.
    s = std::fmod(s, length_);
    return s < 0.0f ? s + length_ : s;
}

RoadPath::Frame RoadPath::At(float s) const {
    if (samples_.empty()) return {};
    s = Wrap(s);
    const size_t n = samples_.size();
    // Rounding can bring s up to the full length, as when a tiny negative value wraps, and the
    // index to n. The clamp then picks the last sample with t near 1, which blends to sample 0 as
    // it should.
    const size_t i = std::min(static_cast<size_t>(s / step_), n - 1);
    const Frame& a = samples_[i];
    const Frame& b = samples_[(i + 1) % n];
    const float t = (s - a.s) / step_;
    Frame f;
    f.centre = glm::mix(a.centre, b.centre, t);
    f.forward = glm::normalize(glm::mix(a.forward, b.forward, t));
    // Rebuilt from the blended forward vector, not blended itself, so it stays unit length and
    // square to it.
    f.left = Vector3(-f.forward.z, 0.0f, f.forward.x);
    f.s = s;
    return f;
}

// The heading change from 6 m behind to 6 m ahead, divided by those 12 m. On a 60 m radius the
// road turns 0.2 radians, giving 1/60. Kinks shorter than the reach are averaged out.
float RoadPath::Curvature(float s) const {
    constexpr float kReach = 6.0f;
    const Vector3 a = At(s - kReach).forward, b = At(s + kReach).forward;
    const float turn = std::atan2(a.x * b.z - a.z * b.x, glm::dot(a, b));  // > 0: to the left
    return turn / (2.0f * kReach);
}

// With start 100, end 200, ramp 20 and top 4, s = 110 is halfway up and gives 2. If the span is
// shorter than two ramps the top is never reached. ramp must be above zero, and s is not wrapped,
// so one call cannot cover a rise across the start line.
float Plateau(float s, float start, float end, float ramp, float top) {
    auto ease = [](float t) { return t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : t * t * (3 - 2 * t); };
    return top * std::min(ease((s - start) / ramp), ease((end - s) / ramp));
}

Edge EdgeAt(const RoadStyle& style, const RoadPath& path, Side side, float s) {
    s = path.Wrap(s);
    Edge edge = Edge::Barrier;
    // There is no early exit: where spans overlap the last one in the list wins, so the order of
    // style.edges matters.
    for (const EdgeSpan& span : style.edges) {
        if (span.side == side && InSpan(s, span.from, span.to)) edge = span.edge;
    }
    return edge;
}

// The path must hold samples, since the start line is built from the first one.
void BuildRoad(TrackKit& kit, const RoadPath& path, const RoadStyle& style) {
    const auto& samples = path.samples();
    const size_t n = samples.size();
    const float half = style.width * 0.5f;
    const float kerbOut = half + style.kerbWidth;
    const float wallIn = style.WallOffset();
    const float wallOut = wallIn + style.wallThickness;
    for (size_t i = 0; i < n; ++i) {
        const RoadPath::Frame& a = samples[i];
        const RoadPath::Frame& b = samples[(i + 1) % n];
        const Vector3 mid = (a.centre + b.centre) * 0.5f;
        // Each segment is classed by its midpoint, so edges change only at samples. With 4 m
        // segments a span from 101 takes in the one from 100 to 104, while a span from 103 begins
        // at 104.
        const float sMid = a.s + 0.5f * glm::length(b.centre - a.centre);
        GeometryBatch& flat = kit.Paint(Finish::Ground, mid);
        GeometryBatch& solid = kit.Paint(Finish::Solid, mid);

        // Asphalt, the edge lines and the dashed centre line.
        flat.Quad(At(a, -half, kSurfaceLift), At(b, -half, kSurfaceLift), At(b, half, kSurfaceLift),
                  At(a, half, kSurfaceLift), style.asphalt, kUp);
        const float lineLift = kSurfaceLift + kLineLift;
        for (const float sign : {-1.0f, 1.0f}) {
            flat.Quad(At(a, sign * (half - 0.7f), lineLift), At(b, sign * (half - 0.7f), lineLift),
                      At(b, sign * (half - 0.45f), lineLift),
                      At(a, sign * (half - 0.45f), lineLift), style.line, kUp);
        }
        // One segment painted, two bare, so the dash length follows the path's step.
        if (i % 3 == 0) {
            flat.Quad(At(a, -0.15f, lineLift), At(b, -0.15f, lineLift), At(b, 0.15f, lineLift),
                      At(a, 0.15f, lineLift), style.line, kUp);
        }

        // With the default 90 m, a 60 m bend (0.0167 against 0.0111) gets striped kerbs on both
        // sides. Elsewhere the kerb strip is still laid, in the shoulder colour.
        const bool corner = std::abs(path.Curvature(sMid)) > 1.0f / style.kerbBelowRadius;
        for (const Side side : {Side::Left, Side::Right}) {
            const float sign = side == Side::Left ? 1.0f : -1.0f;
            const SideStrip strip{kit, style, a, b, sign};
            const Edge edge = EdgeAt(style, path, side, sMid);
            const Color kerb = corner ? (i % 2 == 0 ? style.kerbA : style.kerbB) : style.shoulder;
            strip.Band(half, kerbOut, kSurfaceLift + 0.004f, kerb, flat);
            if (edge == Edge::Open) {
                const float end = kerbOut + kOpenShoulder;
                strip.Band(kerbOut, end, kSurfaceLift, style.shoulder, flat);
                strip.DropFace(solid, end, style.side);
                // Each side lays collision from the centre line out to its own edge, so the two
                // halves may differ in width. Here it stops where the drawn shoulder does, 9.2 m
                // out by default, and no wall is added.
                strip.Band(0.0f, end, 0.0f, Color{}, kit.ground);
                continue;
            }
            strip.Band(kerbOut, wallIn, kSurfaceLift, style.shoulder, flat);
            // One segment length either way lands near the neighbour's midpoint, the place where
            // the neighbour picks its own edge, so caps match where the wall really stops.
            const float sPrev = path.Wrap(sMid - glm::length(b.centre - a.centre));
            const float sNext = path.Wrap(sMid + glm::length(b.centre - a.centre));
            const bool capStart = EdgeAt(style, path, side, sPrev) == Edge::Open;
            const bool capEnd = EdgeAt(style, path, side, sNext) == Edge::Open;
            strip.Wall(edge, static_cast<int>(i), capStart, capEnd);
            strip.DropFace(solid, wallOut, style.side);
            // The ground runs on under the wall to its outer face, leaving no gap at the wall's
            // foot.
            strip.Band(0.0f, wallOut, 0.0f, Color{}, kit.ground);
        }
    }

    // The start line, chequered across the road, and a gantry over it.
    const RoadPath::Frame& start = samples.front();
    GeometryBatch& flat = kit.Paint(Finish::Ground, start.centre);
    const int squares = 10;
    const float square = style.width / static_cast<float>(squares);
    for (int row = 0; row < 2; ++row) {
        for (int k = 0; k < squares; ++k) {
            const Color c =
                (k + row) % 2 == 0 ? Color::FromHex(0xF4F4F4) : Color::FromHex(0x161616);
            const float x0 = -half + square * static_cast<float>(k), x1 = x0 + square;
            // Row 0 lies just before s = 0 and row 1 just after it, each one square deep (1.4 m on
            // a 14 m road).
            const Vector3 f0 = start.forward * (square * static_cast<float>(row - 1));
            const Vector3 f1 = f0 + start.forward * square;
            const float y = kSurfaceLift + kLineLift * 1.5f;
            flat.Quad(At(start, x0, y) + f0, At(start, x0, y) + f1, At(start, x1, y) + f1,
                      At(start, x1, y) + f0, c, kUp);
        }
    }
    GeometryBatch& solid = kit.Paint(Finish::Solid, start.centre);
    // The gantry legs stand beyond the walls' outer faces; they are only drawn and get no
    // collision of their own.
    const float span = wallOut + 0.6f;
    for (const float sign : {-1.0f, 1.0f}) {
        solid.Block(At(start, sign * span), {0.7f, 7.0f, 0.7f}, 0.0f, Color::FromHex(0x2B2F36));
    }
    const engine::Matrix4 beam = PlaceFacing(At(start, 0.0f, 6.4f), start.forward);
    solid.Box(beam, {2.0f * span + 0.7f, 1.2f, 0.5f}, Color::FromHex(0x2B2F36));
    for (int k = 0; k < 12; ++k) {
        const float x = -span + (static_cast<float>(k) + 0.5f) * (2.0f * span / 12.0f);
        const Color c = k % 2 == 0 ? Color::FromHex(0xF4F4F4) : Color::FromHex(0x161616);
        // The beam is 0.5 m deep, so moving the panels 0.3 m back puts them just in front of its
        // face towards oncoming cars.
        kit.Paint(Finish::Solid, start.centre)
            .Box(PlaceFacing(At(start, x, 6.4f) - start.forward * 0.3f, start.forward),
                 {2.0f * span / 12.0f, 1.0f, 0.08f}, c);
    }
}

// The ramp is centred on s, from half a length before to half a length after. A single frame
// places it, so it neither bends nor climbs with the road beneath.
void BuildJump(TrackKit& kit, const RoadPath& path, const RoadStyle& style, float s, float length,
               float height) {
    // Under the walls on both sides, so no side face stands in the cars' way.
    const float width = 2.0f * (style.WallOffset() + style.wallThickness);
    const RoadPath::Frame f = path.At(s);
    auto ramp = engine::MeshBuilders::Ramp({width, height, length});
    const engine::Matrix4 place = PlaceFacing(f.centre + kUp * kSurfaceLift, f.forward);
    kit.ground.Add(*ramp, place, Color{});
    // Chevrons: yellow and black bands across the slope.
    GeometryBatch& paint = kit.Paint(Finish::Solid, f.centre);
    const int bands = 6;
    for (int k = 0; k < bands; ++k) {
        // Each band climbs its share of the slope in the ramp's own space: at length 12 and height
        // 1.5, band 2 runs from z -2 to 0 and from y 0.5 to 0.75, plus the 1 cm lift.
        const float z0 = -length * 0.5f + length * static_cast<float>(k) / bands;
        const float z1 = z0 + length / bands;
        const float y0 = height * static_cast<float>(k) / bands + 0.01f;
        const float y1 = height * static_cast<float>(k + 1) / bands + 0.01f;
        const Color c = k % 2 == 0 ? Color::FromHex(0xF2C418) : Color::FromHex(0x1C1C1C);
        auto corner = [&](float x, float y, float z) {
            return Vector3(place * glm::vec4(x, y, z, 1.0f));
        };
        const float hw = width * 0.5f;
        paint.Quad(corner(-hw, y0, z0), corner(hw, y0, z0), corner(hw, y1, z1), corner(-hw, y1, z1),
                   c, kUp);
    }
    const float hw = width * 0.5f;
    auto corner = [&](float x, float y, float z) {
        return Vector3(place * glm::vec4(x, y, z, 1.0f));
    };
    // The upright face on the far side, where the ramp drops back to the road, then the two
    // triangular sides.
    paint.Quad(corner(-hw, 0, length * 0.5f), corner(hw, 0, length * 0.5f),
               corner(hw, height, length * 0.5f), corner(-hw, height, length * 0.5f),
               Color::FromHex(0x3A3A3A), f.forward);
    paint.Triangle(corner(hw, 0, -length * 0.5f), corner(hw, 0, length * 0.5f),
                   corner(hw, height, length * 0.5f), Color::FromHex(0x3A3A3A), -f.left);
    paint.Triangle(corner(-hw, 0, -length * 0.5f), corner(-hw, 0, length * 0.5f),
                   corner(-hw, height, length * 0.5f), Color::FromHex(0x3A3A3A), f.left);
}

void PlaceLapMarkers(TrackKit& kit, const RoadPath& path, const RoadStyle& style,
                     int checkpointCount, float waypointStep, float gridFrontRow) {
    TrackWorld& world = kit.world();
    world.laps = true;
    world.lapLength = path.length();
    // Reaches 1 m past each wall's outer face, so a car hugging the wall still crosses the
    // checkpoint.
    const float span = 2.0f * (style.WallOffset() + style.wallThickness) + 2.0f;
    for (int k = 0; k < checkpointCount; ++k) {
        const RoadPath::Frame f =
            path.At(path.length() * static_cast<float>(k) / static_cast<float>(checkpointCount));
        kit.AddCheckpoint(f.centre + kUp * 2.5f, f.forward, {span, 6.0f, 3.0f});
    }
    // Rounding down makes the real spacing a little wider than asked: 1003 m at 12 gives 83
    // waypoints 12.08 m apart. Short laps still get 8.
    const int waypoints = std::max(8, static_cast<int>(path.length() / waypointStep));
    for (int k = 0; k < waypoints; ++k) {
        const RoadPath::Frame f =
            path.At(path.length() * static_cast<float>(k) / static_cast<float>(waypoints));
        kit.AddWaypoint(f.centre + kUp * 0.5f);
    }

    // The grid: two staggered columns behind the line, pole in the right lane, the left lane
    // half a row back. A computer car has pole (point 1) and the player starts beside it on the
    // front row (point 0): the computer drivers seldom get past a car ahead of them, so from
    // the back of the grid a starter car could not win against tuned cars however well it was
    // driven. The other computer cars (points 2 to 4) and the spare point 5 stand behind.
    const float lane = style.width * 0.25f;
    auto slot = [&](int row, int column) {
        // With gridFrontRow 8, row 0 stands 8 m (right) and 12.5 m (left) behind the line, and row
        // 1 starts at 17 m. The negative distance below wraps to the end of the lap.
        const float back =
            gridFrontRow + 9.0f * static_cast<float>(row) + 4.5f * static_cast<float>(column);
        const RoadPath::Frame f = path.At(-back);
        return std::pair{f.centre + f.left * (column == 0 ? -lane : lane) + kUp * 0.05f, f.forward};
    };
    // The sequence sets the spawn point numbers, so reordering it changes who starts where.
    const std::pair<int, int> order[] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (const auto& [row, column] : order) {
        const auto [position, heading] = slot(row, column);
        kit.AddRespawn(position, heading);
    }
}

std::pair<float, float> LongestStretch(const RoadPath& path,
                                       const std::function<bool(const RoadPath::Frame&)>& inside) {
    const auto& samples = path.samples();
    const int n = static_cast<int>(samples.size());
    // Start the walk at a sample outside, so a stretch over the line is counted whole.
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i) {
        if (!inside(samples[static_cast<size_t>(i)])) first = i;
    }
    // No sample lies outside, so the whole lap is returned; an empty path gives {0, 0} here.
    if (first < 0) return {0.0f, path.length()};
    int bestStart = -1, bestLength = 0, runStart = -1;
    // Ends on `first` again, which is outside and so closes a run still open. With 10 samples, 8,
    // 9, 0 and 1 inside and first = 2, the run spans k = 6 to 9 and the result goes from sample 8
    // to sample 2, the first one past it.
    for (int k = 1; k <= n; ++k) {
        const int i = (first + k) % n;
        if (inside(samples[static_cast<size_t>(i)])) {
            if (runStart < 0) runStart = k;
        } else if (runStart >= 0) {
            if (k - runStart > bestLength) {
                bestLength = k - runStart;
                bestStart = runStart;
            }
            runStart = -1;
        }
    }
    if (bestStart < 0) return {0.0f, 0.0f};
    const float from = samples[static_cast<size_t>((first + bestStart) % n)].s;
    const float to = samples[static_cast<size_t>((first + bestStart + bestLength) % n)].s;
    return {from, to};
}

// The spans are meant for RoadStyle::edges, where they override earlier entries that they overlap.
std::vector<EdgeSpan> TyresOutsideCorners(const RoadPath& path, float radius, float margin) {
    std::vector<EdgeSpan> spans;
    const auto& samples = path.samples();
    const size_t n = samples.size();
    for (const Side outside : {Side::Right, Side::Left}) {
        // A left turn (curvature > 0) has its outside on the right.
        const float sign = outside == Side::Right ? 1.0f : -1.0f;
        std::vector<bool> tight(n);
        // The sign lets one test serve both sides: a right turn of 50 m radius has curvature
        // -0.02, which becomes 0.02 for the left side.
        for (size_t i = 0; i < n; ++i) tight[i] = path.Curvature(samples[i].s) * sign > 1 / radius;
        size_t first = 0;
        while (first < n && tight[first]) ++first;
        if (first == n) continue;  // a circle: no corner to mark
        for (size_t k = 1; k <= n; ++k) {
            const size_t i = (first + k) % n;
            if (!tight[i] || tight[(i + n - 1) % n]) continue;  // not the start of a corner
            // Stops at the first sample past the corner, and must stop because `first` is not
            // tight. A corner from 990 to 20 on a 1000 m lap with margin 15 becomes 975 to 35,
            // wrapping over the line.
            size_t end = i;
            while (tight[end]) end = (end + 1) % n;
            spans.push_back({path.Wrap(samples[i].s - margin), path.Wrap(samples[end].s + margin),
                             outside, Edge::Tyres});
        }
    }
    return spans;
}

// Measures to the nearest sample, not to the line between samples: with samples 4 m apart, a
// centre-line point midway between two reads 2 m. Height is ignored, and an empty path gives a
// huge distance.
float DistanceToRoad(const RoadPath& path, Vector3 point) {
    float best = 1e30f;
    for (const RoadPath::Frame& f : path.samples()) {
        const Vector3 d = point - f.centre;
        best = std::min(best, d.x * d.x + d.z * d.z);
    }
    return std::sqrt(best);
}

void PlaceLapCamera(TrackKit& kit, const RoadPath& path) {
    const TrackWorld& world = kit.world();
    const RoadPath::Frame line = path.At(0.0f);
    // The middle of the lap, roughly: where the first view looks.
    Vector3 middle(0.0f);
    for (const RoadPath::Frame& f : path.samples()) middle += f.centre;
    // The floor of 1 avoids dividing by zero on an empty path.
    middle /= static_cast<float>(std::max<size_t>(1, path.samples().size()));
    kit.AddCameraTarget(line.centre - line.forward * 60.0f + kUp * 150.0f, middle);
    kit.AddCameraTarget(line.centre + line.forward * 25.0f + line.left * 30.0f + kUp * 22.0f,
                        line.centre - line.forward * 25.0f);
    // Without respawn points the closing view behind the player's car is left out, so
    // PlaceLapMarkers has to run first.
    if (!world.respawns.empty()) {
        const engine::Transform& player = *world.respawns.front();
        const Vector3 at = player.position();
        kit.AddCameraTarget(at - player.forward() * 6.0f + kUp * 2.2f, at + kUp * 1.0f);
    }
}

#include "game/content/TrackLayouts.h"

#include <algorithm>
#include <cmath>

namespace {

using engine::Color;
using engine::Vector2;
using Type = TrackLayout::Obstacle::Type;

// Centripetal Catmull-Rom between p1 and p2 (knots spaced by the square root of distance).
Vector2 CatmullRom(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t) {
    auto knot = [](float previous, Vector2 a, Vector2 b) {
        return previous + std::sqrt(std::max(glm::length(b - a), 1e-4f));
    };
    const float t0 = 0.0f, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    const float u = t1 + (t2 - t1) * t;
    auto blend = [u](Vector2 a, Vector2 b, float ta, float tb) {
        return ((tb - u) * a + (u - ta) * b) / (tb - ta);
    };
    const Vector2 a1 = blend(p0, p1, t0, t1), a2 = blend(p1, p2, t1, t2);
    const Vector2 a3 = blend(p2, p3, t2, t3);
    const Vector2 b1 = blend(a1, a2, t0, t2), b2 = blend(a2, a3, t1, t3);
    return blend(b1, b2, t1, t2);
}

std::vector<Vector2> Ring(int corners, float radiusX, float radiusY, float wobble) {
    std::vector<Vector2> points;
    for (int i = 0; i < corners; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
        const float r = 1.0f + wobble * std::sin(3.0f * a);
        points.push_back({radiusX * r * std::cos(a), radiusY * r * std::sin(a)});
    }
    return points;
}

std::vector<TrackLayout> MakeLayouts() {
    std::vector<TrackLayout> layouts(4);

    // Harbor Ring, driven anticlockwise: the start straight past the warehouses, a chicane
    // between them, out along the pier to a hairpin by the lighthouse, back along the open quay
    // (the sea beyond the kerb) and round the long sweep to the line.
    TrackLayout& harbor = layouts[0];
    harbor.kind = TrackLayout::Kind::Circuit;
    harbor.controlPoints = {
        {-80, -100}, {60, -105}, {150, -85}, {188, -30},  {180, 18},  {145, 42},  {130, 82},
        {150, 125},  {153, 200}, {146, 227}, {129, 234},  {112, 227}, {105, 205}, {100, 172},
        {80, 155},   {40, 150},  {-60, 148}, {-140, 135}, {-195, 85}, {-210, 0},  {-170, -75}};
    harbor.roadWidth = 16.0f;
    harbor.ground = Color::FromHex(0x1F3B52);

    // Red Canyon, anticlockwise along the canyon floor: a tunnel after the start, sweepers, a
    // tight hairpin in the north-east, the ledge road over the gully and the jump before the
    // line.
    TrackLayout& canyon = layouts[1];
    canyon.kind = TrackLayout::Kind::Circuit;
    canyon.controlPoints = {{-40, -100}, {70, -120},  {150, -80}, {148, -18}, {80, 6},
                            {48, 42},    {62, 82},    {95, 96},   {116, 110}, {123, 129},
                            {111, 146},  {86, 152},   {50, 148},  {-50, 120}, {-90, 60},
                            {-160, 40},  {-190, -30}, {-130, -90}};
    canyon.roadWidth = 14.0f;
    canyon.ground = Color::FromHex(0x5A2A1C);

    // Scrapyard Bowl: an oval pen walled with wrecks, scrap piles to bounce off, two ramps and
    // crate stacks to smash.
    TrackLayout& bowl = layouts[2];
    bowl.kind = TrackLayout::Kind::Arena;
    bowl.wall = Ring(28, 70.0f, 46.0f, 0.0f);
    bowl.obstacles = {{{-30, 10}, 7},
                      {{25, -15}, 6},
                      {{5, 22}, 5},
                      {{40, 18}, 4},
                      {{-45, -18}, 5},
                      {{-8, -6}, 4, Type::Ramp, 70.0f},
                      {{24, 4}, 4, Type::Ramp, -110.0f},
                      {{-8, -26}, 3, Type::Crates},
                      {{52, -8}, 3, Type::Crates},
                      {{-50, 12}, 3, Type::Crates}};
    bowl.ground = Color::FromHex(0x3B2E22);

    // The Pit: a deep round arena with a hole in the middle, ramps along the rim (rising the
    // way round, anticlockwise) and crate stacks between.
    TrackLayout& pit = layouts[3];
    pit.kind = TrackLayout::Kind::Arena;
    pit.wall = Ring(36, 62.0f, 62.0f, 0.04f);
    pit.obstacles = {{{0, 0}, 8, Type::Pit},
                     {{-28, 18}, 4, Type::Crates},
                     {{28, 18}, 4, Type::Crates},
                     {{0, -32}, 4, Type::Crates},
                     {{-44, -20}, 5, Type::Ramp, 155.6f},
                     {{44, -20}, 5, Type::Ramp, 24.4f},
                     {{0, 44}, 5, Type::Ramp, -90.0f}};
    pit.ground = Color::FromHex(0x1C1A24);
    return layouts;
}

}  // namespace

std::vector<Vector2> TrackLayout::Centreline(int perSegment) const {
    std::vector<Vector2> line;
    const size_t n = controlPoints.size();
    if (kind != Kind::Circuit || n < 3 || perSegment < 1) return line;
    for (size_t i = 0; i < n; ++i) {
        const Vector2 p0 = controlPoints[(i + n - 1) % n], p1 = controlPoints[i];
        const Vector2 p2 = controlPoints[(i + 1) % n], p3 = controlPoints[(i + 2) % n];
        for (int s = 0; s < perSegment; ++s) {
            line.push_back(CatmullRom(p0, p1, p2, p3, static_cast<float>(s) / perSegment));
        }
    }
    return line;
}

const TrackLayout* TrackLayoutFor(int trackIndex) {
    static const std::vector<TrackLayout> layouts = MakeLayouts();
    if (trackIndex < 0 || trackIndex >= static_cast<int>(layouts.size())) return nullptr;
    return &layouts[static_cast<size_t>(trackIndex)];
}

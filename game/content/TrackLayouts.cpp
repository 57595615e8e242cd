#include "game/content/TrackLayouts.h"

#include <cmath>

namespace {

using engine::Color;
using engine::Vector2;

// Catmull-Rom through p1 and p2.
Vector2 CatmullRom(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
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

    // Harbor Ring: a quayside loop with a hairpin at the pier and a chicane by the warehouses.
    TrackLayout& harbor = layouts[0];
    harbor.kind = TrackLayout::Kind::Circuit;
    harbor.controlPoints = {{-60, -90}, {80, -95},  {170, -70}, {200, -10}, {160, 40},
                            {120, 20},  {90, 60},   {130, 110}, {60, 130},  {-80, 120},
                            {-170, 90}, {-200, 10}, {-160, -60}};
    harbor.roadWidth = 16.0f;
    harbor.ground = Color::FromHex(0x1F3B52);

    // Red Canyon: long sweepers along the canyon floor and a tight climb over the ridge.
    TrackLayout& canyon = layouts[1];
    canyon.kind = TrackLayout::Kind::Circuit;
    canyon.controlPoints = {{-40, -100}, {70, -120},  {150, -80}, {140, -10}, {60, 10},
                            {40, 60},    {110, 100},  {60, 140},  {-50, 120}, {-90, 60},
                            {-160, 40},  {-190, -30}, {-130, -90}};
    canyon.roadWidth = 14.0f;
    canyon.ground = Color::FromHex(0x5A2A1C);

    // Scrapyard Bowl: an oval pen walled with wrecks, scrap piles to bounce off.
    TrackLayout& bowl = layouts[2];
    bowl.kind = TrackLayout::Kind::Arena;
    bowl.wall = Ring(28, 70.0f, 46.0f, 0.0f);
    bowl.obstacles = {{{-30, 10}, 7}, {{25, -15}, 6}, {{5, 22}, 5}, {{40, 18}, 4}, {{-45, -18}, 5}};
    bowl.ground = Color::FromHex(0x3B2E22);

    // The Pit: a deep round arena, ramps at its rim and crate stacks in the middle.
    TrackLayout& pit = layouts[3];
    pit.kind = TrackLayout::Kind::Arena;
    pit.wall = Ring(36, 62.0f, 62.0f, 0.04f);
    pit.obstacles = {{{0, 0}, 8},     {{-28, 18}, 4}, {{28, 18}, 4}, {{0, -32}, 4},
                     {{-44, -20}, 5}, {{44, -20}, 5}, {{0, 44}, 5}};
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

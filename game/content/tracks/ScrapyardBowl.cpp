// Scrapyard Bowl: a derby pen in a scrapyard, walled with concrete and piled wrecks.
#include <cmath>
#include <vector>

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

const Color kWrecks[] = {Color::FromHex(0x9C4A2A), Color::FromHex(0x4F7391),
                         Color::FromHex(0xC99A2E), Color::FromHex(0x5F7A3C),
                         Color::FromHex(0x8A2F3C), Color::FromHex(0x6F6A66)};

// A flattened car: body and cabin, tilted as it was dropped.
void Wreck(TrackKit& kit, Vector3 at, float yaw, float tilt, Color color) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, at);
    engine::Matrix4 m = PlaceAt(at, yaw);
    m = glm::rotate(m, glm::radians(tilt), Vector3(0, 0, 1));
    solid.Box(m, {1.9f, 0.8f, 4.2f}, color);
    solid.Box(glm::translate(m, Vector3(0.0f, 0.6f, -0.3f)), {1.6f, 0.5f, 2.0f},
              Color{color.r * 0.7f, color.g * 0.7f, color.b * 0.7f, 1.0f});
}

// Outside the wall: rows of wrecks stacked higher than the wall, a fence, the yard's ground.
void BuildYard(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style) {
    const float ground = 700.0f;
    for (float x = -ground; x < ground; x += 175.0f) {
        for (float z = -ground; z < ground; z += 175.0f) {
            const float k = 0.9f + 0.12f * Hash01(static_cast<int>(x), static_cast<int>(z));
            const Color c{0.42f * k, 0.34f * k, 0.25f * k, 1.0f};
            kit.Backdrop(Finish::Ground)
                .Quad({x, -0.02f, z}, {x + 175, -0.02f, z}, {x + 175, -0.02f, z + 175},
                      {x, -0.02f, z + 175}, c, kUp);
        }
    }
    const size_t n = layout.wall.size();
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = layout.wall[i], b = layout.wall[(i + 1) % n];
        for (float t = 0.0f; t < 1.0f; t += 0.34f) {
            const Vector2 p = glm::mix(a, b, t);
            const Vector2 out = glm::normalize(p);
            const float yaw = glm::degrees(std::atan2(b.x - a.x, b.y - a.y));
            for (int row = 0; row < 2; ++row) {
                const Vector2 at = p + out * (style.wallThickness + 2.5f + 4.5f * row);
                const int high = 3 + static_cast<int>(Hash01(k, row) * 3.0f) + row;
                for (int h = 0; h < high; ++h) {
                    Wreck(kit, {at.x, 0.4f + 1.1f * h, at.y}, yaw + 20.0f * (Hash01(k, h) - 0.5f),
                          10.0f * (Hash01(h, k) - 0.5f), kWrecks[(k + h) % 6]);
                }
                ++k;
            }
        }
    }
    // A corrugated fence round the yard, behind the wrecks.
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = layout.wall[i], b = layout.wall[(i + 1) % n];
        const Vector2 fa = a + glm::normalize(a) * 16.0f, fb = b + glm::normalize(b) * 16.0f;
        const Color panel = i % 3 == 0 ? Color::FromHex(0x8C5A3A) : Color::FromHex(0x7D8388);
        kit.Paint(Finish::Solid, {fa.x, 0, fa.y})
            .Quad({fa.x, 0, fa.y}, {fb.x, 0, fb.y}, {fb.x, 7.0f, fb.y}, {fa.x, 7.0f, fa.y}, panel,
                  -Vector3(a.x + b.x, 0, a.y + b.y));
    }
    // Floodlights on the four sides, facing in.
    for (const float a : {20.0f, 160.0f, 200.0f, 340.0f}) {
        const float r = WallRadius(layout, a) + 14.0f;
        const Vector3 foot(r * std::cos(glm::radians(a)), 0.0f, r * std::sin(glm::radians(a)));
        TrackProps::Floodlight(kit, foot, 22.0f, -foot);
    }
    // The yard crane with its magnet, and heaps beyond.
    GeometryBatch& shiny = kit.Paint(Finish::Shiny, {0, 0, 70});
    shiny.Frustum(PlaceAt({-20.0f, 0.0f, 66.0f}), 2.0f, 1.6f, 3.0f, 6, Color::FromHex(0xF2B417));
    shiny.Box(PlaceAt({-20.0f, 12.0f, 66.0f}), {1.2f, 20.0f, 1.2f}, Color::FromHex(0xF2B417));
    shiny.Box(PlaceAt({-20.0f, 22.0f, 55.0f}, 0.0f), {1.0f, 1.0f, 26.0f}, Color::FromHex(0xF2B417));
    shiny.Box(PlaceAt({-20.0f, 15.0f, 43.0f}), {0.1f, 14.0f, 0.1f}, Color::FromHex(0x222222));
    shiny.Frustum(PlaceAt({-20.0f, 7.3f, 43.0f}), 1.6f, 1.6f, 0.6f, 10, Color::FromHex(0x3B4048));
    kit.paintingBackdrop = true;
    for (int i = 0; i < 16; ++i) {
        const float a = 6.2831853f * Hash01(i, 61);
        const float r = 120.0f + 160.0f * Hash01(i, 62);
        const Vector3 at(r * std::cos(a), 0.0f, r * std::sin(a));
        kit.Paint(Finish::Solid, at)
            .Frustum(PlaceAt(at, 40.0f * i), 14.0f + 10.0f * Hash01(i, 63), 4.0f,
                     8.0f + 8.0f * Hash01(i, 64), 7, kWrecks[i % 6]);
    }
    kit.paintingBackdrop = false;
    // Oil stains on the floor.
    for (int i = 0; i < 8; ++i) {
        const Vector3 at(-50.0f + 100.0f * Hash01(i, 71), 0.015f, -30.0f + 60.0f * Hash01(i, 72));
        kit.Paint(Finish::Ground, at)
            .Frustum(PlaceAt(at), 1.5f + 1.5f * Hash01(i, 73), 1.5f + 1.5f * Hash01(i, 73), 0.005f,
                     7, Color::FromHex(0x5C4836));
    }
}

// Where the cars start (floor plan x, z, and the way each faces). The player starts alone at
// the east end, looking down the pen, 70 m and more from the four computer cars round the west
// half. Every computer car chases a car drawn at random, the player twice as likely as any
// other: one that starts 20 m from the player is on it before it is under way, while from across
// the pen they take seconds to come, and those that drew each other meet first. Points 5 to 7,
// for online players only, are in the east half.
const std::vector<ArenaSpawn> kSpawns = {
    {{56, 6}, {-1, 0}},   {{-12, 30}, {0, -1}},   {{-30, 24}, {1, 0}},    {{-35, -21}, {1, 0}},
    {{-17, -29}, {0, 1}}, {{12, 30}, {-12, -30}}, {{12, -30}, {-12, 30}}, {{40, -17}, {-40, 17}}};

}  // namespace

void BuildScrapyardBowl(TrackKit& kit, const TrackLayout& layout) {
    ArenaStyle style;
    style.wallHeight = 3.6f;
    style.floor = Color::FromHex(0x7A6148);
    style.floorLine = Color::FromHex(0xE0BC12);
    style.wall = Color::FromHex(0x8E8A84);
    style.wallTop = Color::FromHex(0xF2C418);
    style.pile = Color::FromHex(0x5A4636);
    style.ramp = Color::FromHex(0xA7A29A);
    BuildArena(kit, layout, style);
    BuildYard(kit, layout, style);
    PlaceArenaMarkers(kit, kSpawns);

    kit.SetDaylight({.sun = {{0.5f, -0.48f, 0.72f}, 0xFFD49A, 1.1f},
                     .sky = {0x4A7BB8, 0xE9B27A},
                     .ambient = {0xB4B0A0, 0x5A4636, 0.6f},
                     .fog = {0xD9B48C, 0.25f}});
}

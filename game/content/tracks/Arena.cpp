/*
 * Builds an arena round the origin from a layout's wall polygon: a floor fanned out from the
 * middle, a wall on each edge, the obstacles, then spawn points and a camera flight. Plan points
 * are (x, z) pairs that On lifts into the world. Floor, wall, ramps and scrap piles are made
 * twice, painted for the eye and uncoloured in kit.walls or kit.ground for collision, so a change
 * of size has to reach both. The flight reads the first spawn point, so it is placed after them.
 */
#include "game/content/tracks/Arena.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/content/tracks/BlockStacks.h"
#include "game/content/tracks/TrackKit.h"
#include "game/content/tracks/TrackProps.h"

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using TrackProps::Hash01;
using Obstacle = TrackLayout::Obstacle;

namespace {

constexpr float kWallTop = 12.0f;  // the collision wall: no car jumps it from a ramp

Vector3 On(Vector2 p, float y = 0.0f) {
    return {p.x, y, p.y};
}

// A point on the wall polygon pushed outwards (along its direction from the origin).
Vector2 Out(Vector2 p, float by) {
    // The push is radial, so a corner moves to the same place for both edges that meet there and
    // neighbouring pieces join without a gap. A negative value pulls inwards: (30, 40) lies 50
    // out, and -2.5 scales it by 0.95 to (28.5, 38). The origin has no direction and comes back
    // unchanged.
    const float r = glm::length(p);
    return r > 1e-4f ? p * ((r + by) / r) : p;
}

void ScrapPile(TrackKit& kit, const Obstacle& o, const ArenaStyle& style, int seed) {
    const Vector3 centre = On(o.position);
    // Collision: a steep frustum, which a car's sensors see as an obstacle, not a slope.
    kit.walls.Frustum(PlaceAt(centre), o.radius, o.radius * 0.55f, 3.6f, 8, Color{});
    GeometryBatch& solid = kit.Paint(Finish::Solid, centre);
    solid.Frustum(PlaceAt(centre, 360.0f * Hash01(seed, 1)), o.radius, o.radius * 0.55f, 3.6f, 8,
                  style.pile);
    // Wrecks and junk heaped on top.
    const Color junk[] = {Color::FromHex(0x8C4A2F), Color::FromHex(0x5E6A73),
                          Color::FromHex(0xB07A2A), Color::FromHex(0x4F6B3A),
                          Color::FromHex(0x7A2E2E)};
    // Radius 5.5 gives 9 pieces, drawn only: collision is the frustum alone. The hash channels
    // below start 20 apart, so up to 20 pieces share no numbers between their properties.
    const int pieces = 4 + static_cast<int>(o.radius);
    for (int i = 0; i < pieces; ++i) {
        const float a = 6.2831853f * Hash01(seed, 10 + i),
                    r = o.radius * 0.55f * Hash01(seed, 30 + i);
        const Vector3 at =
            centre + Vector3(r * std::cos(a), 2.8f + 1.2f * Hash01(seed, 50 + i), r * std::sin(a));
        engine::Matrix4 place = PlaceAt(at, 360.0f * Hash01(seed, 70 + i));
        place = glm::rotate(place, glm::radians(40.0f * (Hash01(seed, 90 + i) - 0.5f)),
                            Vector3(1, 0, 0));
        const Color c = junk[(seed + i) % 5];
        if (i % 3 == 0) {
            solid.Frustum(place, 0.5f, 0.5f, 0.4f, 7, Color::FromHex(0x1C1C1E));  // a tyre
        } else {
            solid.Box(place, {1.8f, 1.1f, 3.6f}, c);  // a crushed car body
        }
    }
}

void ArenaRamp(TrackKit& kit, const Obstacle& o, const ArenaStyle& style) {
    const float length = o.radius * 2.4f, width = 7.0f, height = 1.6f;
    const Vector3 centre = On(o.position, 0.02f);
    const engine::Matrix4 place = PlaceAt(centre, o.heading);
    // Run twice with the same corners, so the painted ramp and the one in kit.ground match. The
    // slope climbs towards local +z; radius 3 gives 7.2 of length for 1.6 of height, about 12.5
    // degrees.
    auto ramp = [&](GeometryBatch& batch, Color c) {
        auto p = [&](float x, float y, float z) { return Vector3(place * glm::vec4(x, y, z, 1)); };
        const float hw = width * 0.5f, hl = length * 0.5f;
        const Vector3 forward = p(0, 0, 1) - p(0, 0, 0), right = p(1, 0, 0) - p(0, 0, 0);
        batch.Quad(p(-hw, 0, -hl), p(hw, 0, -hl), p(hw, height, hl), p(-hw, height, hl), c,
                   kUp - forward);
        batch.Quad(p(-hw, 0, hl), p(hw, 0, hl), p(hw, height, hl), p(-hw, height, hl), c, forward);
        batch.Triangle(p(hw, 0, -hl), p(hw, 0, hl), p(hw, height, hl), c, right);
        batch.Triangle(p(-hw, 0, -hl), p(-hw, 0, hl), p(-hw, height, hl), c, -right);
    };
    ramp(kit.ground, Color{});
    GeometryBatch& solid = kit.Paint(Finish::Solid, centre);
    ramp(solid, style.ramp);
    // Chevrons on the slope.
    auto p = [&](float x, float y, float z) { return Vector3(place * glm::vec4(x, y, z, 1)); };
    for (int k = 0; k < 3; ++k) {
        const float z0 = -length * 0.5f + length * (0.15f + 0.3f * static_cast<float>(k));
        const float z1 = z0 + length * 0.12f;
        // Height of the slope at z, plus 0.02 so the stripe does not flicker against it: the first
        // starts 0.15 of the way up, at 1.6 * 0.15 + 0.02 = 0.26.
        const float y0 = height * (z0 / length + 0.5f) + 0.02f;
        const float y1 = height * (z1 / length + 0.5f) + 0.02f;
        solid.Quad(p(-width * 0.5f, y0, z0), p(width * 0.5f, y0, z0), p(width * 0.5f, y1, z1),
                   p(-width * 0.5f, y1, z1), Color::FromHex(0x1C1C1C), kUp);
    }
}

// The flight: high over the arena, round to its edge, down behind the player.
void PlaceArenaFlight(TrackKit& kit) {
    if (kit.world().respawns.empty()) return;
    const engine::Transform& player = *kit.world().respawns.front();
    const Vector3 p = player.position();
    kit.AddCameraTarget(-p * 0.6f + kUp * 90.0f, Vector3(0.0f));
    kit.AddCameraTarget(p * 1.25f + kUp * 18.0f + player.right() * 20.0f, p * 0.3f);
    kit.AddCameraTarget(p - player.forward() * 6.0f + kUp * 2.2f, p + kUp * 1.0f);
}

}  // namespace

// Casts a ray from the origin against every edge and keeps the nearest hit, so a wall with inward
// bends gives its first face. With no hit, as for an empty polygon, the start value 1e9 comes
// back.
float WallRadius(const TrackLayout& layout, float angle) {
    const float a = glm::radians(angle);
    const Vector2 dir(std::cos(a), std::sin(a));
    float best = 1e9f;
    const size_t n = layout.wall.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2 p = layout.wall[i], q = layout.wall[(i + 1) % n];
        // Solve origin + dir t = p + (q - p) u.
        const Vector2 e = q - p;
        // Cramer's rule for t and u. For direction (1, 0) and an edge from (10, -5) to (10, 5),
        // denom is -10, t is 10 and u is 0.5: a hit halfway along, 10 out. An edge parallel to the
        // ray has a denom near zero and is passed over.
        const float denom = dir.x * (-e.y) - dir.y * (-e.x);
        if (std::abs(denom) < 1e-6f) continue;
        const float t = (p.x * (-e.y) - p.y * (-e.x)) / denom;
        const float u = (dir.x * p.y - dir.y * p.x) / denom;
        if (t > 0.0f && u >= 0.0f && u <= 1.0f) best = std::min(best, t);
    }
    return best;
}

namespace {

void BuildArenaFloor(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style) {
    const size_t n = layout.wall.size();
    for (size_t i = 0; i < n; ++i) {
        // The floor runs 0.5 past the wall's outer face, so no gap shows at its foot.
        const Vector2 a = Out(layout.wall[i], style.wallThickness + 0.5f);
        const Vector2 b = Out(layout.wall[(i + 1) % n], style.wallThickness + 0.5f);
        // With no hole both inner corners fall on the origin and the sector shrinks to a triangle.
        const Vector2 ia =
            style.holeRadius > 0.0f ? glm::normalize(a) * style.holeRadius : Vector2(0);
        const Vector2 ib =
            style.holeRadius > 0.0f ? glm::normalize(b) * style.holeRadius : Vector2(0);
        // Rings of slightly different shade, so speed and distance read on the floor.
        const int rings = 4;
        for (int r = 0; r < rings; ++r) {
            const float t0 = static_cast<float>(r) / rings, t1 = static_cast<float>(r + 1) / rings;
            const Vector2 a0 = glm::mix(ia, a, t0), a1 = glm::mix(ia, a, t1);
            const Vector2 b0 = glm::mix(ib, b, t0), b1 = glm::mix(ib, b, t1);
            // Rings alternate between 0.92 and 0.99 of the floor colour before the hash term.
            // Dividing i by 7 gives seven neighbouring sectors the same hash, so the shade changes
            // in patches, not at every edge.
            const float k = 0.92f + 0.07f * static_cast<float>(r % 2) +
                            0.03f * Hash01(static_cast<int>(i) / 7, r);
            const Color c{style.floor.r * k, style.floor.g * k, style.floor.b * k, 1.0f};
            kit.Paint(Finish::Ground, On(a1)).Quad(On(a0), On(b0), On(b1), On(a1), c, kUp);
        }
        kit.ground.Quad(On(ia), On(ib), On(b), On(a), Color{}, kUp);
        // A painted line round the floor, two metres in from the wall.
        const Vector2 la = Out(layout.wall[i], -2.5f), lb = Out(layout.wall[(i + 1) % n], -2.5f);
        const Vector2 ma = Out(layout.wall[i], -2.0f), mb = Out(layout.wall[(i + 1) % n], -2.0f);
        kit.Paint(Finish::Ground, On(la))
            .Quad(On(la, 0.01f), On(lb, 0.01f), On(mb, 0.01f), On(ma, 0.01f), style.floorLine, kUp);
    }
}

void BuildArenaWall(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style) {
    const size_t n = layout.wall.size();
    const float h = style.wallHeight;
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = layout.wall[i], b = layout.wall[(i + 1) % n];
        const Vector2 oa = Out(a, style.wallThickness), ob = Out(b, style.wallThickness);
        // Points from the edge's middle to the origin, to choose the side each quad faces; this
        // needs the origin inside the wall.
        const Vector3 inward = -On((a + b) * 0.5f);
        GeometryBatch& solid = kit.Paint(Finish::Solid, On(a));
        solid.Quad(On(a), On(b), On(b, h * 0.8f), On(a, h * 0.8f), style.wall, inward);
        // The top band in hazard stripes.
        const Color band = i % 2 ? style.wallTop : Color::FromHex(0x1C1C1C);
        solid.Quad(On(a, h * 0.8f), On(b, h * 0.8f), On(b, h), On(a, h), band, inward);
        solid.Quad(On(a, h), On(b, h), On(ob, h), On(oa, h), style.wall, kUp);
        solid.Quad(On(oa), On(ob), On(ob, h), On(oa, h), style.wall, -inward);
        // Collision starts 1 below the floor, leaving no seam at the wall's foot, and covers the
        // outer side and the top as well as the inner face.
        kit.walls.Quad(On(a, -1.0f), On(b, -1.0f), On(b, kWallTop), On(a, kWallTop), Color{},
                       inward);
        kit.walls.Quad(On(oa, -1.0f), On(ob, -1.0f), On(ob, kWallTop), On(oa, kWallTop), Color{},
                       -inward);
        kit.walls.Quad(On(a, kWallTop), On(b, kWallTop), On(ob, kWallTop), On(oa, kWallTop),
                       Color{}, kUp);
    }
}

void BuildArenaObstacles(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style) {
    // Only piles and crate stacks take a new seed, so adding a ramp leaves their looks alone,
    // while a pile added early changes those after it. Pile, ramp, crates gives seeds 1 and 2.
    int seed = 0;
    for (const Obstacle& o : layout.obstacles) {
        switch (o.type) {
            case Obstacle::Type::ScrapPile:
                ScrapPile(kit, o, style, ++seed);
                break;
            case Obstacle::Type::Ramp:
                ArenaRamp(kit, o, style);
                break;
            case Obstacle::Type::Crates:
                BuildCrateStack(kit, On(o.position), o.radius, ++seed);
                break;
            case Obstacle::Type::Pit:
                break;
        }
    }
}

}  // namespace

void BuildArena(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style) {
    BuildArenaFloor(kit, layout, style);
    BuildArenaWall(kit, layout, style);
    BuildArenaObstacles(kit, layout, style);
}

void PlaceArenaMarkers(TrackKit& kit, const TrackLayout& layout, int count, float share) {
    // Keeps 5 beyond an obstacle's edge: radius 3 rules out points nearer than 8. Pits count here
    // too, though BuildArenaObstacles builds nothing for them.
    auto clear = [&](Vector2 p) {
        for (const Obstacle& o : layout.obstacles) {
            if (glm::length(p - o.position) < o.radius + 5.0f) return false;
        }
        return true;
    };
    for (int k = 0; k < count; ++k) {
        const float base = 360.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
        Vector2 at(0.0f);
        // Tries the bearing itself, then turns of up to 24 degrees either way, nearest first,
        // measuring the wall afresh because its distance varies with direction. If none is clear,
        // the last try, -24, is used.
        for (const float nudge : {0.0f, 8.0f, -8.0f, 16.0f, -16.0f, 24.0f, -24.0f}) {
            const float a = base + nudge;
            const float r = WallRadius(layout, a) * share;
            at = Vector2(std::cos(glm::radians(a)), std::sin(glm::radians(a))) * r;
            if (clear(at)) break;
        }
        kit.AddRespawn(On(at, 0.05f), -On(at));
    }
    PlaceArenaFlight(kit);
}

void PlaceArenaMarkers(TrackKit& kit, const std::vector<ArenaSpawn>& spawns) {
    // The points are taken as given, with no test against obstacles; facing is a direction, not a
    // point to look at.
    for (const ArenaSpawn& spawn : spawns) kit.AddRespawn(On(spawn.at, 0.05f), On(spawn.facing));
    PlaceArenaFlight(kit);
}

// Harbor Ring: a quayside circuit by the sea, late in the afternoon.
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

// The quay edge runs east-west along z = kCoast; the sea lies north of it.
constexpr float kCoast = 160.0f;
constexpr float kSeaLevel = -2.6f;
constexpr float kLand = 700.0f;  // half the width of the drawn land and sea

RoadStyle HarborStyle(const RoadPath& path) {
    RoadStyle style;
    style.width = 16.0f;
    style.asphalt = Color::FromHex(0x3A3D45);
    style.line = Color::FromHex(0xEDEDED);
    style.kerbA = Color::FromHex(0xD62828);
    style.kerbB = Color::FromHex(0xF4F4F4);
    style.shoulder = Color::FromHex(0x8E9299);
    style.wallA = Color::FromHex(0xF0F0F0);
    style.wallB = Color::FromHex(0x2A6FDB);
    style.rail = Color::FromHex(0xF4F4F4);
    style.side = Color::FromHex(0x6E6A62);
    style.tyre = Color::FromHex(0x1C1C1E);
    style.tyreBand = Color::FromHex(0xF4F4F4);
    style.edges = TyresOutsideCorners(path, 32.0f, 12.0f);
    // Out on the pier: railings on both sides (the hairpin keeps its tyres).
    const auto pier =
        LongestStretch(path, [](const RoadPath::Frame& f) { return f.centre.z > kCoast - 4.0f; });
    std::vector<EdgeSpan> rails = {{pier.first, pier.second, Side::Left, Edge::Rail},
                                   {pier.first, pier.second, Side::Right, Edge::Rail}};
    style.edges.insert(style.edges.begin(), rails.begin(), rails.end());
    // Along the open quay the sea side has no wall: a slide off the kerb ends in the water.
    const auto quay = LongestStretch(path, [](const RoadPath::Frame& f) {
        return f.centre.z > 138.0f && f.centre.x < 30.0f && f.centre.x > -110.0f;
    });
    style.edges.push_back({quay.first, quay.second, Side::Right, Edge::Open});
    return style;
}

// Land south of the quay edge, the quay wall, and the sea.
void BuildShore(TrackKit& kit) {
    const float tile = 100.0f;
    for (float x = -kLand; x < kLand; x += tile) {
        for (float z = -kLand; z < kCoast; z += tile) {
            const float z1 = std::min(z + tile, kCoast);
            const int ix = static_cast<int>(x / tile), iz = static_cast<int>(z / tile);
            const float k = 0.92f + 0.1f * Hash01(ix, iz);
            const Color paving{0.62f * k, 0.61f * k, 0.58f * k, 1.0f};
            kit.Backdrop(Finish::Ground)
                .Quad({x, 0, z}, {x + tile, 0, z}, {x + tile, 0, z1}, {x, 0, z1}, paving, kUp);
        }
    }
    for (float x = -kLand; x < kLand; x += tile) {
        GeometryBatch& solid = kit.Paint(Finish::Ground, {x + tile * 0.5f, 0, kCoast});
        solid.Quad({x, 0.02f, kCoast - 1.4f}, {x + tile, 0.02f, kCoast - 1.4f},
                   {x + tile, 0.02f, kCoast}, {x, 0.02f, kCoast}, Color::FromHex(0xD8D2C2), kUp);
        solid.Quad({x, 0.02f, kCoast}, {x + tile, 0.02f, kCoast}, {x + tile, -4.0f, kCoast},
                   {x, -4.0f, kCoast}, Color::FromHex(0x6E6A62), Vector3(0, 0, 1));
    }
    const float sea = 1600.0f;
    for (float x = -sea; x < sea; x += 800.0f) {
        for (float z = kCoast; z < kCoast + 2 * sea; z += 800.0f) {
            kit.Backdrop(Finish::Water)
                .Quad({x, kSeaLevel, z}, {x + 800, kSeaLevel, z}, {x + 800, kSeaLevel, z + 800},
                      {x, kSeaLevel, z + 800}, Color::FromHex(0x1E78B4), kUp);
        }
    }
    // Falling off the quay or the pier ends in the water.
    kit.AddDeathTrigger("Sea", {0.0f, kSeaLevel - 2.0f, kCoast + sea * 0.5f},
                        {2.0f * sea, 6.0f, sea});
}

// The pier under the road where it leaves the shore: a deck slab on pillars, and the head round
// the hairpin with the lighthouse.
void BuildPier(TrackKit& kit, const RoadPath& path, const RoadStyle& style) {
    const float edge = style.WallOffset() + style.wallThickness;
    const Color deck = Color::FromHex(0x7D766B), pillar = Color::FromHex(0x5C564E);
    const auto& samples = path.samples();
    Vector3 headCentre(0.0f);
    int onPier = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const RoadPath::Frame& a = samples[i];
        const RoadPath::Frame& b = samples[(i + 1) % samples.size()];
        if (a.centre.z < kCoast - 1.0f && b.centre.z < kCoast - 1.0f) continue;
        GeometryBatch& solid = kit.Paint(Finish::Solid, a.centre);
        for (const float sign : {-1.0f, 1.0f}) {
            const Vector3 pa = a.centre + a.left * (sign * edge);
            const Vector3 pb = b.centre + b.left * (sign * edge);
            solid.Quad(pa, pb, pb - kUp * 1.3f, pa - kUp * 1.3f, deck, a.left * sign);
            if (i % 4 == 0) {
                solid.Frustum(PlaceAt(pa - a.left * (sign * 1.2f) + kSeaLevel * kUp * 1.6f), 0.7f,
                              0.7f, -kSeaLevel * 1.6f - 1.2f, 6, pillar);
            }
        }
        solid.Quad(a.centre + a.left * edge - kUp * 1.3f, b.centre + b.left * edge - kUp * 1.3f,
                   b.centre - b.left * edge - kUp * 1.3f, a.centre - a.left * edge - kUp * 1.3f,
                   deck, -kUp);
        if (a.centre.z > 200.0f) {
            headCentre += a.centre;
            ++onPier;
        }
    }
    if (onPier == 0) return;
    headCentre /= static_cast<float>(onPier);
    // The lighthouse beyond the hairpin, on a rock of its own.
    const Vector3 light = headCentre + Vector3(0.0f, 0.0f, 42.0f);
    TrackProps::Rock(kit, Vector3(light.x, kSeaLevel, light.z), 14.0f, Color::FromHex(0x6B6F73), 5);
    GeometryBatch& solid = kit.Paint(Finish::Solid, light);
    const Vector3 foot(light.x, kSeaLevel + 5.0f, light.z);
    for (int band = 0; band < 5; ++band) {
        const float r0 = 3.2f - 0.35f * static_cast<float>(band);
        solid.Frustum(PlaceAt(foot + kUp * (4.0f * static_cast<float>(band))), r0, r0 - 0.35f, 4.0f,
                      8, band % 2 ? Color::FromHex(0xF4F4F4) : Color::FromHex(0xD62828));
    }
    kit.Paint(Finish::Glow, light)
        .Frustum(PlaceAt(foot + kUp * 20.0f), 1.5f, 1.5f, 2.2f, 8, Color::FromHex(0xFFF0B0));
    solid.Frustum(PlaceAt(foot + kUp * 22.2f), 2.0f, 0.0f, 2.0f, 8, Color::FromHex(0x2B2F36));
}

void BuildTown(TrackKit& kit, const RoadPath& path, const RoadStyle& style) {
    const float clear = style.WallOffset() + 6.0f;
    auto clearOf = [&](Vector3 p, float radius) {
        return DistanceToRoad(path, p) > clear + radius && p.z < kCoast - radius;
    };
    // Warehouses along the start straight and by the chicane.
    const Color walls[] = {Color::FromHex(0xC2452D), Color::FromHex(0x2D8C8C),
                           Color::FromHex(0xD9A441), Color::FromHex(0x5A6FB0)};
    const Color roof = Color::FromHex(0x4A4E57);
    int n = 0;
    for (float x = -150.0f; x <= 150.0f; x += 42.0f) {
        const Vector3 at(x, 0.0f, -150.0f + 6.0f * Hash01(n, 1));
        if (clearOf(at, 20.0f)) {
            TrackProps::Warehouse(kit, at, {22.0f, 11.0f + 4.0f * Hash01(n, 2), 34.0f}, 90.0f,
                                  walls[n % 4], roof);
        }
        ++n;
    }
    for (float z = -10.0f; z <= 90.0f; z += 40.0f) {
        const Vector3 at(232.0f, 0.0f, z);
        if (clearOf(at, 20.0f)) {
            TrackProps::Warehouse(kit, at, {24.0f, 12.0f, 34.0f}, 0.0f, walls[n % 4], roof);
        }
        ++n;
    }
    // Lawns with palms round the infield, clear of the road and the container yard.
    const float tile = 30.0f;
    for (float x = -210.0f; x < 200.0f; x += tile) {
        for (float z = -95.0f; z < 150.0f; z += tile) {
            const Vector3 c(x + tile * 0.5f, 0.0f, z + tile * 0.5f);
            const bool yard = c.x > -140.0f && c.x < 90.0f && c.z > -60.0f && c.z < 100.0f;
            if (yard || !clearOf(c, tile * 0.75f)) continue;
            const int ix = static_cast<int>(x), iz = static_cast<int>(z);
            const Color grass =
                Hash01(ix, iz) < 0.5f ? Color::FromHex(0x4FA04A) : Color::FromHex(0x5DAE52);
            kit.Paint(Finish::Ground, c)
                .Quad({x, 0.01f, z}, {x + tile, 0.01f, z}, {x + tile, 0.01f, z + tile},
                      {x, 0.01f, z + tile}, grass, kUp);
            if (Hash01(iz, ix) < 0.6f) {
                TrackProps::PalmTree(kit,
                                     c + Vector3(6.0f * Hash01(ix, 3), 0, 6.0f * Hash01(iz, 4)),
                                     6.0f + 4.0f * Hash01(ix, iz + 1), ix + iz);
            }
        }
    }
    // Container stacks in the infield.
    const Color boxes[] = {Color::FromHex(0xE0492B), Color::FromHex(0x1F8FD6),
                           Color::FromHex(0xF2B417), Color::FromHex(0x2FA55A),
                           Color::FromHex(0xB03A8F), Color::FromHex(0xEDEDED)};
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 8; ++col) {
            const Vector3 at(-120.0f + 28.0f * static_cast<float>(col), 0.0f,
                             -40.0f + 24.0f * static_cast<float>(row));
            if (!clearOf(at, 10.0f) || Hash01(row, col) < 0.25f) continue;
            const int high = 1 + static_cast<int>(Hash01(col, row + 9) * 3.0f);
            for (int h = 0; h < high; ++h) {
                for (int k = 0; k < 2; ++k) {
                    const int c = static_cast<int>(Hash01(row * 8 + col, h * 2 + k) * 6.0f);
                    TrackProps::Container(kit,
                                          at + Vector3(2.7f * static_cast<float>(k), 2.62f * h, 0),
                                          0.0f, boxes[c]);
                }
            }
        }
    }
    // Two cranes at the quay east of the pier, their booms out over the water.
    TrackProps::GantryCrane(kit, {205.0f, 0.0f, kCoast - 6.0f}, 0.0f, Color::FromHex(0xE86A1C));
    TrackProps::GantryCrane(kit, {240.0f, 0.0f, kCoast - 6.0f}, 0.0f, Color::FromHex(0xE86A1C));
    kit.paintingBackdrop = true;
    // The town's skyline to the south, beyond the warehouses.
    for (int i = 0; i < 26; ++i) {
        const float x = -420.0f + 34.0f * static_cast<float>(i);
        const float z = -260.0f - 90.0f * Hash01(i, 11);
        const float h = 14.0f + 40.0f * Hash01(i, 12);
        const Color c = Color::FromHex(i % 3 == 0 ? 0xCFC6B5 : (i % 3 == 1 ? 0x9FB2C8 : 0xE3B58C));
        TrackProps::Building(kit, {x, 0.0f, z}, {24.0f, h, 22.0f}, 0.0f, c);
    }
    kit.paintingBackdrop = false;
    // Palms along the sweep in the west.
    for (int i = 0; i < 14; ++i) {
        const RoadPath::Frame f = path.At(path.length() * (0.74f + 0.018f * static_cast<float>(i)));
        const Vector3 at = f.centre - f.left * (style.WallOffset() + 5.0f);
        if (clearOf(at, 1.0f)) TrackProps::PalmTree(kit, at, 7.0f + 3.0f * Hash01(i, 5), i);
    }
    // Boats in the harbour.
    const Color hulls[] = {Color::FromHex(0xD62828), Color::FromHex(0x1F5FAF),
                           Color::FromHex(0xF4F4F4)};
    for (int i = 0; i < 7; ++i) {
        const Vector3 at(-260.0f + 70.0f * static_cast<float>(i), kSeaLevel,
                         kCoast + 40.0f + 140.0f * Hash01(i, 21));
        if (at.x > 60.0f && at.x < 200.0f && at.z < 280.0f) continue;  // clear of the pier
        TrackProps::Boat(kit, at, 360.0f * Hash01(i, 22), 14.0f + 10.0f * Hash01(i, 23),
                         hulls[i % 3]);
    }
}

// Street lamps beside the start straight and along the quay, and the grandstand.
void BuildTrackside(TrackKit& kit, const RoadPath& path, const RoadStyle& style) {
    const float out = style.WallOffset() + style.wallThickness + 1.2f;
    for (float s = 0.0f; s < path.length(); s += 40.0f) {
        const RoadPath::Frame f = path.At(s);
        if (f.centre.z > kCoast - 10.0f && f.centre.x > 60.0f) continue;  // not on the pier
        const bool quay = EdgeAt(style, path, Side::Right, s) == Edge::Open;
        // Along the quay on the land side; elsewhere on the outside of the lap.
        const float sign = quay ? 1.0f : -1.0f;
        TrackProps::LampPost(kit, f.centre + f.left * (sign * out), -f.left * sign);
    }
    // Bollards along the open quay edge.
    const auto quay = LongestStretch(path, [&](const RoadPath::Frame& f) {
        return EdgeAt(style, path, Side::Right, f.s) == Edge::Open;
    });
    for (float s = quay.first; s < quay.second; s += 9.0f) {
        const RoadPath::Frame f = path.At(s);
        const Vector3 at(f.centre.x, 0.0f, kCoast - 0.8f);
        kit.Paint(Finish::Solid, at)
            .Frustum(PlaceAt(at), 0.35f, 0.28f, 0.7f, 6, Color::FromHex(0x2B2F36));
    }
    const RoadPath::Frame start = path.At(-30.0f);
    TrackProps::Grandstand(kit, start.centre - start.left * (style.WallOffset() + 4.0f), 50.0f,
                           glm::degrees(std::atan2(-start.left.x, -start.left.z)),
                           Color::FromHex(0x2A6FDB));
}

}  // namespace

void BuildHarborRing(TrackKit& kit, const TrackLayout& layout) {
    const RoadPath path(layout.Centreline(24), 3.0f, [](float) { return 0.0f; });
    const RoadStyle style = HarborStyle(path);
    BuildRoad(kit, path, style);
    BuildJump(kit, path, style, 45.0f, 9.0f, 0.7f);
    BuildShore(kit);
    BuildPier(kit, path, style);
    BuildTown(kit, path, style);
    BuildTrackside(kit, path, style);
    // The player's car starts in front of the grandstand, 30 m behind the line.
    PlaceLapMarkers(kit, path, style, 12, 18.0f, 25.5f);
    PlaceLapCamera(kit, path);

    kit.SetDaylight({.sun = {{0.55f, -0.42f, 0.72f}, 0xFFD9A8, 1.15f},
                     .sky = {0x2F6DC0, 0xF6C890},
                     .ambient = {0xA8C4E0, 0x4E5660, 0.55f},
                     .fog = {0xE9CDA8, 0.35f}});
}

/*
 * Paints track pictures and race maps pixel by pixel from the track layouts, and supplies the
 * projection that places layout positions on a race map. DrawAll registers painters under sprite
 * names; a painter runs DrawIn, which fills the ground, fits the layout to the frame, draws a
 * circuit or an arena and lays the caption band last. A missing layout, or one with fewer than
 * three points, leaves just the ground and band. MapProjectionOf relies on the same frame and fit
 * as DrawMap, so the two must change together.
 */
#include "game/content/garage/TrackPictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/content/TrackLayouts.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"

using engine::Bitmap;
using engine::Color;
using engine::Vector2;

namespace {

// The map stands above a dark band that the picture's texts sit on.
constexpr float kMargin = 18.0f;
constexpr float kBandTop = 222.0f;

// Alpha is left alone, so shading a colour does not change how solid it is.
Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
// At t = 0 the result is a, at t = 1 it is b, and it is opaque whatever alpha they have.
Color Mixed(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

// Distance from every pixel centre to the nearest of some segments, in pixels; only pixels
// within `reach` of a segment are measured, the rest stay far.
class DistanceField {
  public:
    DistanceField(int w, int h) : w_(w), h_(h), d_(static_cast<size_t>(w) * h, kFar) {}

    // Only the segment's bounding box, grown by reach and clipped to the bitmap, is visited. The
    // reach has to exceed the widest half width stroked later by at least half a pixel, or the
    // stroke's edge is cut off.
    void AddSegment(Vector2 a, Vector2 b, float reach) {
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
        const Vector2 ab = b - a;
        // Keeps the division below defined when both ends coincide; the distance is then taken to
        // that single point.
        const float length2 = std::max(glm::dot(ab, ab), 1e-6f);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vector2 p{x + 0.5f, y + 0.5f};
                // The nearest point is held between the ends. From (0.5, 0.5) to (10.5, 0.5),
                // pixel (13, 4) gives 1.3, clamped to 1, and a distance of 5 from the far end.
                const float t = std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f);
                float& d = d_[static_cast<size_t>(y) * w_ + x];
                d = std::min(d, glm::length(p - (a + ab * t)));
            }
        }
    }
    // The modulo joins the last point to the first. Putting the whole loop in one field before
    // stroking lets a see-through colour cover the joints once instead of darkening them.
    void AddLoop(const std::vector<Vector2>& points, float reach) {
        for (size_t i = 0; i < points.size(); ++i) {
            AddSegment(points[i], points[(i + 1) % points.size()], reach);
        }
    }
    float At(int x, int y) const { return d_[static_cast<size_t>(y) * w_ + x]; }

  private:
    static constexpr float kFar = std::numeric_limits<float>::max();
    int w_, h_;
    std::vector<float> d_;
};

// Paints c where the field lies within halfWidth, antialiased over one pixel.
void Stroke(Bitmap& b, const DistanceField& field, float halfWidth, Color c) {
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            // With a half width of 4, a pixel at distance 3.5 is fully covered, at 4 half covered
            // and at 4.5 untouched.
            const float coverage = std::clamp(halfWidth + 0.5f - field.At(x, y), 0.0f, 1.0f);
            if (coverage > 0.0f) b.Blend(x, y, {c.r, c.g, c.b, c.a * coverage});
        }
    }
}

// Counts the edges crossed by a ray towards +x; an odd number means inside. The test on y skips
// horizontal edges, which also keeps the division from meeting zero, and an empty polygon gives
// false.
bool Inside(const std::vector<Vector2>& polygon, Vector2 p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vector2 a = polygon[i], c = polygon[j];
        if ((a.y > p.y) != (c.y > p.y) && p.x < (c.x - a.x) * (p.y - a.y) / (c.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

void Disc(Bitmap& b, Vector2 centre, float radius, Color c) {
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const float d = glm::length(Vector2{x + 0.5f, y + 0.5f} - centre) - radius;
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage > 0.0f) b.Blend(x, y, {c.r, c.g, c.b, c.a * coverage});
        }
    }
}

// Maps layout metres (north up) into a room of the picture (the part above the band), keeping
// proportions.
struct MapFit {
    Vector2 min{0.0f}, max{0.0f};
    float scale = 1.0f;
    Vector2 offset{0.0f};

    // The smaller ratio fits both axes and the spare room is split evenly. An inner room of 400 by
    // 180 and a padded size of 220 by 120 give a scale of 1.5, a map 330 wide and 35 spare at each
    // side.
    MapFit(const std::vector<Vector2>& points, float padding, Vector2 room, float margin) {
        if (points.empty()) return;
        min = max = points.front();
        for (Vector2 p : points) {
            min = glm::min(min, p);
            max = glm::max(max, p);
        }
        min -= Vector2(padding);
        max += Vector2(padding);
        const Vector2 size = glm::max(max - min, Vector2(1.0f));
        const Vector2 inner = room - Vector2(2 * margin);
        scale = std::min(inner.x / size.x, inner.y / size.y);
        offset = Vector2{margin, margin} + (inner - size * scale) * 0.5f;
    }
    // The y axis turns over: the northernmost edge, max.y, lands at offset.y, since bitmap rows
    // count downwards.
    Vector2 operator()(Vector2 p) const {
        return {offset.x + (p.x - min.x) * scale, offset.y + (max.y - p.y) * scale};
    }
};

// How a picture is laid out: its size, the room the map takes and whether the ground and the
// caption band are painted.
struct PictureFrame {
    int width = TrackPictures::kWidth;
    int height = TrackPictures::kHeight;
    Vector2 room{TrackPictures::kWidth, kBandTop};
    float margin = kMargin;
    bool captionBand = true;
};

// The race screen's map: the whole picture is map, over a see-through dark ground.
PictureFrame RaceMapFrame() {
    PictureFrame frame;
    frame.width = TrackPictures::kMapWidth;
    frame.height = TrackPictures::kMapHeight;
    frame.room = Vector2(TrackPictures::kMapWidth, TrackPictures::kMapHeight);
    frame.margin = 10.0f;
    frame.captionBand = false;
    return frame;
}

bool DrawsCircuit(const TrackLayout* layout) {
    return layout && layout->kind == TrackLayout::Kind::Circuit &&
           layout->controlPoints.size() >= 3;
}
bool DrawsArena(const TrackLayout* layout) {
    return layout && layout->kind == TrackLayout::Kind::Arena && layout->wall.size() >= 3;
}

// The fit of a layout's map in a frame: the road with its width round it, or the arena's wall.
MapFit FitOf(const TrackLayout& layout, const PictureFrame& frame) {
    // Any kind but Circuit is fitted by its wall, so callers check with DrawsCircuit or DrawsArena
    // first.
    if (layout.kind == TrackLayout::Kind::Circuit) {
        return MapFit(layout.Centreline(), layout.roadWidth, frame.room, frame.margin);
    }
    return MapFit(layout.wall, 4.0f, frame.room, frame.margin);
}

void Ground(Bitmap& b, Color ground) {
    for (int y = 0; y < b.height; ++y) {
        const float shade = 1.15f - 0.3f * static_cast<float>(y) / b.height;
        for (int x = 0; x < b.width; ++x) {
            // A faint survey grid every 25 pixels.
            const bool line = x % 25 == 0 || y % 25 == 0;
            b.Set(x, y, Scaled(ground, line ? shade * 1.18f : shade));
        }
    }
}

void Band(Bitmap& b) {
    for (int y = static_cast<int>(kBandTop) - 30; y < b.height; ++y) {
        // The band fades in over 40 rows from 30 above kBandTop: alpha is 0 at row 192, 0.6 at 222
        // and the full 0.8 from 232.
        const float t = std::clamp((y - (kBandTop - 30)) / 40.0f, 0.0f, 1.0f);
        for (int x = 0; x < b.width; ++x) b.Blend(x, y, {0.02f, 0.03f, 0.04f, 0.8f * t});
    }
}

void DrawCircuit(Bitmap& b, const TrackLayout& layout, Color mode, const MapFit& fit) {
    const std::vector<Vector2> line = layout.Centreline();
    std::vector<Vector2> pixels;
    for (Vector2 p : line) pixels.push_back(fit(p));
    // Half the road's width in pixels, never under 3, so a large circuit still shows as a line.
    const float road = std::max(3.0f, layout.roadWidth * fit.scale * 0.5f);
    DistanceField field(b.width, b.height);
    field.AddLoop(pixels, road + 6.0f);
    // Widest first: each narrower stroke covers the middle of the one before, leaving two pixels
    // of shadow and two of kerb at each side.
    Stroke(b, field, road + 4.0f, Color{0.0f, 0.0f, 0.0f, 0.35f});  // shadow
    Stroke(b, field, road + 2.0f, Color::FromHex(0xF4F4F4));        // kerbs
    Stroke(b, field, road, mode);
    Stroke(b, field, std::max(1.0f, road * 0.12f), Scaled(mode, 1.25f));

    // The start line: a chequered bar across the road at the first point.
    const Vector2 at = pixels.front();
    // The direction comes from the first two points, which must differ, as a zero vector has no
    // direction.
    const Vector2 along = glm::normalize(pixels[1] - pixels.front());
    const Vector2 across{-along.y, along.x};
    const int squares = 4;
    // Four squares span the road and its kerbs: a half width of 3 gives 10 / 4 = 2.5 pixels each.
    const float square = (road * 2.0f + 4.0f) / squares;
    for (int i = 0; i < squares; ++i) {
        for (int row = 0; row < 2; ++row) {
            const Vector2 centre = at + across * ((i - (squares - 1) * 0.5f) * square) +
                                   along * ((row - 0.5f) * square);
            const Color c =
                (i + row) % 2 == 0 ? Color::FromHex(0xF4F4F4) : Color::FromHex(0x151515);
            // The squares are really discs, a little wider than their spacing so that neighbours
            // overlap.
            Disc(b, centre, square * 0.55f, c);
        }
    }
}

void DrawArena(Bitmap& b, const TrackLayout& layout, Color mode, const MapFit& fit) {
    std::vector<Vector2> wall;
    for (Vector2 p : layout.wall) wall.push_back(fit(p));
    const Color floor = Mixed(Scaled(mode, 0.35f), layout.ground, 0.35f);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (Inside(wall, {x + 0.5f, y + 0.5f})) b.Set(x, y, floor);
        }
    }
    DistanceField field(b.width, b.height);
    field.AddLoop(wall, 10.0f);
    Stroke(b, field, 6.0f, Color{0.0f, 0.0f, 0.0f, 0.4f});
    Stroke(b, field, 4.0f, mode);
    for (const TrackLayout::Obstacle& o : layout.obstacles) {
        const Vector2 centre = fit(o.position);
        const float radius = std::max(3.0f, o.radius * fit.scale);
        // The larger disc goes first; the dark one over it leaves a two-pixel ring in the mode's
        // colour.
        Disc(b, centre, radius + 2.0f, mode);
        Disc(b, centre, radius, Color::FromHex(0x2A2A2E));
    }
}

Bitmap DrawIn(const PictureFrame& frame, const track& t, const TrackLayout* layout) {
    Bitmap b(frame.width, frame.height);
    const Color mode = TrackModeColor(t);
    if (frame.captionBand) {
        Ground(b, layout ? layout->ground : Scaled(mode, 0.25f));
    } else {
        // Dark and see-through, so the map reads over the sky and the road alike.
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) b.Set(x, y, {0.05f, 0.06f, 0.08f, 0.55f});
        }
    }
    if (DrawsCircuit(layout)) {
        DrawCircuit(b, *layout, mode, FitOf(*layout, frame));
    } else if (DrawsArena(layout)) {
        DrawArena(b, *layout, mode, FitOf(*layout, frame));
    }
    if (frame.captionBand) Band(b);
    return b;
}

}  // namespace

namespace TrackPictures {

Bitmap Draw(const track& t, const TrackLayout* layout) {
    return DrawIn(PictureFrame{}, t, layout);
}

Bitmap DrawMap(const track& t, const TrackLayout* layout) {
    return DrawIn(RaceMapFrame(), t, layout);
}

MapProjection MapProjectionOf(const TrackLayout* layout) {
    MapProjection projection;
    // The same conditions under which DrawIn draws a map; otherwise the caller gets a default
    // projection.
    if (!DrawsCircuit(layout) && !DrawsArena(layout)) return projection;
    const PictureFrame frame = RaceMapFrame();
    const MapFit fit = FitOf(*layout, frame);
    const Vector2 size(frame.width, frame.height);
    // u = (offset.x + (x - min.x) * scale) / width, v = (offset.y + (max.y - z) * scale) / height
    projection.scale = Vector2(fit.scale / size.x, -fit.scale / size.y);
    // Where layout point (0, 0) falls, as a fraction of the picture's size.
    projection.origin = Vector2((fit.offset.x - fit.min.x * fit.scale) / size.x,
                                (fit.offset.y + fit.max.y * fit.scale) / size.y);
    return projection;
}

std::string MapSpriteName(const track& t) {
    return t.image + "Map";
}

void DrawAll(engine::SpriteLibrary& library, const GameConstants& catalogue) {
    for (size_t i = 0; i < catalogue.tracks.size(); ++i) {
        const track& t = catalogue.tracks[i];
        if (t.image.empty()) continue;
        // The layout is looked up by position, so the catalogue's order has to match the layouts'
        // numbering.
        const TrackLayout* layout = TrackLayoutFor(static_cast<int>(i));
        // Painted when first shown.
        if (!library.Has(t.image)) library.Paint(t.image, [t, layout] { return Draw(t, layout); });
        const std::string map = MapSpriteName(t);
        // The painter may run long after this call: it owns a copy of the track but only a pointer
        // to the layout, which must still exist then. A name already in the library is left as it
        // is.
        if (!library.Has(map)) library.Paint(map, [t, layout] { return DrawMap(t, layout); });
    }
}

}  // namespace TrackPictures

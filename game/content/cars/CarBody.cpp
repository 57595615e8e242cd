#include "game/content/cars/CarBody.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/MeshBuilders.h"
#include "game/content/cars/CarBodyPieces.h"
#include "game/content/cars/CarShapes.h"
#include "game/content/cars/CarSkins.h"

namespace CarBody {

namespace {

// --- The ring -------------------------------------------------------------------------------
// A cross-section is a ring of 13 control points: the left half from the bottom edge up to the
// roof's centre (Section::left, indices 0..6), then the right half back down (7..12), closed by
// the underside. Each segment between two control points is cut into pieces and painted
// through one projection of the skin picture; where the projection changes the vertices are
// doubled, which also gives the shell its creases.

enum class Projection { SideLeft, SideRight, Top, Bottom };

struct RingSegment {
    int from, to;
    int pieces;
    Projection projection;
};

constexpr RingSegment kRing[] = {
    {0, 1, 2, Projection::SideLeft},     // 0 bottom edge to rocker
    {1, 2, 3, Projection::SideLeft},     // 1 rocker to shoulder: the door
    {2, 3, 1, Projection::SideLeft},     // 2 shoulder to deck edge
    {3, 4, 2, Projection::Top},          // 3 deck edge to window line
    {4, 5, 3, Projection::SideLeft},     // 4 the greenhouse side
    {5, 6, 4, Projection::Top},          // 5 roof edge to centre
    {6, 7, 4, Projection::Top},          // 6 centre to the right roof edge
    {7, 8, 3, Projection::SideRight},    // 7 right greenhouse
    {8, 9, 2, Projection::Top},          // 8 window line to deck edge
    {9, 10, 1, Projection::SideRight},   // 9 deck edge to shoulder
    {10, 11, 3, Projection::SideRight},  // 10 the right door
    {11, 12, 2, Projection::SideRight},  // 11 rocker to bottom edge
    {12, 0, 6, Projection::Bottom},      // 12 underside
};
constexpr int kLastSegment = 12;
// Segment ranges of the panels and glass.
constexpr int kDeckFirst = 3, kDeckLast = 8;
constexpr int kRoofFirst = 5, kRoofLast = 6;
constexpr int kLeftGreenhouse = 4, kRightGreenhouse = 7;
constexpr int kLeftDoorFirst = 1, kLeftDoorLast = 2;
constexpr int kRightDoorFirst = 9, kRightDoorLast = 10;
constexpr int kUnderside = 12;

// Offsets of the panels and glass over the body, so they never fight it for the same pixels.
constexpr float kPanelLift = 0.012f;
constexpr float kGlassLift = 0.008f;

Vector2 Control(const Section& section, int index) {
    if (index <= 6) return section.left[static_cast<size_t>(index)];
    const Vector2 mirrored = section.left[static_cast<size_t>(12 - index)];
    return {-mirrored.x, mirrored.y};
}

struct Column {
    int segment;
    float t;
};

// Columns that share one projection; interval j lies between columns j and j + 1.
struct Run {
    Projection projection;
    std::vector<Column> columns;
    std::vector<int> intervals;
};

// The columns of segments first..last, split where the projection changes. The insets move
// the first and last columns into their segments (shares of a segment).
std::vector<Run> MakeRuns(int first, int last, bool coarse, float startInset = 0.0f,
                          float endInset = 0.0f) {
    std::vector<Run> runs;
    for (int seg = first; seg <= last; ++seg) {
        const RingSegment& ring = kRing[seg];
        const int pieces = coarse ? 1 : ring.pieces;
        const float lo = seg == first ? startInset : 0.0f;
        const float hi = seg == last ? 1.0f - endInset : 1.0f;
        const bool fresh = runs.empty() || runs.back().projection != ring.projection;
        if (fresh) runs.push_back(Run{ring.projection, {}, {}});
        Run& run = runs.back();
        for (int k = fresh ? 0 : 1; k <= pieces; ++k) {
            run.columns.push_back({seg, lo + (hi - lo) * static_cast<float>(k) / pieces});
        }
        for (int k = 0; k < pieces; ++k) run.intervals.push_back(seg);
    }
    return runs;
}

// Vertices and per-sub-mesh triangles while a mesh is being built.
struct Buffers {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<std::vector<uint32_t>> subMeshes{1};

    uint32_t Add(const Vector3& p, const Vector2& uv) {
        positions.push_back(p);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c, int subMesh) {
        if (static_cast<size_t>(subMesh) >= subMeshes.size()) subMeshes.resize(subMesh + 1);
        subMeshes[static_cast<size_t>(subMesh)].insert(
            subMeshes[static_cast<size_t>(subMesh)].end(), {a, b, c});
    }
    std::shared_ptr<Mesh> Finish(std::string name, int subMeshCount = 1) {
        subMeshes.resize(std::max(subMeshes.size(), static_cast<size_t>(subMeshCount)));
        auto mesh = std::make_shared<Mesh>(std::move(name));
        mesh->SetVertices(std::move(positions));
        mesh->SetUVs(std::move(uvs));
        mesh->SetSubMeshes(subMeshes);
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        return mesh;
    }
};

// What a quad of the shell is: the paint or the cavity under a panel or the glass.
using Classifier =
    std::function<int(int segment, float tFrom, float tTo, float zFront, float zRear)>;

// The skin picture's coordinates of a point, by projection.
class SkinMapping {
  public:
    explicit SkinMapping(const CarShape& shape)
        : front_(shape.front()),
          length_(shape.length),
          height_(CarSkins::SideHeight(shape)),
          halfSpan_(shape.width * 0.5f + shape.archFlare) {}

    Vector2 At(Projection projection, const Vector3& p) const {
        const float s = (front_ - p.z) / length_;
        switch (projection) {
            case Projection::SideLeft:
                return CarSkins::Uv(CarSkins::Region::LeftSide, s, p.y / height_);
            case Projection::SideRight:
                return CarSkins::Uv(CarSkins::Region::RightSide, s, p.y / height_);
            case Projection::Top:
            case Projection::Bottom:
                break;
        }
        return CarSkins::Uv(CarSkins::Region::Top, s, (p.x + halfSpan_) / (2.0f * halfSpan_));
    }

  private:
    float front_, length_, height_, halfSpan_;
};

// The lofted surface over the stations (z, nose first) through the columns of the runs. The
// rows run nose to tail and the columns round the ring from the left, which winds every quad
// outwards (towards the open side of a pickup's bed too).
void Loft(const CarShape& shape, const std::vector<float>& stations, const std::vector<Run>& runs,
          const Classifier& classify, Buffers& out) {
    const SkinMapping mapping(shape);
    std::vector<Section> sections;
    for (float z : stations) sections.push_back(CarShapes::SectionAt(shape, z));
    for (const Run& run : runs) {
        const uint32_t first = static_cast<uint32_t>(out.positions.size());
        const uint32_t width = static_cast<uint32_t>(run.columns.size());
        for (size_t i = 0; i < stations.size(); ++i) {
            for (const Column& column : run.columns) {
                const RingSegment& ring = kRing[column.segment];
                const Vector2 a = Control(sections[i], ring.from);
                const Vector2 b = Control(sections[i], ring.to);
                const Vector2 xy = a + (b - a) * column.t;
                const Vector3 p(xy.x, xy.y, stations[i]);
                out.Add(p, mapping.At(run.projection, p));
            }
        }
        for (uint32_t i = 0; i + 1 < stations.size(); ++i) {
            for (uint32_t j = 0; j + 1 < width; ++j) {
                const int segment = run.intervals[j];
                // The interval's place along its segment (a run's first column may belong to
                // the segment before, at its end).
                const float t0 = run.columns[j].segment == segment ? run.columns[j].t : 0.0f;
                const float t1 = run.columns[j + 1].t;
                const int subMesh =
                    classify ? classify(segment, t0, t1, stations[i], stations[i + 1]) : 0;
                const uint32_t a = first + i * width + j, b = a + 1;
                const uint32_t d = a + width, c = d + 1;
                out.Triangle(a, b, c, subMesh);
                out.Triangle(a, c, d, subMesh);
            }
        }
    }
}

// Closes the shell at one station with a fan, facing along outward (+Z at the nose).
void Cap(const CarShape& shape, float z, const Vector3& outward, int pieces, Buffers& out) {
    const SkinMapping mapping(shape);
    const Section section = CarShapes::SectionAt(shape, z);
    std::vector<Vector3> ring;
    for (const RingSegment& seg : kRing) {
        const Vector2 a = Control(section, seg.from), b = Control(section, seg.to);
        const int n = std::max(1, pieces > 0 ? seg.pieces : 1);
        for (int k = 0; k < n; ++k) {
            const Vector2 xy = a + (b - a) * (static_cast<float>(k) / n);
            ring.emplace_back(xy.x, xy.y, z);
        }
    }
    Vector3 centre(0.0f);
    for (const Vector3& p : ring) centre += p;
    centre /= static_cast<float>(ring.size());
    const uint32_t middle = out.Add(centre, mapping.At(Projection::Top, centre));
    const uint32_t first = static_cast<uint32_t>(out.positions.size());
    for (const Vector3& p : ring) out.Add(p, mapping.At(Projection::Top, p));
    const uint32_t n = static_cast<uint32_t>(ring.size());
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t b = first + k, c = first + (k + 1) % n;
        const Vector3 face = glm::cross(out.positions[b] - centre, out.positions[c] - centre);
        if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
        out.Triangle(middle, b, c, kPaint);
    }
}

// Stations every `step` metres from nose to tail, plus the given ones exactly (edges of the
// panels and glass, so that the cavity under them matches their outline).
std::vector<float> Stations(const CarShape& shape, float step, std::vector<float> exact) {
    const float front = shape.front(), rear = shape.rear();
    const int count = std::max(2, static_cast<int>(std::ceil((front - rear) / step)) + 1);
    std::vector<float> z;
    for (int i = 0; i < count; ++i) z.push_back(front - (front - rear) * i / (count - 1));
    for (float e : exact) {
        if (e >= front || e <= rear) continue;
        // An exact station takes the place of an even one that is too close to it.
        std::erase_if(
            z, [&](float v) { return std::abs(v - e) < step * 0.3f && v != front && v != rear; });
        z.push_back(e);
    }
    std::sort(z.begin(), z.end(), std::greater<>());
    z.erase(
        std::unique(z.begin(), z.end(), [](float a, float b) { return std::abs(a - b) < 1e-4f; }),
        z.end());
    return z;
}

// Stations of a panel between two z values.
std::vector<float> Span(float zFront, float zRear, float step) {
    const int count = std::max(2, static_cast<int>(std::ceil((zFront - zRear) / step)) + 1);
    std::vector<float> z;
    for (int i = 0; i < count; ++i) z.push_back(zFront - (zFront - zRear) * i / (count - 1));
    return z;
}

// The glass outline, shared by the glass meshes and the cavity under them.
struct GlassPlan {
    // Windshield and rear window: across the roof segments, z from front to rear.
    float windshieldFront, windshieldRear, rearFront, rearRear;
    float roofInset;  // share of the outer roof segments left as pillar
    // Side windows: one or two spans (front, rear) of the greenhouse band.
    std::vector<std::pair<float, float>> sides;
};

GlassPlan PlanGlass(const CarShape& s) {
    GlassPlan g;
    g.windshieldFront = s.windshieldBase - 0.04f;
    g.windshieldRear = s.roofFront + 0.03f;
    g.rearFront = s.roofRear - 0.03f;
    g.rearRear = s.rearWindowBase + 0.04f;
    g.roofInset = 0.25f;  // one piece of the four
    // The side glass starts halfway up the pillars, split by a pillar behind the doors.
    const float sideFront = (s.windshieldBase + s.roofFront) * 0.5f;
    const float sideRear = (s.rearWindowBase + s.roofRear) * 0.5f;
    const float pillar = s.doorRear;
    if (sideFront - pillar > 0.3f && pillar - sideRear > 0.3f) {
        g.sides = {{sideFront, pillar + 0.05f}, {pillar - 0.05f, sideRear}};
    } else {
        g.sides = {{sideFront, sideRear}};
    }
    return g;
}

bool Within(float zFront, float zRear, float spanFront, float spanRear) {
    const float mid = (zFront + zRear) * 0.5f;
    return mid <= spanFront && mid >= spanRear;
}

// Which quads of the body lie under a panel, the glass, the bed or the car.
Classifier BodyClassifier(const CarShape& s, const GlassPlan& glass) {
    return [&s, glass](int seg, float t0, float t1, float zFront, float zRear) {
        if (seg == kUnderside) return kCavity;
        const bool deck = seg >= kDeckFirst && seg <= kDeckLast;
        if (deck && s.bed) {
            auto inBed = [&](float z) { return z <= s.bedFront + 1e-4f && z >= s.bedRear - 1e-4f; };
            // The bed's floor, and its inner walls where one station is in it.
            if (inBed(zFront) || inBed(zRear)) return kCavity;
        }
        if (deck && Within(zFront, zRear, s.hoodFront, s.hoodRear)) return kCavity;
        if (deck && s.trunkOnTop && Within(zFront, zRear, s.trunkFront, s.trunkRear)) {
            return kCavity;
        }
        const bool door = (seg >= kLeftDoorFirst && seg <= kLeftDoorLast) ||
                          (seg >= kRightDoorFirst && seg <= kRightDoorLast);
        if (door && Within(zFront, zRear, s.doorFront, s.doorRear)) return kCavity;
        const bool roof = seg == kRoofFirst || seg == kRoofLast;
        const bool inRoofGlass = (seg == kRoofFirst && t0 >= glass.roofInset - 1e-4f) ||
                                 (seg == kRoofLast && t1 <= 1.0f - glass.roofInset + 1e-4f);
        if (roof && inRoofGlass &&
            (Within(zFront, zRear, glass.windshieldFront, glass.windshieldRear) ||
             Within(zFront, zRear, glass.rearFront, glass.rearRear))) {
            return kCavity;
        }
        if (seg == kLeftGreenhouse || seg == kRightGreenhouse) {
            for (const auto& [front, rear] : glass.sides) {
                if (Within(zFront, zRear, front, rear)) return kCavity;
            }
        }
        return kPaint;
    };
}

// Pushes every vertex out along its normal.
std::shared_ptr<Mesh> Lifted(std::shared_ptr<Mesh> mesh, float lift) {
    std::vector<Vector3>& vertices = mesh->MutableVertices();
    const std::vector<Vector3>& normals = mesh->normals();
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] += normals[i] * lift;
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> Patch(const CarShape& shape, const std::vector<float>& stations, int first,
                            int last, float lift, const char* name, float startInset = 0.0f,
                            float endInset = 0.0f) {
    Buffers buffers;
    Loft(shape, stations, MakeRuns(first, last, false, startInset, endInset), nullptr, buffers);
    return Lifted(buffers.Finish(name), lift);
}

// A panel on the tail (tailgate or hatch), mapped to the tail's colour in the skin.
std::shared_ptr<Mesh> TailPanel(const CarShape& s, bool spareWheel) {
    const EndFace tail = FaceAt(s, s.rear());
    const float bottom = tail.bottom + 0.14f;
    const float top = tail.top - 0.03f;
    const float half = tail.half * 0.55f;
    auto slab = Builders::Plane(2.0f * half, top - bottom, 6, 4);
    // The plane faces +Y; turned about X it stands up facing backwards (-Z).
    const Matrix4 stand =
        At({0.0f, (top + bottom) * 0.5f, tail.z - kPanelLift}, Turn(-90.0f, {1, 0, 0}));
    Pieces pieces;
    pieces.AddUncoloured(Builders::Merge({{slab, stand}}));
    if (spareWheel) {
        // High on the tailgate, clear of the rear bumpers.
        constexpr float kSpareRadius = 0.3f;
        pieces.Add(Builders::Wheel(kSpareRadius, 0.2f, 16), kRubber,
                   At({0.0f, top - kSpareRadius - 0.02f, tail.z - 0.14f}, Turn(90.0f, {0, 1, 0})));
    }
    auto mesh = pieces.Merge("trunk");
    // The whole panel takes the tail's colour: the top region's last column.
    const float span = s.width * 0.5f + s.archFlare;
    std::vector<Vector2> uvs;
    for (const Vector3& v : mesh->vertices()) {
        uvs.push_back(CarSkins::Uv(CarSkins::Region::Top, 1.0f, (v.x + span) / (2.0f * span)));
    }
    mesh->SetUVs(std::move(uvs));
    return mesh;
}

// A lid on the deck with the model's add-ons on it.
std::shared_ptr<Mesh> DeckLid(const CarShape& s, float zFront, float zRear, const char* name,
                              bool scoop, bool ducktail) {
    Pieces pieces;
    pieces.AddUncoloured(
        Patch(s, Span(zFront, zRear, 0.08f), kDeckFirst, kDeckLast, kPanelLift, name));
    if (scoop) {
        const float z = (zFront + zRear) * 0.5f - 0.1f;
        pieces.Add(Builders::RoundedBox({0.5f, 0.12f, 0.6f}, 0.04f, 2), kDark,
                   At({0.0f, CarShapes::LineAt(s.deck, z) + 0.05f, z}));
    }
    if (ducktail) {
        const float z = zRear + 0.06f;
        const float half = CarShapes::HalfWidthAt(s, z);
        pieces.Add(Builders::Box({half * 1.6f, 0.06f, 0.14f}), s.accent,
                   At({0.0f, CarShapes::LineAt(s.deck, z) + 0.05f, z}, Turn(-12.0f, {1, 0, 0})));
    }
    auto mesh = pieces.Merge(name);
    return mesh;
}

// The same surface with one vertex per place (the first of its copies, in their order): a
// collision hull is built from the vertices, and it need not pass over a point twice.
std::shared_ptr<Mesh> Welded(const Mesh& mesh) {
    const std::vector<Vector3>& vertices = mesh.vertices();
    std::vector<uint32_t> order(vertices.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto before = [&](uint32_t a, uint32_t b) {
        const Vector3 &p = vertices[a], &q = vertices[b];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.z != q.z) return p.z < q.z;
        return a < b;
    };
    std::sort(order.begin(), order.end(), before);
    std::vector<uint32_t> first(vertices.size());  // per vertex, the first of its copies
    for (size_t i = 0; i < order.size(); ++i) {
        const bool copy = i > 0 && vertices[order[i]] == vertices[order[i - 1]];
        first[order[i]] = copy ? first[order[i - 1]] : order[i];
    }
    std::vector<uint32_t> renumbered(vertices.size());
    std::vector<Vector3> kept;
    for (uint32_t v = 0; v < vertices.size(); ++v) {
        if (first[v] == v) {
            renumbered[v] = static_cast<uint32_t>(kept.size());
            kept.push_back(vertices[v]);
        } else {
            renumbered[v] = renumbered[first[v]];
        }
    }
    std::vector<uint32_t> triangles = mesh.triangles();
    for (uint32_t& index : triangles) index = renumbered[index];
    auto welded = std::make_shared<Mesh>(mesh.name);
    welded->SetVertices(std::move(kept));
    welded->SetTriangles(std::move(triangles));
    welded->RecalculateBounds();
    return welded;
}

std::shared_ptr<Mesh> BuildHull(const CarShape& s) {
    std::vector<float> z = {s.front(),        s.front() - 0.25f, s.frontAxleZ,     s.windshieldBase,
                            s.roofFront,      s.roofRear,        s.rearWindowBase, s.rearAxleZ,
                            s.rear() + 0.25f, s.rear()};
    std::sort(z.begin(), z.end(), std::greater<>());
    z.erase(std::unique(z.begin(), z.end()), z.end());
    Buffers buffers;
    Loft(s, z, MakeRuns(0, kLastSegment, true), nullptr, buffers);
    Cap(s, s.front(), {0, 0, 1}, 0, buffers);
    Cap(s, s.rear(), {0, 0, -1}, 0, buffers);
    return Welded(*buffers.Finish("CarHull"));
}

}  // namespace

BodyMeshes Build(const CarShape& s) {
    const GlassPlan glass = PlanGlass(s);
    std::vector<float> exact = {s.hoodFront,          s.hoodRear,       s.doorFront,
                                s.doorRear,           s.windshieldBase, s.roofFront,
                                s.roofRear,           s.rearWindowBase, glass.windshieldFront,
                                glass.windshieldRear, glass.rearFront,  glass.rearRear};
    for (const auto& [front, rear] : glass.sides) exact.insert(exact.end(), {front, rear});
    if (s.trunkOnTop) exact.insert(exact.end(), {s.trunkFront, s.trunkRear});
    if (s.bed) exact.insert(exact.end(), {s.bedFront, s.bedRear, s.bedFront + 0.03f});
    const std::vector<float> stations = Stations(s, 0.06f, exact);

    BodyMeshes meshes;
    Buffers body;
    Loft(s, stations, MakeRuns(0, kLastSegment, false), BodyClassifier(s, glass), body);
    Cap(s, s.front(), {0, 0, 1}, 1, body);
    Cap(s, s.rear(), {0, 0, -1}, 1, body);
    meshes.body = body.Finish("CarBody", 2);
    meshes.hull = BuildHull(s);

    meshes.hood = DeckLid(s, s.hoodFront, s.hoodRear, "hood", s.has(CarShapes::kHoodScoop), false);
    meshes.trunk = s.trunkOnTop ? DeckLid(s, s.trunkFront, s.trunkRear, "trunk", false,
                                          s.has(CarShapes::kDucktail))
                                : TailPanel(s, s.has(CarShapes::kSpareWheel));
    const std::vector<float> door = Span(s.doorFront, s.doorRear, 0.08f);
    meshes.leftDoor = Patch(s, door, kLeftDoorFirst, kLeftDoorLast, kPanelLift, "LDoor");
    meshes.rightDoor = Patch(s, door, kRightDoorFirst, kRightDoorLast, kPanelLift, "RDoor");

    meshes.windshield =
        Patch(s, Span(glass.windshieldFront, glass.windshieldRear, 0.08f), kRoofFirst, kRoofLast,
              kGlassLift, "Windshield", glass.roofInset, glass.roofInset);
    meshes.rearWindow =
        Patch(s, Span(glass.rearFront, glass.rearRear, 0.08f), kRoofFirst, kRoofLast, kGlassLift,
              "RearWindow", glass.roofInset, glass.roofInset);
    Pieces left, right;
    for (const auto& [front, rear] : glass.sides) {
        const std::vector<float> span = Span(front, rear, 0.08f);
        left.AddUncoloured(Patch(s, span, kLeftGreenhouse, kLeftGreenhouse, kGlassLift, "glass"));
        right.AddUncoloured(
            Patch(s, span, kRightGreenhouse, kRightGreenhouse, kGlassLift, "glass"));
    }
    meshes.leftWindow = left.Merge("LeftWindow");
    meshes.rightWindow = right.Merge("RightWindow");
    meshes.details = BuildDetails(s);
    return meshes;
}

}  // namespace CarBody

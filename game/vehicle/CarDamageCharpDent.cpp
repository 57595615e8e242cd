#include "game/vehicle/CarDamageCharpDent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

using engine::Vector3;

namespace {

// Squared lengths this short count as none: a corner's copies, or a triangle with no area.
constexpr float kNoLength = 1e-12f;

float LengthSquared(const Vector3& v) {
    return glm::dot(v, v);
}

// Four of a thing at a time, a lane each. Each lane works as the one-at-a-time code does, in the
// same order (glm's dot adds x, y then z; its cross takes the same products), so that what four
// lanes make is bit for bit what the plain loops would.
using Lanes = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;

struct Points {
    Lanes x, y, z;
};

Points Load(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    return {Lanes{a.x, b.x, c.x, d.x}, Lanes{a.y, b.y, c.y, d.y}, Lanes{a.z, b.z, c.z, d.z}};
}

Points operator-(const Points& a, const Points& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Lanes Dot(const Points& a, const Points& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Points Cross(const Points& a, const Points& b) {
    return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

Lanes Sqrt(Lanes v) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Four sets of four floats (each at least that long), turned: lane k of the result's i-th is
// the i-th float of the k-th set.
void Transpose(const float* a, const float* b, const float* c, const float* d, Lanes out[4]) {
    Lanes r[4];
    std::memcpy(&r[0], a, sizeof r[0]);
    std::memcpy(&r[1], b, sizeof r[1]);
    std::memcpy(&r[2], c, sizeof r[2]);
    std::memcpy(&r[3], d, sizeof r[3]);
    const Lanes low01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Lanes low23 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Lanes high01 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Lanes high23 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

// Four points, each read as four floats (the float after each must be there to read).
Points LoadPadded(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    Lanes out[4];
    Transpose(&a.x, &b.x, &c.x, &d.x, out);
    return {out[0], out[1], out[2]};
}

bool Any(const Mask& m) {
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}

// Items come up several times each (a triangle at each of its corners), so they are marked, one
// byte each, and gathered afterwards: marking only writes, where asking "seen it?" of each would
// wait on the answer to the last time it was seen. Writes to `list` the items marked in lo..hi
// (the marks must hold eight spare bytes after hi), lowest first, and clears their marks.
size_t TakeMarked(uint8_t* marks, size_t lo, size_t hi, uint32_t* list) {
    size_t count = 0;
    for (size_t i = lo & ~size_t{7}; i <= hi; i += 8) {
        uint64_t word;
        std::memcpy(&word, marks + i, sizeof word);
        if (word == 0) continue;
        std::memset(marks + i, 0, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            for (; word != 0; word &= word - 1) {  // a mark is 1: one bit a byte
                list[count++] = static_cast<uint32_t>(i + std::countr_zero(word) / 8);
            }
        } else {
            for (size_t k = 0; k < sizeof word; ++k) {
                if ((word >> (8 * (sizeof word - 1 - k))) & 0xFF)
                    list[count++] = static_cast<uint32_t>(i + k);
            }
        }
    }
    return count;
}

}  // namespace

float DentFalloff(float distanceShare) {
    const float s = std::clamp(distanceShare, 0.0f, 1.0f);
    const float left = 1.0f - s * s;
    return left * left;
}

DentShape::DentShape(const engine::Mesh& rest) : topology(rest) {
    const std::vector<Vector3>& vertices = rest.vertices();
    const std::vector<uint32_t>& indices = rest.triangles();
    triangles.resize(indices.size() / 3);
    for (size_t t = 0; t < triangles.size(); ++t) {
        const Vector3& a = vertices[indices[3 * t]];
        const Vector3& b = vertices[indices[3 * t + 1]];
        const Vector3& c = vertices[indices[3 * t + 2]];
        Triangle& triangle = triangles[t];
        triangle.face = glm::cross(b - a, c - a);
        triangle.facing = LengthSquared(triangle.face) > kNoLength ? 1.0f : 0.0f;
        const float edges[3] = {LengthSquared(b - a), LengthSquared(c - b), LengthSquared(a - c)};
        for (int k = 0; k < 3; ++k) {
            triangle.least[k] = kLeastStretch * kLeastStretch * edges[k] - kNoLength;
            triangle.most[k] = kMostStretch * kMostStretch * edges[k] + kNoLength;
        }
        triangle.least[3] = triangle.most[3] = 0.0f;
    }
    if (!vertices.empty()) {
        Vector3 lo = vertices[0], hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds = engine::Bounds::FromMinMax(lo, hi);
    }
    const size_t corners = topology.cornerCount();
    firstVertex.resize(corners);
    cornerRest.resize(corners);
    for (uint32_t c = 0; c < corners; ++c) {
        firstVertex[c] = topology.VerticesAt(c).front();
        cornerRest[c] = vertices[firstVertex[c]];
    }
    BuildGrid();
}

void DentShape::BuildGrid() {
    // Cells of a quarter of a dent's usual reach, no more than kMostCells along a side.
    constexpr float kCell = 0.25f;
    constexpr int kMostCells = 64;
    const Vector3 size = bounds.size();
    grid.origin = bounds.min();
    grid.cell = std::max({kCell, size.x / kMostCells, size.y / kMostCells, size.z / kMostCells});
    for (int a = 0; a < 3; ++a) {
        grid.size[a] = std::clamp(static_cast<int>(size[a] / grid.cell) + 1, 1, kMostCells);
    }
    const auto cellOf = [this](const Vector3& p) {
        size_t index = 0;
        for (int a = 3; a-- > 0;) {
            const int i = std::clamp(static_cast<int>((p[a] - grid.origin[a]) / grid.cell), 0,
                                     grid.size[a] - 1);
            index = index * static_cast<size_t>(grid.size[a]) + static_cast<size_t>(i);
        }
        return index;
    };
    const size_t cells = static_cast<size_t>(grid.size[0]) * grid.size[1] * grid.size[2];
    grid.start.assign(cells + 1, 0);
    for (const Vector3& p : cornerRest) ++grid.start[cellOf(p) + 1];
    for (size_t c = 0; c < cells; ++c) grid.start[c + 1] += grid.start[c];
    grid.corners.resize(cornerRest.size());
    std::vector<uint32_t> next(grid.start.begin(), grid.start.end() - 1);
    for (uint32_t c = 0; c < cornerRest.size(); ++c)
        grid.corners[next[cellOf(cornerRest[c])]++] = c;
}

std::shared_ptr<const DentShape> DentShape::Of(const std::shared_ptr<const engine::Mesh>& rest) {
    // Kept while the mesh lives (a model's meshes live for the run), for as long as it keeps
    // its version: a mesh changed since is another shape.
    struct Known {
        std::weak_ptr<const engine::Mesh> mesh;
        uint64_t version;
        std::shared_ptr<const DentShape> shape;
    };
    static std::vector<Known> known;
    if (!rest) return nullptr;
    for (const Known& entry : known) {
        if (entry.version == rest->version() && entry.mesh.lock() == rest) return entry.shape;
    }
    std::erase_if(known, [](const Known& entry) { return entry.mesh.expired(); });
    auto shape = std::make_shared<const DentShape>(*rest);
    known.push_back({rest, rest->version(), shape});
    return shape;
}

void DentableMesh::Prepare(std::shared_ptr<const DentShape> shape, bool drawn) {
    shape_ = std::move(shape);
    drawn_ = drawn;
    reach_ = shape_ ? shape_->bounds : engine::Bounds{};
    working_.clear();  // made at the first dent
    moved_.clear();
    aroundCount_ = 0;
    listed_ = false;
    workingId_ = workingVersion_ = normalsOf_ = 0;
}

bool DentableMesh::Fits(const engine::Mesh& mesh) const {
    return shape_ && mesh.vertexCount() == shape_->topology.vertexCount() &&
           mesh.triangleCount() == shape_->topology.triangleCount();
}

bool DentableMesh::InReach(const Dent& dent) const {
    const Vector3 outside =
        glm::max(glm::abs(dent.point - reach_.center) - reach_.extents, Vector3(0.0f));
    return LengthSquared(outside) < dent.radius * dent.radius;
}

void DentableMesh::Resync(const engine::Mesh& mesh) {
    const engine::MeshTopology& topology = shape_->topology;
    const std::vector<Vector3>& now = mesh.vertices();
    const std::vector<uint32_t>& triangles = mesh.triangles();
    const auto faceOf = [&](size_t t) {
        const uint32_t* corner = &triangles[3 * t];
        return glm::vec4(
            glm::cross(now[corner[1]] - now[corner[0]], now[corner[2]] - now[corner[0]]), 0.0f);
    };
    if (working_.size() != now.size() + 1 || mesh.id() != workingId_ ||
        mesh.version() != workingVersion_) {
        // The first dent, or the mesh changed behind our back: start from what it is.
        working_.resize(now.size() + 1);
        std::copy(now.begin(), now.end(), working_.begin());
        working_.back() = Vector3(0.0f);
        if (!now.empty()) {
            Vector3 lo = now[0], hi = now[0];
            for (const Vector3& v : now) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            reach_ = engine::Bounds::FromMinMax(lo, hi);
        }
        cornerNow_.resize(shape_->firstVertex.size());
        farthestSquared_ = 0.0f;
        for (size_t c = 0; c < cornerNow_.size(); ++c) {
            cornerNow_[c] = now[shape_->firstVertex[c]];
            farthestSquared_ =
                std::max(farthestSquared_, LengthSquared(cornerNow_[c] - shape_->cornerRest[c]));
        }
        const size_t faceCount = triangles.size() / 3;
        faces_.assign(faceCount, glm::vec4(0.0f));
        for (size_t t = 0; drawn_ && t < faceCount; ++t) faces_[t] = faceOf(t);
        triangleMarks_.assign(faceCount + 8, 0);
        vertexMarks_.assign(now.size() + 8, 0);
        moved_.reserve(cornerNow_.size());
        inReach_.resize(cornerNow_.size() + 1);
        triangles_.resize(faceCount + 1);
        vertices_.resize(now.size() + 1);
        workingId_ = mesh.id();
        workingVersion_ = mesh.version();
    } else {
        for (uint32_t corner : moved_) {
            for (uint32_t v : topology.VerticesAt(corner)) working_[v] = now[v];
            cornerNow_[corner] = now[shape_->firstVertex[corner]];
        }
        for (size_t i = 0; drawn_ && i < aroundCount_; ++i)
            faces_[triangles_[i]] = faceOf(triangles_[i]);
    }
    moved_.clear();
    aroundCount_ = 0;
    listed_ = false;
    facesPlanned_ = false;
}

bool DentableMesh::Plan(const engine::Mesh& mesh, const std::vector<Vector3>& rest,
                        const Dent& dent) {
    if (!Fits(mesh) || rest.size() != mesh.vertexCount()) return false;
    Resync(mesh);
    if (!(dent.radius > 0.0f) || !InReach(dent)) return false;
    // Each corner in reach: the push by the falloff, no farther from rest than the larger of
    // where it is and the bowl maxDeform × falloff, and never below the floor.
    const float radiusSquared = dent.radius * dent.radius;
    const std::vector<Vector3>& cornerRest = shape_->cornerRest;
    // A corner in reach now rests no farther than the farthest beyond the radius (and a little
    // more for rounding). Squares are kept: the root of the largest is the largest root.
    const float lookFor = (dent.radius + std::sqrt(farthestSquared_)) * 1.001f + 1e-4f;
    size_t inReach = 0;
    shape_->grid.ForEachNear(dent.point, lookFor, [&](uint32_t corner) {
        inReach_[inReach] = corner;
        inReach += LengthSquared(cornerNow_[corner] - dent.point) < radiusSquared;
    });
    float farthestSquared = farthestSquared_;
    const Points point{Lanes{} + dent.point.x, Lanes{} + dent.point.y, Lanes{} + dent.point.z};
    for (size_t first = 0; first < inReach; first += kLanes) {
        uint32_t c[kLanes];
        for (size_t k = 0; k < kLanes; ++k) c[k] = inReach_[std::min(first + k, inReach - 1)];
        const Points now =
            Load(cornerNow_[c[0]], cornerNow_[c[1]], cornerNow_[c[2]], cornerNow_[c[3]]);
        const Points restAt =
            Load(cornerRest[c[0]], cornerRest[c[1]], cornerRest[c[2]], cornerRest[c[3]]);
        const Points off = now - point;
        const Lanes left = 1.0f - Dot(off, off) / radiusSquared;
        const Lanes weight = left * left;
        const Points was = now - restAt;
        const Lanes wasLength = Sqrt(Dot(was, was)), bowl = dent.maxDeform * weight;
        const Lanes reach = wasLength < bowl ? bowl : wasLength;
        Points next{was.x + dent.push.x * weight, was.y + dent.push.y * weight,
                    was.z + dent.push.z * weight};
        const Lanes length = Sqrt(Dot(next, next));
        const Mask over = length > reach;
        const Lanes scale = reach / length;
        next = {over ? next.x * scale : next.x, over ? next.y * scale : next.y,
                over ? next.z * scale : next.z};
        next.y = restAt.y + next.y < dent.floor ? dent.floor - restAt.y : next.y;
        const Mask same = (next.x == was.x) & (next.y == was.y) & (next.z == was.z);
        const Lanes nextSquared = Dot(next, next);
        for (size_t k = 0; k < kLanes && first + k < inReach; ++k) {
            if (same[k]) continue;
            const uint32_t corner = c[k];
            const Vector3 moved(next.x[k], next.y[k], next.z[k]);
            farthestSquared = std::max(farthestSquared, nextSquared[k]);
            moved_.push_back(corner);
            cornerNow_[corner] = cornerRest[corner] + moved;
            for (uint32_t v : shape_->topology.VerticesAt(corner)) working_[v] = rest[v] + moved;
        }
    }
    farthestSquared_ = farthestSquared;
    return !moved_.empty();
}

void DentableMesh::ListAround() {
    if (listed_) return;
    // A corner's triangles are listed in triangle order: its first and last bound them.
    uint8_t* const marks = triangleMarks_.data();
    const engine::MeshTopology& topology = shape_->topology;
    uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
    for (const uint32_t *corner = moved_.data(), *end = corner + moved_.size(); corner != end;
         ++corner) {
        const std::span<const uint32_t> around = topology.TrianglesAt(*corner);
        if (around.empty()) continue;
        lo = std::min(lo, around.front());
        hi = std::max(hi, around.back());
        for (const uint32_t t : around) marks[t] = 1;
    }
    aroundCount_ = lo <= hi ? TakeMarked(marks, lo, hi, triangles_.data()) : 0;
    listed_ = true;
}

bool DentableMesh::PlanFaces(const std::vector<uint32_t>& triangles, bool check) {
    const size_t count = aroundCount_;
    const std::vector<DentShape::Triangle>& restOf = shape_->triangles;
    const Vector3* at = working_.data();
    for (size_t first = 0; first < count; first += kLanes) {
        // A last group short of four takes its last triangle again.
        uint32_t t[kLanes];
        for (size_t k = 0; k < kLanes; ++k) t[k] = triangles_[std::min(first + k, count - 1)];
        const uint32_t* v[kLanes] = {&triangles[3 * t[0]], &triangles[3 * t[1]],
                                     &triangles[3 * t[2]], &triangles[3 * t[3]]};
        const Points a = LoadPadded(at[v[0][0]], at[v[1][0]], at[v[2][0]], at[v[3][0]]);
        const Points b = LoadPadded(at[v[0][1]], at[v[1][1]], at[v[2][1]], at[v[3][1]]);
        const Points c = LoadPadded(at[v[0][2]], at[v[1][2]], at[v[2][2]], at[v[3][2]]);
        const Points ab = b - a, ac = c - a;
        const Points face = Cross(ab, ac);
        Lanes rows[4];
        const float* lanes[4] = {reinterpret_cast<const float*>(&face.x),
                                 reinterpret_cast<const float*>(&face.y),
                                 reinterpret_cast<const float*>(&face.z), nullptr};
        const Lanes zero{};
        lanes[3] = reinterpret_cast<const float*>(&zero);
        Transpose(lanes[0], lanes[1], lanes[2], lanes[3], rows);
        for (size_t k = 0; k < kLanes; ++k) std::memcpy(&faces_[t[k]], &rows[k], sizeof rows[k]);
        if (!check) continue;
        const DentShape::Triangle* r[kLanes] = {&restOf[t[0]], &restOf[t[1]], &restOf[t[2]],
                                                &restOf[t[3]]};
        Lanes rest[4], least[4], most[4];
        Transpose(&r[0]->face.x, &r[1]->face.x, &r[2]->face.x, &r[3]->face.x, rest);
        Transpose(r[0]->least, r[1]->least, r[2]->least, r[3]->least, least);
        Transpose(r[0]->most, r[1]->most, r[2]->most, r[3]->most, most);
        const Points restFace{rest[0], rest[1], rest[2]};
        const Mask folded = (rest[3] > 0.0f) & ~(Dot(face, restFace) > 0.0f);
        const Points cb = c - b;
        const Lanes edges[3] = {Dot(ab, ab), Dot(cb, cb), Dot(ac, ac)};
        Mask torn = folded;
        for (int e = 0; e < 3; ++e) torn |= (edges[e] > most[e]) | (edges[e] < least[e]);
        if (Any(torn)) return false;
    }
    facesPlanned_ = true;
    return true;
}

bool DentableMesh::PlanHolds(const engine::Mesh& mesh) {
    ListAround();
    return PlanFaces(mesh.triangles(), true);
}

void DentableMesh::RemakeNormals(const std::vector<uint32_t>& triangles,
                                 std::vector<Vector3>& normals) {
    // Indices read before any mark is written: a byte written may be any byte, as far as the
    // compiler knows, and would have it read them again.
    uint8_t* const marks = vertexMarks_.data();
    const uint32_t* const listed = triangles_.data();
    const uint32_t* const indices = triangles.data();
    const size_t around = aroundCount_;
    uint32_t lo = std::numeric_limits<uint32_t>::max(), hi = 0;
    for (size_t i = 0; i < around; ++i) {
        const uint32_t* corner = indices + 3 * listed[i];
        const uint32_t a = corner[0], b = corner[1], c = corner[2];
        marks[a] = 1;
        marks[b] = 1;
        marks[c] = 1;
        lo = std::min({lo, a, b, c});
        hi = std::max({hi, a, b, c});
    }
    uint32_t* const list = vertices_.data();
    const size_t count = lo <= hi ? TakeMarked(marks, lo, hi, list) : 0;
    // As MeshTopology::NormalOf makes them, the three sums side by side.
    const engine::MeshTopology& topology = shape_->topology;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = list[i];
        Lanes sum{};
        for (uint32_t t : topology.TrianglesOfVertex(v)) {
            Lanes face;
            std::memcpy(&face, &faces_[t], sizeof face);
            sum += face;
        }
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (length > 1e-12f) {
            const Lanes normal = sum / length;
            normals[v] = Vector3(normal[0], normal[1], normal[2]);
        } else {
            normals[v] = Vector3(0.0f, 1.0f, 0.0f);
        }
    }
}

void DentableMesh::Commit(engine::Mesh& mesh) {
    if (moved_.empty() || !Fits(mesh)) return;
    const std::vector<uint32_t>& triangles = mesh.triangles();
    if (drawn_ && !facesPlanned_) {
        ListAround();
        PlanFaces(triangles, false);
    }
    std::vector<Vector3>& vertices = mesh.MutableVertices();
    for (uint32_t corner : moved_) {
        for (uint32_t v : shape_->topology.VerticesAt(corner)) vertices[v] = working_[v];
    }
    // Normals: all of them the first time (a mesh may come with normals of its own making),
    // then only those of the vertices around the dent.
    if (!drawn_) {
        // Nothing draws it, so nothing reads its normals.
    } else if (!mesh.hasNormals() || mesh.id() != normalsOf_) {
        mesh.RecalculateNormals();
        normalsOf_ = mesh.id();
    } else {
        RemakeNormals(triangles, mesh.MutableNormals());
    }
    mesh.RecalculateBounds();
    reach_ = mesh.bounds();
    moved_.clear();
    aroundCount_ = 0;
    listed_ = false;
    workingId_ = mesh.id();
    workingVersion_ = mesh.version();
}

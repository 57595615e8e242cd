/*
 * Implements the box arithmetic of Bounds and the checked storage of Mesh. A setter compares its
 * input with the arrays already held; if it does not fit, the setter logs, returns false and
 * changes nothing, otherwise it takes the data and raises the version. Since the checks use the
 * current vertex count, vertices go in first, then attributes and triangles. The setters leave the
 * bounds as they were, so RecalculateBounds has to follow a change of vertices.
 */
#include "engine/core/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine {

namespace {

// Relaxed order is enough: only the uniqueness of each number matters, not its order against other
// memory.
uint64_t NextMeshId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Widens the given corners, so lo and hi must already hold a real point or an earlier result.
void GrowInOrder(const Vector3* points, size_t count, Vector3& lo, Vector3& hi) {
    for (size_t i = 0; i < count; ++i) {
        lo = glm::min(lo, points[i]);
        hi = glm::max(hi, points[i]);
    }
}

// The corners of the box around the points (at least one), the same as one point at a time but
// several times quicker: four points at a time as three runs of four floats, each float of the
// run with its own lowest and highest (minps and maxps choose as glm::min and glm::max do). The
// lanes are joined in the points' order, so a NaN is passed over as one point at a time does;
// only the sign of a zero bound (-0 equals +0) could depend on the order, so a zero bound is
// worked out again one point at a time.
void BoxOf(const std::vector<Vector3>& points, Vector3& lo, Vector3& hi) {
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    size_t done = 0;
#if defined(__SSE__)
    const size_t blocks = points.size() / 4;
    // The first block seeds the lanes and the loop starts at the second, so fewer than eight
    // points are left to the scalar path.
    if (blocks >= 2) {
        const float* f = &points[0].x;
        // Four points fill the three runs as x0 y0 z0 x1, y1 z1 x2 y2 and z2 x3 y3 z3. The pattern
        // repeats every twelve floats, so a lane always meets the same axis.
        __m128 lo0 = _mm_loadu_ps(f), lo1 = _mm_loadu_ps(f + 4), lo2 = _mm_loadu_ps(f + 8);
        __m128 hi0 = lo0, hi1 = lo1, hi2 = lo2;
        for (size_t b = 1; b < blocks; ++b) {
            const float* at = f + 12 * b;
            const __m128 a = _mm_loadu_ps(at), c = _mm_loadu_ps(at + 4), d = _mm_loadu_ps(at + 8);
            // _mm_min_ps(x, acc) is x < acc ? x : acc, as glm::min(acc, x).
            lo0 = _mm_min_ps(a, lo0);
            lo1 = _mm_min_ps(c, lo1);
            lo2 = _mm_min_ps(d, lo2);
            hi0 = _mm_max_ps(a, hi0);
            hi1 = _mm_max_ps(c, hi1);
            hi2 = _mm_max_ps(d, hi2);
        }
        // Float 3k + axis of the twelve is that axis of the block's point k.
        float low[12], high[12];
        _mm_storeu_ps(low, lo0);
        _mm_storeu_ps(low + 4, lo1);
        _mm_storeu_ps(low + 8, lo2);
        _mm_storeu_ps(high, hi0);
        _mm_storeu_ps(high + 4, hi1);
        _mm_storeu_ps(high + 8, hi2);
        for (int axis = 0; axis < 3; ++axis) {
            float l = low[axis], h = high[axis];
            for (int k = 1; k < 4; ++k) {
                // For y (axis 1) this joins entries 1, 4, 7 and 10.
                l = std::min(l, low[3 * k + axis]);
                h = std::max(h, high[3 * k + axis]);
            }
            lo[axis] = l;
            hi[axis] = h;
        }
        done = 4 * blocks;
    }
#endif
    // Ten points make two blocks, so done is 8 and GrowInOrder adds the last two. Without a block
    // pass, the first point seeds both corners.
    if (done == 0) lo = hi = points[0];
    GrowInOrder(points.data() + done, points.size() - done, lo, hi);
    for (int axis = 0; done > 0 && axis < 3; ++axis) {
        if (lo[axis] == 0.0f || hi[axis] == 0.0f) {
            lo = hi = points[0];
            GrowInOrder(points.data(), points.size(), lo, hi);
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bounds

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) {
    // A minimum of 2 and a maximum of 6 give centre 4 and half size 2.
    return {(min + max) * 0.5f, (max - min) * 0.5f};
}

bool Bounds::Contains(const Vector3& point) const {
    const Vector3 lo = min(), hi = max();
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
           point.z >= lo.z && point.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
    // On each axis this is the distance between centres less both half sizes. Centres 5 apart with
    // half sizes 2 and 3 leave a gap of 0, so boxes that just touch count as intersecting.
    const Vector3 gap = glm::abs(center - other.center) - (extents + other.extents);
    return gap.x <= 0.0f && gap.y <= 0.0f && gap.z <= 0.0f;
}

// A default Bounds is a point at the origin, not an empty box, so growing one from there keeps the
// origin inside. Start from a real point instead.
void Bounds::Encapsulate(const Vector3& point) {
    *this = FromMinMax(glm::min(min(), point), glm::max(max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

Bounds Bounds::Transformed(const Matrix4& matrix) const {
    // The extents of the new box are the absolute projections of the old axes.
    const Vector3 newCenter = Vector3(matrix * glm::vec4(center, 1.0f));
    Vector3 newExtents(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        // Column axis of the matrix is where that old axis ends up; the translation in the fourth
        // column plays no part in the size. A quarter turn about Y makes extents (1, 2, 3) into
        // (3, 2, 1).
        newExtents += glm::abs(Vector3(matrix[axis])) * extents[axis];
    }
    return {newCenter, newExtents};
}

// ---------------------------------------------------------------------------------------------
// Mesh

Mesh::Mesh() : id_(NextMeshId()) {}

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(NextMeshId()) {}

std::vector<uint32_t> Mesh::SubMeshTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    const SubMesh& range = subMeshes_[static_cast<size_t>(subMesh)];
    const auto first = triangles_.begin() + range.indexStart;
    return std::vector<uint32_t>(first, first + range.indexCount);
}

bool Mesh::TrianglesFit(const std::vector<uint32_t>& triangles, size_t vertexCount) const {
    if (triangles.size() % 3 != 0) {
        Log::Error("Mesh '" + name + "': " + std::to_string(triangles.size()) +
                   " triangle indices are not a multiple of 3");
        return false;
    }
    // Stops at the first bad index, so one call logs one line. With 4 vertices the valid indices
    // are 0 to 3.
    for (uint32_t index : triangles) {
        if (index >= vertexCount) {
            Log::Error("Mesh '" + name + "': triangle index " + std::to_string(index) +
                       " is past its " + std::to_string(vertexCount) + " vertices");
            return false;
        }
    }
    return true;
}

bool Mesh::SetVertices(std::vector<Vector3> vertices) {
    if (!triangles_.empty()) {
        // If the highest index fits, so do all the others. The emptiness test above is needed
        // because max_element of an empty range has nothing to point at.
        const uint32_t highest = *std::max_element(triangles_.begin(), triangles_.end());
        if (highest >= vertices.size()) {
            Log::Error("Mesh '" + name + "': " + std::to_string(vertices.size()) +
                       " vertices are fewer than its triangles use; Clear() first");
            return false;
        }
    }
    // Attributes are not resized here. If the count changes, normals of the old length stay stored
    // and hasNormals() is false until they are set again.
    vertices_ = std::move(vertices);
    Touch();
    return true;
}

namespace {

template <class T>
bool AttributeFits(const std::string& meshName, const char* what, const std::vector<T>& values,
                   size_t vertexCount) {
    // An empty array is accepted too, which is how an attribute is removed.
    if (values.empty() || values.size() == vertexCount) return true;
    Log::Error("Mesh '" + meshName + "': " + std::to_string(values.size()) + " " + what + " for " +
               std::to_string(vertexCount) + " vertices");
    return false;
}

}  // namespace

bool Mesh::SetNormals(std::vector<Vector3> normals) {
    if (!AttributeFits(name, "normals", normals, vertices_.size())) return false;
    normals_ = std::move(normals);
    Touch();
    return true;
}

bool Mesh::SetUVs(std::vector<Vector2> uvs) {
    if (!AttributeFits(name, "uvs", uvs, vertices_.size())) return false;
    uvs_ = std::move(uvs);
    Touch();
    return true;
}

bool Mesh::SetColors(std::vector<Color> colors) {
    if (!AttributeFits(name, "colors", colors, vertices_.size())) return false;
    colors_ = std::move(colors);
    Touch();
    return true;
}

bool Mesh::SetTriangles(std::vector<uint32_t> triangles) {
    if (!TrianglesFit(triangles, vertices_.size())) return false;
    // The size has to be read before the next line moves the list away.
    subMeshes_ = {SubMesh{0, static_cast<uint32_t>(triangles.size())}};
    triangles_ = std::move(triangles);
    Touch();
    return true;
}

bool Mesh::SetSubMeshes(const std::vector<std::vector<uint32_t>>& subMeshTriangles) {
    // All lists are checked before anything is cleared, so one bad list leaves the old triangles
    // in place.
    for (const auto& list : subMeshTriangles) {
        if (!TrianglesFit(list, vertices_.size())) return false;
    }
    triangles_.clear();
    subMeshes_.clear();
    for (const auto& list : subMeshTriangles) {
        // The start is the number of indices stored so far: lists of 6 and 3 give the ranges {0,
        // 6} and {6, 3}.
        subMeshes_.push_back(
            SubMesh{static_cast<uint32_t>(triangles_.size()), static_cast<uint32_t>(list.size())});
        triangles_.insert(triangles_.end(), list.begin(), list.end());
    }
    Touch();
    return true;
}

// The name and id stay, and the version keeps rising, so the emptied mesh still counts as a change
// to the same mesh.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uvs_.clear();
    colors_.clear();
    triangles_.clear();
    subMeshes_.clear();
    bounds_ = Bounds{};
    Touch();
}

// The version rises at the call, before the caller writes. Writing later through a kept reference
// does not raise it again.
std::vector<Vector3>& Mesh::MutableVertices() {
    Touch();
    return vertices_;
}

std::vector<Color>& Mesh::MutableColors() {
    Touch();
    return colors_;
}

std::vector<Vector3>& Mesh::MutableNormals() {
    Touch();
    return normals_;
}

void Mesh::RecalculateNormals() {
    // Summed in place: a mesh dented again and again keeps its normals' storage.
    std::vector<Vector3>& sums = normals_;
    sums.assign(vertices_.size(), Vector3(0.0f));
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // The cross product's length is twice the area: larger faces weigh more.
        const Vector3 faceNormal =
            glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        sums[a] += faceNormal;
        sums[b] += faceNormal;
        sums[c] += faceNormal;
    }
    for (Vector3& n : sums) {
        const float length = glm::length(n);
        // A vertex that no triangle uses, or only triangles without area, has no direction; it
        // gets straight up instead of a division by zero.
        n = length > 1e-12f ? n / length : Vector3(0.0f, 1.0f, 0.0f);
    }
    Touch();
}

void Mesh::RecalculateBounds() {
    // BoxOf reads the first point, so an empty mesh must be handled before it.
    if (vertices_.empty()) {
        bounds_ = Bounds{};
    } else {
        Vector3 lo, hi;
        BoxOf(vertices_, lo, hi);
        bounds_ = Bounds::FromMinMax(lo, hi);
    }
    Touch();
}

std::shared_ptr<Mesh> Mesh::Clone() const {
    auto copy = std::make_shared<Mesh>(name);
    copy->vertices_ = vertices_;
    copy->normals_ = normals_;
    copy->uvs_ = uvs_;
    copy->colors_ = colors_;
    copy->triangles_ = triangles_;
    copy->subMeshes_ = subMeshes_;
    copy->bounds_ = bounds_;
    // The arrays were written without Touch, so the version is set by hand; the new id already
    // keeps the copy apart from its source.
    copy->version_ = 1;
    return copy;
}

}  // namespace engine

#include "engine/core/MeshTopology.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/core/Mesh.h"

namespace engine {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

uint32_t Root(std::vector<uint32_t>& parent, uint32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Lists per key, counted first and filled second: `each(visit)` calls visit(key, item) for
// every entry, in item order, the same way both times.
template <class Each>
void Group(size_t keyCount, const Each& each, std::vector<uint32_t>& starts,
           std::vector<uint32_t>& items) {
    starts.assign(keyCount + 1, 0);
    each([&](uint32_t key, uint32_t) { ++starts[key + 1]; });
    for (size_t k = 0; k < keyCount; ++k) starts[k + 1] += starts[k];
    items.resize(starts[keyCount]);
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    each([&](uint32_t key, uint32_t item) { items[next[key]++] = item; });
}

}  // namespace

MeshTopology::MeshTopology(const Mesh& mesh, float tolerance) {
    const std::vector<Vector3>& vertices = mesh.vertices();
    const std::vector<uint32_t>& triangles = mesh.triangles();
    const auto count = static_cast<uint32_t>(vertices.size());
    triangleCount_ = triangles.size() / 3;

    // Corners: vertices close on every axis, found along the vertices sorted by x.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return vertices[a].x < vertices[b].x || (vertices[a].x == vertices[b].x && a < b);
    });
    std::vector<uint32_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0u);
    for (size_t i = 0; i < order.size(); ++i) {
        const Vector3& p = vertices[order[i]];
        for (size_t j = i; j-- > 0;) {
            const Vector3& q = vertices[order[j]];
            if (p.x - q.x > tolerance) break;
            if (std::abs(p.y - q.y) > tolerance || std::abs(p.z - q.z) > tolerance) continue;
            const uint32_t a = Root(parent, order[i]), b = Root(parent, order[j]);
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // Numbered by their lowest vertex, which is the root of its set (joined sets keep the lower
    // root), so numbered before the others.
    cornerOf_.assign(count, kNone);
    uint32_t corners = 0;
    for (uint32_t v = 0; v < count; ++v) {
        const uint32_t root = Root(parent, v);
        if (root == v) {
            cornerOf_[v] = corners++;
        } else {
            cornerOf_[v] = cornerOf_[root];
        }
    }
    Group(
        corners,
        [&](const auto& visit) {
            for (uint32_t v = 0; v < count; ++v) visit(cornerOf_[v], v);
        },
        cornerStart_, cornerVertices_);

    // Triangles at each vertex, in triangle order (as RecalculateNormals adds them up), and at
    // each corner, every triangle once.
    const auto triangleCount = static_cast<uint32_t>(triangleCount_);
    Group(
        count,
        [&](const auto& visit) {
            for (uint32_t t = 0; t < triangleCount; ++t) {
                const uint32_t* v = &triangles[3 * t];
                visit(v[0], t);
                if (v[1] != v[0]) visit(v[1], t);
                if (v[2] != v[0] && v[2] != v[1]) visit(v[2], t);
            }
        },
        vertexTriangleStart_, vertexTriangles_);
    Group(
        corners,
        [&](const auto& visit) {
            for (uint32_t t = 0; t < triangleCount; ++t) {
                const uint32_t* v = &triangles[3 * t];
                const uint32_t a = cornerOf_[v[0]], b = cornerOf_[v[1]], c = cornerOf_[v[2]];
                visit(a, t);
                if (b != a) visit(b, t);
                if (c != a && c != b) visit(c, t);
            }
        },
        cornerTriangleStart_, cornerTriangles_);
}

Vector3 MeshTopology::NormalOf(uint32_t vertex, const std::vector<Vector3>& faceNormals) const {
    Vector3 sum(0.0f);
    for (uint32_t t : TrianglesOfVertex(vertex)) sum += faceNormals[t];
    const float length = glm::length(sum);
    return length > 1e-12f ? sum / length : Vector3(0.0f, 1.0f, 0.0f);
}

}  // namespace engine

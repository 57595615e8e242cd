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

// Lists per key from (key, item) pairs given in item order: starts[key]..starts[key + 1].
void Group(size_t keyCount, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
           std::vector<uint32_t>& starts, std::vector<uint32_t>& items) {
    starts.assign(keyCount + 1, 0);
    for (const auto& [key, item] : pairs) ++starts[key + 1];
    for (size_t k = 0; k < keyCount; ++k) starts[k + 1] += starts[k];
    items.resize(pairs.size());
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const auto& [key, item] : pairs) items[next[key]++] = item;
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
    // Numbered by their lowest vertex.
    cornerOf_.assign(count, kNone);
    std::vector<uint32_t> cornerOfRoot(count, kNone);
    uint32_t corners = 0;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    pairs.reserve(count);
    for (uint32_t v = 0; v < count; ++v) {
        uint32_t& corner = cornerOfRoot[Root(parent, v)];
        if (corner == kNone) corner = corners++;
        cornerOf_[v] = corner;
        pairs.emplace_back(corner, v);
    }
    Group(corners, pairs, cornerStart_, cornerVertices_);

    // Triangles at each vertex, in triangle order (as RecalculateNormals adds them up).
    pairs.clear();
    for (uint32_t t = 0; t < triangleCount_; ++t) {
        const uint32_t* corner = &triangles[3 * t];
        for (int k = 0; k < 3; ++k) {
            if ((k > 0 && corner[k] == corner[0]) || (k > 1 && corner[k] == corner[1])) continue;
            pairs.emplace_back(corner[k], t);
        }
    }
    Group(count, pairs, vertexTriangleStart_, vertexTriangles_);

    // And at each corner, every triangle once.
    pairs.clear();
    std::vector<uint32_t> atCorner;
    for (uint32_t c = 0; c < corners; ++c) {
        atCorner.clear();
        for (uint32_t v : VerticesAt(c)) {
            const auto list = TrianglesOfVertex(v);
            atCorner.insert(atCorner.end(), list.begin(), list.end());
        }
        std::sort(atCorner.begin(), atCorner.end());
        atCorner.erase(std::unique(atCorner.begin(), atCorner.end()), atCorner.end());
        for (uint32_t t : atCorner) pairs.emplace_back(c, t);
    }
    Group(corners, pairs, cornerTriangleStart_, cornerTriangles_);
}

Vector3 MeshTopology::NormalOf(uint32_t vertex, const std::vector<Vector3>& faceNormals) const {
    Vector3 sum(0.0f);
    for (uint32_t t : TrianglesOfVertex(vertex)) sum += faceNormals[t];
    const float length = glm::length(sum);
    return length > 1e-12f ? sum / length : Vector3(0.0f, 1.0f, 0.0f);
}

}  // namespace engine

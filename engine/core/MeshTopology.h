#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Mesh;

// Which vertices of a mesh stand on the same spot (a corner) and which triangles meet there,
// worked out once for a mesh whose triangles stay as they are. Meshes double their vertices
// where the shading or the texture mapping changes; whatever reshapes such a mesh must move
// every copy of a corner alike, or the surface opens along the seam.
class MeshTopology {
  public:
    MeshTopology() = default;
    // Vertices within `tolerance` of each other on every axis share a corner.
    explicit MeshTopology(const Mesh& mesh, float tolerance = 1e-5f);

    size_t vertexCount() const { return cornerOf_.size(); }
    size_t cornerCount() const { return cornerStart_.empty() ? 0 : cornerStart_.size() - 1; }
    size_t triangleCount() const { return triangleCount_; }

    uint32_t CornerOf(uint32_t vertex) const { return cornerOf_[vertex]; }
    // The vertices at a corner, lowest index first.
    std::span<const uint32_t> VerticesAt(uint32_t corner) const {
        return Slice(cornerVertices_, cornerStart_, corner);
    }
    // The triangles (index t: Mesh::triangles()[3t..3t+2]) using any vertex of a corner.
    std::span<const uint32_t> TrianglesAt(uint32_t corner) const {
        return Slice(cornerTriangles_, cornerTriangleStart_, corner);
    }
    // The triangles using this very vertex (what its normal is made of).
    std::span<const uint32_t> TrianglesOfVertex(uint32_t vertex) const {
        return Slice(vertexTriangles_, vertexTriangleStart_, vertex);
    }
    // The normal Mesh::RecalculateNormals gives a vertex, from the triangles' area-weighted
    // face normals (cross(b - a, c - a), one per triangle): after a change in a few places only
    // the normals there need making again.
    Vector3 NormalOf(uint32_t vertex, const std::vector<Vector3>& faceNormals) const;

  private:
    static std::span<const uint32_t> Slice(const std::vector<uint32_t>& items,
                                           const std::vector<uint32_t>& starts, uint32_t i) {
        return {items.data() + starts[i], starts[i + 1] - starts[i]};
    }

    size_t triangleCount_ = 0;
    std::vector<uint32_t> cornerOf_;
    std::vector<uint32_t> cornerStart_, cornerVertices_;
    std::vector<uint32_t> cornerTriangleStart_, cornerTriangles_;
    std::vector<uint32_t> vertexTriangleStart_, vertexTriangles_;
};

}  // namespace engine

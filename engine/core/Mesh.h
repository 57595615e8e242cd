#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box: centre and half size.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};

    static Bounds FromMinMax(const Vector3& min, const Vector3& max);
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    // Inclusive of the faces, so a flat box still contains its own points.
    bool Contains(const Vector3& point) const;
    bool Intersects(const Bounds& other) const;
    // Grows the box to include the point or the other box.
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    // The box around this box's eight corners after the transform (world bounds for culling).
    Bounds Transformed(const Matrix4& matrix) const;
};

// Index ranges into Mesh::triangles(); sub-mesh i is drawn with the renderer's material i.
struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
    bool operator==(const SubMesh&) const = default;
};

// Triangle geometry, shared between objects through std::shared_ptr<Mesh>. Every change bumps
// version(), so the renderer re-uploads a mesh only when it changed; id() tells meshes apart
// even when one is freed and another takes its address.
//
// Attributes (normals, uvs, colors) are either empty or hold one value per vertex; has*()
// says whether one is usable. Triangles are three indices each, wound counter-clockwise about
// their outward normal by the right-hand rule: cross(b - a, c - a) points out of the front
// face (as RecalculateNormals assumes). Through the engine's left-handed Camera (x right, y up,
// looking down +Z) a front face runs clockwise on screen, so the renderer culls with
// glFrontFace(GL_CW).
class Mesh {
  public:
    Mesh();
    explicit Mesh(std::string meshName);
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uvs() const { return uvs_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    // The indices of one sub-mesh (a copy).
    std::vector<uint32_t> SubMeshTriangles(int subMesh) const;
    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return triangles_.size() / 3; }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    bool hasNormals() const { return !normals_.empty() && normals_.size() == vertices_.size(); }
    bool hasUVs() const { return !uvs_.empty() && uvs_.size() == vertices_.size(); }
    bool hasColors() const { return !colors_.empty() && colors_.size() == vertices_.size(); }

    // Refused (logged, mesh unchanged, false) when fewer vertices than the triangles use.
    bool SetVertices(std::vector<Vector3> vertices);
    // Refused when the count is neither 0 nor vertexCount().
    bool SetNormals(std::vector<Vector3> normals);
    bool SetUVs(std::vector<Vector2> uvs);
    bool SetColors(std::vector<Color> colors);
    // One sub-mesh. Refused when the count is not a multiple of 3 or an index is out of range.
    bool SetTriangles(std::vector<uint32_t> triangles);
    // Several sub-meshes, concatenated in order; the same checks per list.
    bool SetSubMeshes(const std::vector<std::vector<uint32_t>>& subMeshTriangles);
    // Empties every array (so a mesh can be rebuilt with fewer vertices).
    void Clear();

    // Direct access for deformation (dents): bumps the version now. Keep the count; call
    // RecalculateNormals and RecalculateBounds when done.
    std::vector<Vector3>& MutableVertices();
    std::vector<Color>& MutableColors();
    // The same for normals (a dent makes again only those around it, see MeshTopology).
    std::vector<Vector3>& MutableNormals();

    // Smooth normals per vertex index: each triangle adds its area-weighted face normal to its
    // three vertices. Flat shading comes from meshes whose faces do not share vertices.
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // A deep copy with a new id, for per-object deformation.
    std::shared_ptr<Mesh> Clone() const;

  private:
    void Touch() { ++version_; }
    bool TrianglesFit(const std::vector<uint32_t>& triangles, size_t vertexCount) const;

    uint64_t id_;
    uint64_t version_ = 0;
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uvs_;
    std::vector<Color> colors_;
    std::vector<uint32_t> triangles_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
};

}  // namespace engine

/*
 * Interleaves a mesh's separate vertex arrays into one vertex buffer, builds an index buffer
 * beside it, and keeps the result in a map keyed by mesh id. Prepare finds or adds the entry, has
 * Upload refill it when the version differs, and stamps it with the frame; EndFrame compares that
 * stamp with the current frame to free idle entries, so both need the same frame counter. Upload
 * packs into scratch vectors shared between meshes, whose contents mean nothing once it returns.
 */
#include "engine/render/MeshCache.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace engine {

namespace {

// Offsets are 0, 12, 24 and 32 bytes. The members need no more than 4-byte alignment, so there is
// no padding and the size doubles as the stride.
struct PackedVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};
static_assert(sizeof(PackedVertex) == 36);

// Meshes that came without normals get smooth ones, as Mesh::RecalculateNormals makes them.
void SmoothNormals(const Mesh& mesh, std::vector<Vector3>& normals) {
    const auto& vertices = mesh.vertices();
    const auto& triangles = mesh.triangles();
    normals.assign(vertices.size(), Vector3(0.0f));
    // A trailing incomplete triple is ignored: with 7 indices the loop runs for t = 0 and 3 and
    // stops at 6.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Left unnormalised on purpose of weighting: the cross product's length is twice the
        // triangle's area, so large faces pull a shared vertex's normal harder.
        const Vector3 face = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vector3& n : normals) {
        const float length = glm::length(n);
        // A vertex no triangle uses, or whose faces cancel out, has no direction to normalise and
        // gets straight up instead of a division by zero.
        n = length > 1e-12f ? n / length : Vector3(0.0f, 1.0f, 0.0f);
    }
}

// Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment in the bound vertex
// array, so both must be bound before this runs.
void DescribeVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(PackedVertex));
    glEnableVertexAttribArray(GpuMesh::kPosition);
    glVertexAttribPointer(GpuMesh::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(PackedVertex, position)));
    glEnableVertexAttribArray(GpuMesh::kNormal);
    glVertexAttribPointer(GpuMesh::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(PackedVertex, normal)));
    glEnableVertexAttribArray(GpuMesh::kUv);
    glVertexAttribPointer(GpuMesh::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(PackedVertex, uv)));
    glEnableVertexAttribArray(GpuMesh::kColor);
    glVertexAttribPointer(GpuMesh::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(PackedVertex, color)));
}

// Fills the bound buffer: in place when it is big enough, else a new store of the size.
void FillBuffer(GLenum target, const std::vector<uint8_t>& bytes, size_t& capacity,
                bool changesOften) {
    const auto size = static_cast<GLsizeiptr>(bytes.size());
    // Capacity only grows. A store of 3600 bytes (100 vertices) takes 80 vertices in place, while
    // 101 vertices need 3636 bytes and a new store.
    if (bytes.size() <= capacity) {
        glBufferSubData(target, 0, size, bytes.data());
    } else {
        glBufferData(target, size, bytes.data(), changesOften ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        capacity = bytes.size();
    }
}

}  // namespace

MeshCache::~MeshCache() {
    Clear();
}

void MeshCache::Clear() {
    for (auto& [id, gpu] : meshes_) Release(gpu);
    meshes_.clear();
}

void MeshCache::Release(GpuMesh& gpu) {
    // GL calls need a current context; without one only the names are forgotten.
    if (HasCurrentGlContext()) {
        if (gpu.vertexArray) glDeleteVertexArrays(1, &gpu.vertexArray);
        if (gpu.vertexBuffer) glDeleteBuffers(1, &gpu.vertexBuffer);
        if (gpu.indexBuffer) glDeleteBuffers(1, &gpu.indexBuffer);
    }
    // Capacities and version keep their old values, so a released entry must be dropped from the
    // map, as Clear and EndFrame do, and not uploaded into again.
    gpu.vertexArray = gpu.vertexBuffer = gpu.indexBuffer = 0;
}

int MeshCache::UploadsOf(uint64_t meshId) const {
    auto it = meshes_.find(meshId);
    return it == meshes_.end() ? 0 : it->second.uploads;
}

const GpuMesh* MeshCache::Prepare(const Mesh& mesh, int64_t frame) {
    // Tested before the map is touched, so an empty mesh gets no entry. An entry from when it
    // still had triangles simply ages out in EndFrame.
    if (mesh.vertexCount() == 0 || mesh.triangleCount() == 0) return nullptr;
    auto [it, added] = meshes_.try_emplace(mesh.id());
    GpuMesh& gpu = it->second;
    // A new entry starts at version 0, which a mesh could also report, so being new is tested
    // separately.
    if (added || gpu.version != mesh.version()) Upload(mesh, gpu);
    gpu.lastUsed = frame;
    return gpu.drawable() ? &gpu : nullptr;
}

void MeshCache::Upload(const Mesh& mesh, GpuMesh& gpu) {
    const auto& vertices = mesh.vertices();
    const bool ownNormals = mesh.hasNormals();
    if (!ownNormals) SmoothNormals(mesh, normalScratch_);
    const auto& normals = ownNormals ? mesh.normals() : normalScratch_;
    const bool hasUvs = mesh.hasUVs(), hasColors = mesh.hasColors();

    vertexScratch_.resize(vertices.size() * sizeof(PackedVertex));
    auto* packed = reinterpret_cast<PackedVertex*>(vertexScratch_.data());
    // Reads the first vertex unconditionally; Prepare has already turned away meshes without any.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (size_t i = 0; i < vertices.size(); ++i) {
        PackedVertex& v = packed[i];
        std::memcpy(v.position, &vertices[i], sizeof v.position);
        std::memcpy(v.normal, &normals[i], sizeof v.normal);
        if (hasUvs) {
            std::memcpy(v.uv, &mesh.uvs()[i], sizeof v.uv);
        } else {
            // The scratch still holds an earlier mesh's bytes, so missing attributes have to be
            // written too.
            v.uv[0] = v.uv[1] = 0.0f;
        }
        if (hasColors) {
            const Color& c = mesh.colors()[i];
            v.color[0] = ToByte(c.r);
            v.color[1] = ToByte(c.g);
            v.color[2] = ToByte(c.b);
            v.color[3] = ToByte(c.a);
        } else {
            std::fill(std::begin(v.color), std::end(v.color), uint8_t{255});
        }
        lo = glm::min(lo, vertices[i]);
        hi = glm::max(hi, vertices[i]);
    }

    // Short indices where they reach: half the bandwidth for most low-poly meshes.
    const auto& triangles = mesh.triangles();
    // 65536 vertices have 65535 as their highest index, the largest a uint16_t holds; one vertex
    // more needs 32 bits.
    const bool shortIndices = vertices.size() <= 65536;
    gpu.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    gpu.indexBytes = shortIndices ? 2 : 4;
    indexScratch_.resize(triangles.size() * gpu.indexBytes);
    if (shortIndices) {
        auto* out = reinterpret_cast<uint16_t*>(indexScratch_.data());
        for (size_t i = 0; i < triangles.size(); ++i) out[i] = static_cast<uint16_t>(triangles[i]);
    } else {
        std::memcpy(indexScratch_.data(), triangles.data(), indexScratch_.size());
    }

    const bool firstUpload = gpu.vertexArray == 0;
    if (firstUpload) {
        glGenVertexArrays(1, &gpu.vertexArray);
        glGenBuffers(1, &gpu.vertexBuffer);
        glGenBuffers(1, &gpu.indexBuffer);
    }
    // A mesh that changed once (dents) is likely to change again.
    const bool changesOften = gpu.uploads > 0;
    // Bound before the index buffer, because the element array binding is stored in the vertex
    // array.
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    FillBuffer(GL_ARRAY_BUFFER, vertexScratch_, gpu.vertexCapacity, changesOften);
    // Once is enough: a later FillBuffer may replace the store, but the buffer name the pointers
    // refer to stays the same.
    if (firstUpload) DescribeVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    FillBuffer(GL_ELEMENT_ARRAY_BUFFER, indexScratch_, gpu.indexCapacity, changesOften);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Empty sub-meshes stay, so sub-mesh i still pairs with the renderer's material i.
    gpu.subMeshes.assign(mesh.subMeshes().begin(), mesh.subMeshes().end());
    gpu.bounds = Bounds::FromMinMax(lo, hi);
    gpu.version = mesh.version();
    ++gpu.uploads;
    ++uploads_;
}

void MeshCache::EndFrame(int64_t frame) {
    if (frame % kSweepInterval != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // With sweeps every 60 frames, a mesh last used in frame 60 survives frame 660 (600 is not
        // more than 600) and goes in frame 720.
        if (frame - it->second.lastUsed > kKeepFrames) {
            Release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine

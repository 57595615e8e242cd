#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Mesh.h"
#include "engine/render/Gl.h"

namespace engine {

// A mesh as it lives on the GPU: one interleaved vertex buffer (position, normal, uv, colour)
// and one index buffer, behind a vertex array that is ready to draw.
struct GpuMesh {
    // The vertex layout every world shader reads.
    static constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kColor = 3;

    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    uint32_t indexBytes = 2;  // size of one index
    std::vector<SubMesh> subMeshes;
    Bounds bounds;              // of the uploaded vertices, mesh space
    uint64_t version = 0;       // Mesh::version() of the upload
    int64_t lastUsed = 0;       // frame it was last drawn in
    size_t vertexCapacity = 0;  // bytes the buffers hold, so a same-sized change reuses them
    size_t indexCapacity = 0;
    int uploads = 0;

    bool drawable() const { return vertexArray != 0 && !subMeshes.empty(); }
    // Byte offset of a sub-mesh's first index, as glDrawElements takes it.
    const void* IndexOffset(const SubMesh& subMesh) const {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(subMesh.indexStart) *
                                             indexBytes);
    }
};

// The meshes the world renderer draws, uploaded once by Mesh::id() and again only when
// Mesh::version() moved (a dent). Meshes not drawn for kKeepFrames frames give their buffers
// back. Needs the window's context to be current.
class MeshCache {
  public:
    static constexpr int64_t kKeepFrames = 600;
    static constexpr int64_t kSweepInterval = 60;

    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh ready to draw in this frame, uploading it first when it is new or changed.
    // nullptr when it has nothing to draw (no vertices or triangles). Leaves no vertex array
    // bound.
    const GpuMesh* Prepare(const Mesh& mesh, int64_t frame);
    // Frees the buffers of meshes not drawn for kKeepFrames frames (looked at now and then).
    void EndFrame(int64_t frame);
    void Clear();

    // Uploads since the cache was made, and of one mesh (0 when it is not on the GPU).
    uint64_t uploadCount() const { return uploads_; }
    int UploadsOf(uint64_t meshId) const;
    size_t residentCount() const { return meshes_.size(); }
    bool IsResident(uint64_t meshId) const { return meshes_.count(meshId) != 0; }

  private:
    void Upload(const Mesh& mesh, GpuMesh& gpu);
    static void Release(GpuMesh& gpu);

    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::vector<uint8_t> vertexScratch_;  // reused between uploads
    std::vector<uint8_t> indexScratch_;
    std::vector<Vector3> normalScratch_;
    uint64_t uploads_ = 0;
};

}  // namespace engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"
#include "engine/render/GlStateCache.h"
#include "engine/render/StreamingQuadBuffer.h"

namespace engine {

struct QuadShader;

// Quads already placed in the world (particle billboards, texts), collected for one frame and
// drawn from one dynamic vertex buffer that grows to the largest frame and is then reused.
// Consecutive quads with the same texture, blending and fog share a draw call.
class WorldQuadBatch {
  public:
    enum class Fog { None, Blend, Fade };

    WorldQuadBatch();
    ~WorldQuadBatch();
    WorldQuadBatch(const WorldQuadBatch&) = delete;
    WorldQuadBatch& operator=(const WorldQuadBatch&) = delete;

    void Clear();
    // Quads added after this use the texture, blending and fog.
    void Use(GLuint texture, GlStateCache::Blend blend, Fog fog);
    // corners: bottom-left, bottom-right, top-right, top-left in the world; uv (0,0) is the
    // texture's top-left.
    void Add(const Vector3 (&corners)[4], Color color, Vector2 uvMin = {0, 0},
             Vector2 uvMax = {1, 1});
    // Uploads everything once and draws it; the shader's per-frame uniforms are set already.
    // Depth test on, depth writes off, no culling.
    void Draw(const QuadShader& shader, GlStateCache& state);

    size_t quadCount() const { return vertices_.size() / 4; }
    int lastDrawCalls() const { return lastDrawCalls_; }

  private:
    struct Vertex {
        float position[3];
        float uv[2];
        uint8_t color[4];
    };
    struct Run {
        GLuint texture = 0;
        GlStateCache::Blend blend = GlStateCache::Blend::Alpha;
        Fog fog = Fog::None;
        size_t firstQuad = 0;
        size_t quadCount = 0;
    };

    std::unique_ptr<StreamingQuadBuffer> buffer_;
    Run current_;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    int lastDrawCalls_ = 0;
};

}  // namespace engine

/*
 * Gathers world-space quads on the CPU and draws them with as few state changes as their order
 * allows. Use opens a run of quads that share their state, Add appends to it, and Draw uploads all
 * vertices at once and issues a draw call for each run. Clear starts the next frame.
 */
#include "engine/render/WorldQuadBatch.h"

#include <cstddef>

#include "engine/render/WorldShaders.h"

namespace engine {

WorldQuadBatch::WorldQuadBatch()
    : buffer_(std::make_unique<StreamingQuadBuffer>(
          sizeof(Vertex), std::initializer_list<StreamingQuadBuffer::Attribute>{
                              {0, 3, GL_FLOAT, offsetof(Vertex, position)},
                              {1, 2, GL_FLOAT, offsetof(Vertex, uv)},
                              {2, 4, GL_UNSIGNED_BYTE, offsetof(Vertex, color)}})) {}

WorldQuadBatch::~WorldQuadBatch() = default;

void WorldQuadBatch::Clear() {
    vertices_.clear();
    runs_.clear();
    current_ = Run{};
}

void WorldQuadBatch::Use(GLuint texture, GlStateCache::Blend blend, Fog fog) {
    if (texture == current_.texture && blend == current_.blend && fog == current_.fog) return;
    // A run that never got a quad is dropped, so no empty draw call results.
    if (current_.quadCount > 0) runs_.push_back(current_);
    // The new run starts where the vertices end now: after 10 quads, firstQuad is 10.
    current_ = Run{texture, blend, fog, quadCount(), 0};
}

void WorldQuadBatch::Add(const Vector3 (&corners)[4], Color color, Vector2 uvMin, Vector2 uvMax) {
    const uint8_t c[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    // Pictures run top down, so the bottom corners take the larger v.
    const Vector2 uvs[4] = {
        {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back({{corners[i].x, corners[i].y, corners[i].z},
                             {uvs[i].x, uvs[i].y},
                             {c[0], c[1], c[2], c[3]}});
    }
    // Counts in step with the four vertices above; Draw takes its ranges from these counts.
    ++current_.quadCount;
}

void WorldQuadBatch::Draw(const QuadShader& shader, GlStateCache& state) {
    lastDrawCalls_ = 0;
    if (current_.quadCount > 0) {
        runs_.push_back(current_);
        // Closes the open run but keeps its state, so quads added later start a fresh run.
        current_ = Run{current_.texture, current_.blend, current_.fog, quadCount(), 0};
    }
    if (vertices_.empty()) return;

    state.BindVertexArray(buffer_->vertexArray());
    buffer_->Upload(vertices_.data(), quadCount());

    state.UseProgram(shader.program->id());
    state.SetDepth(true, false);
    state.SetCull(GlStateCache::Cull::Off);
    // Matches no Fog value, so the first run sets the uniform.
    int fogMode = -1;
    for (const Run& run : runs_) {
        state.SetBlend(run.blend);
        state.BindTexture(0, run.texture);
        if (static_cast<int>(run.fog) != fogMode) {
            fogMode = static_cast<int>(run.fog);
            glUniform1f(shader.fogMode, static_cast<float>(fogMode));
        }
        StreamingQuadBuffer::Draw(run.firstQuad, run.quadCount);
        ++lastDrawCalls_;
    }
}

}  // namespace engine

#include "engine/render/WorldQuadBatch.h"

#include <algorithm>
#include <cstddef>

#include "engine/render/WorldShaders.h"

namespace engine {

WorldQuadBatch::WorldQuadBatch() {
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

WorldQuadBatch::~WorldQuadBatch() {
    if (!HasCurrentGlContext()) return;
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
}

void WorldQuadBatch::Clear() {
    vertices_.clear();
    runs_.clear();
    current_ = Run{};
}

void WorldQuadBatch::Use(GLuint texture, GlStateCache::Blend blend, Fog fog) {
    if (texture == current_.texture && blend == current_.blend && fog == current_.fog) return;
    if (current_.quadCount > 0) runs_.push_back(current_);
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
    ++current_.quadCount;
}

void WorldQuadBatch::EnsureIndices(size_t quads) {
    if (quads <= indexQuads_) return;
    const size_t capacity = std::max(quads, indexQuads_ * 2);
    indices_.resize(capacity * 6);
    for (size_t q = 0; q < capacity; ++q) {
        const auto base = static_cast<GLuint>(q * 4);
        // Both windings are drawn (no culling), so the order only has to make two triangles.
        const GLuint quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        std::copy(std::begin(quad), std::end(quad), indices_.begin() + static_cast<long>(q * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(GLuint)),
                 indices_.data(), GL_STATIC_DRAW);
    indexQuads_ = capacity;
}

void WorldQuadBatch::Draw(const QuadShader& shader, GlStateCache& state) {
    lastDrawCalls_ = 0;
    if (current_.quadCount > 0) {
        runs_.push_back(current_);
        current_ = Run{current_.texture, current_.blend, current_.fog, quadCount(), 0};
    }
    if (vertices_.empty()) return;

    state.BindVertexArray(vertexArray_);
    EnsureIndices(quadCount());
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > vertexCapacityBytes_) {
        vertexCapacityBytes_ = std::max(bytes, vertexCapacityBytes_ * 2);
    }
    // A fresh store each frame: the driver need not wait for last frame's draws to finish.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacityBytes_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    state.UseProgram(shader.program->id());
    state.SetDepth(true, false);
    state.SetCull(GlStateCache::Cull::Off);
    int fogMode = -1;
    for (const Run& run : runs_) {
        state.SetBlend(run.blend);
        state.BindTexture(0, run.texture);
        if (static_cast<int>(run.fog) != fogMode) {
            fogMode = static_cast<int>(run.fog);
            glUniform1f(shader.fogMode, static_cast<float>(fogMode));
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(run.firstQuad * 6 * sizeof(GLuint)));
        ++lastDrawCalls_;
    }
}

}  // namespace engine

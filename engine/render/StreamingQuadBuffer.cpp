/*
 * Streams quads to the GPU through one vertex array, a vertex buffer and a shared index buffer.
 * The constructor records the attribute layout once. Each Upload then grows the indices if needed
 * and replaces the vertices, and Draw picks a range of quads by its offset into the indices.
 * Upload has to come before Draw, since it is what creates the indices.
 */
#include "engine/render/StreamingQuadBuffer.h"

#include <algorithm>
#include <vector>

namespace engine {

StreamingQuadBuffer::StreamingQuadBuffer(size_t vertexBytes,
                                         std::initializer_list<Attribute> attributes)
    : vertexBytes_(vertexBytes) {
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // The vertex array records this binding, so the buffer is bound while the array is, and not
    // unbound before it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.location);
        // Types other than float are normalised: a byte of 255 reads as 1.0.
        glVertexAttribPointer(
            a.location, a.components, a.type, a.type == GL_FLOAT ? GL_FALSE : GL_TRUE,
            static_cast<GLsizei>(vertexBytes_), reinterpret_cast<const void*>(a.offset));
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

StreamingQuadBuffer::~StreamingQuadBuffer() {
    if (!HasCurrentGlContext()) return;
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
}

void StreamingQuadBuffer::EnsureIndices(size_t quads) {
    if (quads <= indexQuads_) return;
    // Doubling keeps rebuilds rare: a first request for 600 quads goes 256, 512, 1024.
    size_t capacity = std::max<size_t>(indexQuads_ * 2, 256);
    while (capacity < quads) capacity *= 2;
    std::vector<GLuint> indices;
    indices.reserve(capacity * 6);
    for (size_t q = 0; q < capacity; ++q) {
        // Quad 2 starts at vertex 8 and gives 8, 9, 10 and 8, 10, 11.
        const auto base = static_cast<GLuint>(q * 4);
        for (GLuint corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + corner);
    }
    // The vertex array is bound, so it keeps this index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    indexQuads_ = capacity;
}

void StreamingQuadBuffer::Upload(const void* vertices, size_t quads) {
    EnsureIndices(quads);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const size_t bytes = quads * 4 * vertexBytes_;
    // The capacity at least doubles when exceeded and does not shrink.
    if (bytes > vertexCapacityBytes_) {
        vertexCapacityBytes_ = std::max(bytes, vertexCapacityBytes_ * 2);
    }
    // A fresh store each frame, so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacityBytes_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void StreamingQuadBuffer::Draw(size_t first, size_t count) {
    // The offset is in bytes: starting at quad 3 skips 18 indices, or 72 bytes.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * 6 * sizeof(GLuint)));
}

}  // namespace engine

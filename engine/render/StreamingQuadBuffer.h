#pragma once

#include <cstddef>
#include <initializer_list>

#include "engine/render/Gl.h"

namespace engine {

// Quads written anew every frame: one vertex array over a vertex buffer that grows to the
// largest frame and is then reused, and indices that make two triangles of each four vertices.
// Quad q is vertices 4q..4q+3, its corners in order around it.
class StreamingQuadBuffer {
  public:
    struct Attribute {
        GLuint location;
        GLint components;
        GLenum type;  // GL_FLOAT, or GL_UNSIGNED_BYTE read as 0..1
        size_t offset;
    };

    StreamingQuadBuffer(size_t vertexBytes, std::initializer_list<Attribute> attributes);
    ~StreamingQuadBuffer();
    StreamingQuadBuffer(const StreamingQuadBuffer&) = delete;
    StreamingQuadBuffer& operator=(const StreamingQuadBuffer&) = delete;

    // Bind it (through whatever keeps track of the bound vertex array) before Upload and Draw.
    GLuint vertexArray() const { return vertexArray_; }
    // Replaces the vertices with this frame's: quads * 4 of vertexBytes each.
    void Upload(const void* vertices, size_t quads);
    // Draws quads [first, first + count) of the last upload as triangles.
    static void Draw(size_t first, size_t count);

  private:
    void EnsureIndices(size_t quads);

    size_t vertexBytes_;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    size_t vertexCapacityBytes_ = 0;
    size_t indexQuads_ = 0;
};

}  // namespace engine

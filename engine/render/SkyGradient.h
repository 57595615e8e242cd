#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"
#include "engine/render/Shader.h"

namespace engine {

// Fills the current viewport with a vertical gradient from bottom to top colour: the backdrop
// until the world is drawn, and behind it wherever the world leaves sky.
class SkyGradient {
  public:
    static std::unique_ptr<SkyGradient> Create(GlApi api, std::string& error);
    ~SkyGradient();
    SkyGradient(const SkyGradient&) = delete;
    SkyGradient& operator=(const SkyGradient&) = delete;

    void Draw(Color bottom, Color top);

  private:
    SkyGradient() = default;

    std::unique_ptr<ShaderProgram> program_;
    GLint bottomLocation_ = -1;
    GLint topLocation_ = -1;
    GLuint vertexArray_ = 0;  // empty: the triangle comes from gl_VertexID
};

}  // namespace engine

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Gl.h"

namespace engine {

// A linked vertex + fragment program. Sources carry no #version line: the preamble of the
// context's API is put in front, so one source serves GLSL 330 core and GLSL ES 300. Attribute
// and output locations are fixed in the sources with layout(location = N).
class ShaderProgram {
  public:
    // nullptr with the compiler's or linker's log in error when the sources do not build.
    static std::unique_ptr<ShaderProgram> Build(GlApi api, std::string_view vertexSource,
                                                std::string_view fragmentSource,
                                                std::string& error);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void Use() const { glUseProgram(program_); }
    // -1 when the program has no such active uniform.
    GLint UniformLocation(const char* name) const { return glGetUniformLocation(program_, name); }
    GLuint id() const { return program_; }

  private:
    explicit ShaderProgram(GLuint program) : program_(program) {}
    GLuint program_ = 0;
};

}  // namespace engine

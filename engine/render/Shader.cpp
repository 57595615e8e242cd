/*
 * Turns a pair of GLSL sources into a linked program object. Build compiles the vertex stage, then
 * the fragment stage, links both and hands the program to a ShaderProgram that owns it. The first
 * step to fail ends the build and puts its log in the caller's error string, after deleting the GL
 * objects made so far. A context must be current for the whole build.
 */
#include "engine/render/Shader.h"

#include <vector>

namespace engine {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The length counts the terminating null, so 1 means an empty log.
    if (length <= 1) return "(no log)";
    std::vector<char> text(static_cast<size_t>(length));
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    // Reads up to the first null; the loop below then drops the newlines drivers tend to end a log
    // with.
    std::string log(text.data());
    while (!log.empty() && (log.back() == '\n' || log.back() == '\0')) log.pop_back();
    return log;
}

// 0 with the log in error when the stage does not compile.
GLuint Compile(GLenum stage, GlApi api, std::string_view source, std::string& error) {
    const std::string_view preamble = ShaderPreamble(api);
    const GLchar* parts[] = {preamble.data(), source.data()};
    // Explicit lengths, because a string_view need not end in a null.
    const GLint lengths[] = {static_cast<GLint>(preamble.size()),
                             static_cast<GLint>(source.size())};
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not compile: " + InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::Build(GlApi api, std::string_view vertexSource,
                                                    std::string_view fragmentSource,
                                                    std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, api, vertexSource, error);
    if (!vertex) return nullptr;
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, api, fragmentSource, error);
    if (!fragment) {
        // The vertex stage did compile, so it must be freed here or it would leak.
        glDeleteShader(vertex);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps the compiled stages; the shader objects can go.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    // The link status and log belong to the program, so they can still be read after the shader
    // objects are gone.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "shader program does not link: " + InfoLog(program, true);
        glDeleteProgram(program);
        return nullptr;
    }
    // The constructor is private, which make_unique could not call.
    return std::unique_ptr<ShaderProgram>(new ShaderProgram(program));
}

ShaderProgram::~ShaderProgram() {
    // Deleting is a GL call and needs a context; without one it is skipped.
    if (program_ && HasCurrentGlContext()) glDeleteProgram(program_);
}

}  // namespace engine

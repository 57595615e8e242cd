/*
 * Open() notes which GL context is current, creates a second one on the same window and has
 * Build() fill it with one shader program and one vertex array holding a single box. Frame() draws
 * that box again and again with new matrices and a new colour, then swaps and waits for the
 * driver. Open() has to return true before the first Frame(), which checks nothing itself. Frame()
 * and the destructor switch to the second context and end on the noted one, so the window and the
 * game's context must outlive this object.
 */
#pragma once

// The bare reference for a drawn frame: 200 boxes lit by one sun (per-pixel diffuse and
// specular), one draw call each, straight into the same offscreen window through the same
// driver, finished with glFinish. It has a context of its own on the game's window, so neither
// disturbs the other's state; Frame() makes it current and hands the game's back.
#include <SDL.h>

#include <array>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Gl.h"
#include "engine/render/Window.h"

namespace benchsupport {

class BareLitBoxes {
  public:
    // Ten rows of 20; Frame() has the row length of 20 written into its own arithmetic.
    static constexpr int kBoxes = 200;

    bool Open(engine::Window& window, std::string& error) {
        window_ = window.sdlWindow();
        // Must be read before the next call, because SDL_GL_CreateContext makes the new context
        // current. The game's context therefore has to be current when Open() is called.
        game_ = SDL_GL_GetCurrentContext();
        own_ = SDL_GL_CreateContext(window_);
        if (!own_) {
            error = std::string("no second context: ") + SDL_GetError();
            return false;
        }
        const bool built = Build(window.api(), error);
        // Runs whether or not Build() succeeded, so a failed Open() still leaves the caller on its
        // own context.
        SDL_GL_MakeCurrent(window_, game_);
        return built;
    }
    ~BareLitBoxes() {
        // Without a second context there is nothing to release. After a failed Build() some names
        // may still be 0, which the glDelete calls ignore.
        if (!own_) return;
        // GL names belong to a context, so the own one must be current for the deletes; it is then
        // swapped out before being deleted itself.
        SDL_GL_MakeCurrent(window_, own_);
        glDeleteProgram(program_);
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vao_);
        SDL_GL_MakeCurrent(window_, game_);
        SDL_GL_DeleteContext(own_);
    }

    // One whole frame, drawn to the end.
    void Frame() {
        SDL_GL_MakeCurrent(window_, own_);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glClearColor(0.45f, 0.6f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        const glm::mat4 view =
            glm::lookAt(glm::vec3(0, 14, -26), glm::vec3(0, 0, 22), glm::vec3(0, 1, 0));
        // The max keeps the division defined when the drawable has a height of 0.
        const glm::mat4 projection = glm::perspective(
            glm::radians(60.0f), static_cast<float>(width) / std::max(height, 1), 0.3f, 400.0f);
        const glm::mat4 viewProjection = projection * view;
        glUniform3f(sunLocation_, 0.5f, 0.7f, -0.5f);
        glUniform3f(eyeLocation_, 0, 14, -26);
        for (int i = 0; i < kBoxes; ++i) {
            // The grid is centred on x: columns 0 to 19 run from -22.8 to 22.8, rows 0 to 9 from z
            // 0 to 40.5. Box 47 is row 2, column 7, at x -6 and z 9. The centre height of 0.6 is
            // half the scaled height of 1.2, so the boxes stand on y = 0.
            const int row = i / 20, column = i % 20;
            glm::mat4 model = glm::translate(
                glm::mat4(1.0f), glm::vec3((static_cast<float>(column) - 9.5f) * 2.4f, 0.6f,
                                           static_cast<float>(row) * 4.5f));
            // Each call multiplies on the right, so a vertex is scaled first, then turned, then
            // moved; another order would skew the box or swing it round the origin. The angle
            // wraps at 360: box 10 gives 370, so 10 degrees.
            model = glm::rotate(model, glm::radians(static_cast<float>(i * 37 % 360)),
                                glm::vec3(0, 1, 0));
            model = glm::scale(model, glm::vec3(1.4f, 1.2f, 1.4f));
            const glm::mat4 mvp = viewProjection * model;
            glUniformMatrix4fv(mvpLocation_, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniformMatrix4fv(modelLocation_, 1, GL_FALSE, glm::value_ptr(model));
            const float hue = static_cast<float>(i % 10) / 10.0f;
            glUniform3f(colorLocation_, 0.4f + 0.6f * hue, 0.9f - 0.5f * hue, 0.3f + 0.4f * hue);
            glDrawArrays(GL_TRIANGLES, 0, 36);
        }
        SDL_GL_SwapWindow(window_);
        // Blocks until the submitted commands are complete, so a caller timing Frame() measures
        // the drawing and not just the queueing.
        glFinish();
        SDL_GL_MakeCurrent(window_, game_);
    }

  private:
    bool Build(engine::GlApi api, std::string& error) {
        SDL_GL_MakeCurrent(window_, own_);
        const std::string preamble(engine::ShaderPreamble(api));
        // The normal goes through the model matrix without an inverse transpose. That holds here
        // although the scale is uneven, because the box normals lie along the scaled axes: only
        // their length changes, and the fragment shader normalizes them.
        const std::string vertex = preamble + R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vNormal = mat3(uModel) * aNormal;
    vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";
        const std::string fragment = preamble + R"(
in vec3 vNormal;
in vec3 vWorld;
uniform vec3 uSun;
uniform vec3 uEye;
uniform vec3 uColor;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 l = normalize(uSun);
    vec3 h = normalize(l + normalize(uEye - vWorld));
    float diffuse = max(dot(n, l), 0.0);
    float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.3;
    fragColor = vec4(uColor * (0.25 + 0.75 * diffuse) + vec3(specular), 1.0);
}
)";
        const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
        // Compile() has already put the driver's log in the error text; if both shaders fail, the
        // fragment shader's log replaces the vertex shader's.
        if (!vs || !fs) return false;
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        // The shaders are still attached, so this only marks them; GL frees them together with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) {
            error = "bare scene: the program does not link";
            return false;
        }
        mvpLocation_ = glGetUniformLocation(program_, "uMvp");
        modelLocation_ = glGetUniformLocation(program_, "uModel");
        sunLocation_ = glGetUniformLocation(program_, "uSun");
        eyeLocation_ = glGetUniformLocation(program_, "uEye");
        colorLocation_ = glGetUniformLocation(program_, "uColor");

        // A unit box, six faces of two triangles, wound counter-clockwise from outside.
        std::array<float, 36 * 6> vertices{};
        const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
        size_t at = 0;
        for (const glm::vec3& n : normals) {
            // The helper axis must not be parallel to the normal, or the cross product would be
            // zero and the face would collapse; the top and bottom faces therefore take x instead
            // of y.
            const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
            const glm::vec3 v = glm::cross(n, u);
            // As u, v and n form a right-handed set, this order runs counter-clockwise seen from
            // outside, which the face culling in Frame() relies on. For n = (1, 0, 0), u is y and
            // v is z, and the corners start at (0.5, -0.5, -0.5), then (0.5, 0.5, -0.5).
            const glm::vec3 corners[4] = {0.5f * (n - u - v), 0.5f * (n + u - v),
                                          0.5f * (n + u + v), 0.5f * (n - u + v)};
            for (int corner : {0, 1, 2, 0, 2, 3}) {
                for (int k = 0; k < 3; ++k) vertices[at++] = corners[corner][k];
                for (int k = 0; k < 3; ++k) vertices[at++] = n[k];
            }
        }
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The vertex array records the buffer bound at this moment along with the layout, so
        // Frame() needs to bind only the vertex array. A vertex is 24 bytes, position first and
        // normal from byte 12.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        return true;
    }

    // Returns 0 on failure, which is no valid shader name, with the log, cut to 511 characters, in
    // the error text.
    static GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
        const GLuint shader = glCreateShader(kind);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled) return shader;
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = std::string("bare scene: shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }

    // The window and the game's context are borrowed; only the second context is owned, and a null
    // one tells the destructor that Open() got nowhere.
    SDL_Window* window_ = nullptr;
    SDL_GLContext game_ = nullptr;
    SDL_GLContext own_ = nullptr;
    GLuint program_ = 0, buffer_ = 0, vao_ = 0;
    GLint mvpLocation_ = -1, modelLocation_ = -1, sunLocation_ = -1, eyeLocation_ = -1,
          colorLocation_ = -1;
};

}  // namespace benchsupport

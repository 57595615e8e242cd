/*
 * Draws a two-colour vertical gradient with one triangle and no vertex data. Create builds the
 * program and looks up its uniforms once, and Draw sets them each time.
 */
#include "engine/render/SkyGradient.h"

#include "engine/render/FullScreenTriangle.h"

namespace engine {

namespace {

// At vUv.y = 0.25 the result is three quarters uBottom and one quarter uTop.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
uniform vec4 uBottom;
uniform vec4 uTop;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = mix(uBottom, uTop, clamp(vUv.y, 0.0, 1.0));
}
)";

}  // namespace

std::unique_ptr<SkyGradient> SkyGradient::Create(GlApi api, std::string& error) {
    std::unique_ptr<SkyGradient> sky(new SkyGradient());
    sky->program_ = ShaderProgram::Build(api, kFullScreenVertex, kFragmentShader, error);
    if (!sky->program_) {
        error = "sky " + error;
        return nullptr;
    }
    sky->bottomLocation_ = sky->program_->UniformLocation("uBottom");
    sky->topLocation_ = sky->program_->UniformLocation("uTop");
    glGenVertexArrays(1, &sky->vertexArray_);
    return sky;
}

SkyGradient::~SkyGradient() {
    if (vertexArray_ && HasCurrentGlContext()) glDeleteVertexArrays(1, &vertexArray_);
}

void SkyGradient::Draw(Color bottom, Color top) {
    // Depth testing and blending stay off afterwards; later drawing must enable what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    program_->Use();
    glUniform4f(bottomLocation_, bottom.r, bottom.g, bottom.b, bottom.a);
    glUniform4f(topLocation_, top.r, top.g, top.b, top.a);
    // A core profile draws nothing without a vertex array bound, even an empty one.
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine

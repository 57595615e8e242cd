/*
 * Turns UI rectangles into vertices and draws them in the order they were added, using as few draw
 * calls as that order allows. Add trims a quad to its clip, picks a shader variant and either
 * extends the last call or opens another; Draw uploads all the vertices at once and then walks the
 * calls. Vertices and calls stay in step because a quad is four consecutive vertices and a call is
 * a range of quads. Draw does not empty the batch, so Clear has to start the next frame.
 */
#include "engine/render/UiBatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine {

namespace {

// Maps canvas units to clip space with the origin at the bottom-left: on a canvas 1920 wide, x =
// 480 becomes 480 / 1920 * 2 - 1 = -0.5. The remaining attributes pass through for the fragment
// shader.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aSize;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec2 aExtra;

uniform vec2 uCanvasSize;

out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vSize;
out vec4 vShape;
out vec2 vExtra;

void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vSize = aSize;
    vShape = aShape;
    vExtra = aExtra;
    gl_Position = vec4(aPosition / uCanvasSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rounded corners and the edge are a signed distance to the rounded box, antialiased over one
// pixel; fills cut the rect by position or by angle. The program comes in three variants, a
// quad drawn with the cheapest that shows it: a software rasteriser runs every branch of a
// shader on every pixel, and most of the UI (text, pictures) is plain rectangles.
//   PLAIN: colour times picture, nothing cut away.
//   RADIAL: also round fills (the only ones that need an angle).
//   neither: rounded corners, hollow bands and straight fills.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vSize;
in vec4 vShape;
in vec2 vExtra;

uniform sampler2D uTexture;

layout(location = 0) out vec4 fragColor;

#ifdef PLAIN
void main() {
    // Plain quads in a textured call read white where they have no picture.
    vec4 color = vColor * mix(vec4(1.0), texture(uTexture, vUv), vExtra.y);
    if (color.a <= 0.0) discard;
    fragColor = color;
}
#else
const float PI = 3.14159265;

float RoundedBoxDistance(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + vec2(radius);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

// kind: 0 none, 1 horizontal, 2 vertical, 3 radial 360.
bool InsideFill(vec2 t, float kind, float amount, float origin) {
    if (kind < 0.5) return true;
    if (kind < 1.5) return (origin < 0.5 ? t.x : 1.0 - t.x) < amount;
#ifdef RADIAL
    if (kind < 2.5) return (origin < 0.5 ? t.y : 1.0 - t.y) < amount;
    // Clockwise from the origin's side: 0 bottom, 1 right, 2 top, 3 left.
    vec2 d = t - vec2(0.5);
    float start = origin < 0.5 ? -0.5 * PI : (origin < 1.5 ? 0.0 : (origin < 2.5 ? 0.5 * PI : PI));
    float swept = mod(start - atan(d.y, d.x), 2.0 * PI);
    return swept / (2.0 * PI) < amount;
#else
    return (origin < 0.5 ? t.y : 1.0 - t.y) < amount;
#endif
}

void main() {
    vec2 size = max(vSize, vec2(0.0001));
    if (!InsideFill(vLocal / size, vShape.y, vShape.z, vShape.w)) discard;

    vec2 halfSize = size * 0.5;
    float radius = min(vShape.x, min(halfSize.x, halfSize.y));
    float distance = RoundedBoxDistance(vLocal - halfSize, halfSize, radius);
    float pixel = max(fwidth(distance), 0.0001);
    float coverage = clamp(0.5 - distance / pixel, 0.0, 1.0);
    if (vExtra.x > 0.0) coverage *= clamp(0.5 + (distance + vExtra.x) / pixel, 0.0, 1.0);

    vec4 color = vColor;
    if (vExtra.y > 0.5) color *= texture(uTexture, vUv);
    color.a *= coverage;
    if (color.a <= 0.0) discard;
    fragColor = color;
}
#endif
)";

}  // namespace

// Needs a current context, since it builds shaders, a buffer and a texture. When a variant fails
// to build, the half-made batch is destroyed and error tells why.
std::unique_ptr<UiBatch> UiBatch::Create(GlApi api, std::string& error) {
    std::unique_ptr<UiBatch> batch(new UiBatch());
    // Indexed by kPlainProgram, kShapedProgram and kRadialProgram, so the order must match those
    // constants. The define goes ahead of the shared source to select its branch.
    const char* defines[kPrograms] = {"#define PLAIN 1\n", "", "#define RADIAL 1\n"};
    for (int p = 0; p < kPrograms; ++p) {
        Program& program = batch->programs_[static_cast<size_t>(p)];
        program.shader = ShaderProgram::Build(api, kVertexShader,
                                              std::string(defines[p]) + kFragmentShader, error);
        if (!program.shader) {
            error = "UI " + error;
            return nullptr;
        }
        program.canvasSize = program.shader->UniformLocation("uCanvasSize");
        // glUniform1i writes to the program in use, so Use comes first. The sampler stays on unit
        // 0, the unit Draw binds to.
        program.shader->Use();
        glUniform1i(program.shader->UniformLocation("uTexture"), 0);
    }
    glUseProgram(0);

    // The first number of each entry is the attribute location in kVertexShader and the second its
    // component count; a change to Vertex has to be made in all three places.
    batch->buffer_ = std::make_unique<StreamingQuadBuffer>(
        sizeof(Vertex), std::initializer_list<StreamingQuadBuffer::Attribute>{
                            {0, 2, GL_FLOAT, offsetof(Vertex, position)},
                            {1, 2, GL_FLOAT, offsetof(Vertex, uv)},
                            {2, 4, GL_FLOAT, offsetof(Vertex, color)},
                            {3, 2, GL_FLOAT, offsetof(Vertex, local)},
                            {4, 2, GL_FLOAT, offsetof(Vertex, size)},
                            {5, 4, GL_FLOAT, offsetof(Vertex, shape)},
                            {6, 2, GL_FLOAT, offsetof(Vertex, extra)}});

    const uint8_t white[4] = {255, 255, 255, 255};
    batch->white_.Upload(1, 1, white);
    return batch;
}

UiBatch::~UiBatch() = default;

// Clearing the vectors keeps their capacity, so a following frame of similar size allocates
// nothing.
void UiBatch::Clear() {
    vertices_.clear();
    calls_.clear();
}

// Quads that could show nothing are dropped here, before they can split a draw call.
void UiBatch::Add(const UiQuad& quad) {
    if (quad.rect.width <= 0 || quad.rect.height <= 0 || quad.color.a <= 0) return;
    if (quad.fill != UiQuad::Fill::None && quad.fillAmount <= 0) return;

    const Rect& r = quad.rect;
    // The part of the rect drawn, from its bottom-left: all of it, or what the clip leaves.
    float x0 = 0, y0 = 0, x1 = r.width, y1 = r.height;
    if (quad.clipped) {
        // The clip is moved into the rect's own coordinates: for a rect at x = 10 of width 100 and
        // a clip at x = 30 of width 50, x0 becomes 20 and x1 becomes 70.
        x0 = std::max(x0, quad.clip.x - r.x);
        y0 = std::max(y0, quad.clip.y - r.y);
        x1 = std::min(x1, quad.clip.x + quad.clip.width - r.x);
        y1 = std::min(y1, quad.clip.y + quad.clip.height - r.y);
        if (x1 <= x0 || y1 <= y0) return;
    }

    const GLuint texture = quad.texture ? quad.texture->id() : 0;
    const int program = ProgramFor(quad);
    // Taken before the four vertices are pushed, so it is this quad's own index.
    const size_t index = quadCount();
    // Only the last call can be extended, as joining an earlier one would change what is drawn on
    // top. For plain rectangles with textures none, 5, none, 7, the first three share a call and
    // the fourth opens a second.
    if (calls_.empty() || calls_.back().program != program ||
        (texture && calls_.back().texture && calls_.back().texture != texture)) {
        calls_.push_back({texture, program, index, 0});
    }
    Call& call = calls_.back();
    // A call opened by untextured quads takes on the first texture that joins it; an untextured
    // quad leaves the call's texture as it is.
    if (texture) call.texture = texture;
    ++call.quadCount;

    // The shader compares this number with its kinds 0 to 3, so the order of the Fill enum
    // matters.
    const float kind = static_cast<float>(quad.fill);
    const float amount = std::clamp(quad.fillAmount, 0.0f, 1.0f);
    const float textured = quad.texture ? 1.0f : 0.0f;
    const Vector2 uvTopLeft = quad.uvTopLeft, uvBottomRight = quad.uvBottomRight;
    // Texture coordinates at a point of the rect; canvas y is up, texture rows run down.
    const auto uv = [&](float x, float y) {
        // Interpolates over the whole rect, so clipping cuts the picture instead of squeezing it:
        // a left edge trimmed by 20 of 100 starts a fifth of the way across. At y = 0 the result
        // is uvBottomRight.y, at full height uvTopLeft.y.
        return Vector2{uvTopLeft.x + (uvBottomRight.x - uvTopLeft.x) * (x / r.width),
                       uvBottomRight.y + (uvTopLeft.y - uvBottomRight.y) * (y / r.height)};
    };
    // Corners counter-clockwise from the bottom-left.
    const Vector2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Position and local coordinates follow the trimmed corners while size stays that of the full
    // rect, which lets the shader measure corners and fills as if nothing were clipped.
    for (const Vector2& c : corners) {
        const Vector2 t = uv(c.x, c.y);
        vertices_.push_back(Vertex{
            {r.x + c.x, r.y + c.y},
            {t.x, t.y},
            {quad.color.r, quad.color.g, quad.color.b, quad.color.a},
            {c.x, c.y},
            {r.width, r.height},
            {quad.cornerRadius, kind, amount, static_cast<float>(quad.fillOrigin)},
            {quad.hollowBand, textured},
        });
    }
}

// Picks the cheapest variant able to show the quad. Radial is tested first because it also handles
// corners and bands, so a rounded radial quad still gets one program.
int UiBatch::ProgramFor(const UiQuad& quad) {
    if (quad.fill == UiQuad::Fill::Radial360) return kRadialProgram;
    // Corners under a hundredth of a unit round off nothing a pixel shows.
    if (quad.fill != UiQuad::Fill::None || quad.hollowBand > 0 || quad.cornerRadius > 0.01f) {
        return kShapedProgram;
    }
    return kPlainProgram;
}

// Leaves depth testing, face culling and blending off and no program, vertex array or 2D texture
// bound on unit 0; an empty batch returns before touching any GL state.
void UiBatch::Draw(Vector2 canvasSize) {
    lastDrawCalls_ = 0;
    if (vertices_.empty()) return;

    glBindVertexArray(buffer_->vertexArray());
    buffer_->Upload(vertices_.data(), quadCount());

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour blends by alpha; the framebuffer's alpha stays opaque over an opaque background.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniforms persist in a program, so the canvas size is given once per Draw to each variant
    // used, even when the calls switch back and forth between variants.
    for (Program& program : programs_) program.sizeSet = false;
    glActiveTexture(GL_TEXTURE0);
    // No program has index -1, so the first call selects its own.
    int current = -1;
    for (const Call& call : calls_) {
        if (call.program != current) {
            current = call.program;
            Program& program = programs_[static_cast<size_t>(current)];
            program.shader->Use();
            if (!program.sizeSet) {
                glUniform2f(program.canvasSize, canvasSize.x, canvasSize.y);
                program.sizeSet = true;
            }
        }
        // The shaders skip or mask the picture for untextured quads, but the sampler still gets a
        // complete texture to read.
        glBindTexture(GL_TEXTURE_2D, call.texture ? call.texture : white_.id());
        StreamingQuadBuffer::Draw(call.firstQuad, call.quadCount);
        ++lastDrawCalls_;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

}  // namespace engine

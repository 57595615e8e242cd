#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"
#include "engine/render/Shader.h"
#include "engine/render/StreamingQuadBuffer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// One rectangle of the UI as the shader draws it.
struct UiQuad {
    enum class Fill { None, Horizontal, Vertical, Radial360 };

    Rect rect;                         // canvas units
    Color color;                       // straight alpha
    const Texture* texture = nullptr;  // nullptr: the plain colour
    Vector2 uvTopLeft{0, 0};
    Vector2 uvBottomRight{1, 1};
    float cornerRadius = 0;  // canvas units, kept within half the shorter side
    // Only the part of the rect that the fill covers is drawn. Origins: horizontal 0 left,
    // 1 right; vertical 0 bottom, 1 top; radial 0 bottom, 1 right, 2 top, 3 left, clockwise.
    Fill fill = Fill::None;
    float fillAmount = 1;
    int fillOrigin = 0;
    float hollowBand = 0;  // > 0: only a band this wide inside the edge is drawn
    // Only the part inside clip is drawn, the shape (corners, fill, picture) staying where the
    // whole rect puts it.
    bool clipped = false;
    Rect clip;
};

// Collects the UI's quads for one frame and draws them in order. Consecutive quads share a
// draw call while they need at most one texture between them (plain quads fit in any call) and
// the same variant of the shader (plain rectangles, shaped ones, round fills). Buffers grow to
// the largest frame and are reused.
class UiBatch {
  public:
    static std::unique_ptr<UiBatch> Create(GlApi api, std::string& error);
    ~UiBatch();
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;

    void Clear();
    void Add(const UiQuad& quad);
    // Draws the collected quads into the current viewport, which shows canvasSize units.
    void Draw(Vector2 canvasSize);

    size_t quadCount() const { return vertices_.size() / 4; }
    // Draw calls the last Draw made.
    int lastDrawCalls() const { return lastDrawCalls_; }

  private:
    struct Vertex {
        float position[2];
        float uv[2];
        float color[4];
        float local[2];  // position inside the rect, canvas units from its bottom-left
        float size[2];   // the rect's size
        float shape[4];  // corner radius, fill kind, fill amount, fill origin
        float extra[2];  // hollow band, textured (0 or 1)
    };
    // The fragment program's variants, cheapest first (see UiBatch.cpp).
    static constexpr int kPlainProgram = 0, kShapedProgram = 1, kRadialProgram = 2, kPrograms = 3;
    struct Program {
        std::unique_ptr<ShaderProgram> shader;
        GLint canvasSize = -1;
        bool sizeSet = false;  // this frame's canvas size given
    };
    struct Call {
        GLuint texture = 0;  // 0 while only plain quads are in it
        int program = kPlainProgram;
        size_t firstQuad = 0;
        size_t quadCount = 0;
    };

    UiBatch() = default;
    static int ProgramFor(const UiQuad& quad);

    std::array<Program, kPrograms> programs_;
    std::unique_ptr<StreamingQuadBuffer> buffer_;
    Texture white_;  // bound for calls of plain quads only
    std::vector<Vertex> vertices_;
    std::vector<Call> calls_;
    int lastDrawCalls_ = 0;
};

}  // namespace engine

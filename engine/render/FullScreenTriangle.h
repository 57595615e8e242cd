#pragma once

namespace engine {

// Vertex shader of one triangle that covers the viewport, on the far plane: draw three
// vertices with any vertex array bound. Passes the corner in normalised device coordinates
// (vNdc) and as texture coordinates of the viewport (vUv, 0 at the bottom-left).
inline constexpr const char* kFullScreenVertex = R"(
out vec2 vNdc;
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vNdc = corner;
    vUv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

}  // namespace engine

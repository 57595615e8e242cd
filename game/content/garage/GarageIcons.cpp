#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "game/content/garage/GarageParts.h"

using engine::Bitmap;
using engine::Color;
using engine::Vector2;

namespace {

// Signed distances in pixels: negative inside.
float Box(Vector2 p, Vector2 c, Vector2 half) {
    const Vector2 q = glm::abs(p - c) - half;
    return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}

float Capsule(Vector2 p, Vector2 a, Vector2 b, float r) {
    const Vector2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Inside the triangle a, b, c (either winding): the largest distance past its edges.
float Triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    const Vector2 corners[3] = {a, b, c};
    const float winding = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0 ? 1.0f : -1.0f;
    float outside = -1e9f;
    for (int i = 0; i < 3; ++i) {
        const Vector2 from = corners[i], to = corners[(i + 1) % 3];
        const Vector2 edge = glm::normalize(to - from);
        const Vector2 normal = Vector2(edge.y, -edge.x) * winding;
        outside = std::max(outside, glm::dot(p - from, normal));
    }
    return outside;
}

// Paints a shape given by its distance function, antialiased over one pixel.
void Paint(Bitmap& b, Color color, const std::function<float(Vector2)>& distance) {
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const float coverage = std::clamp(0.5f - distance({x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
            if (coverage > 0.0f) b.Blend(x, y, {color.r, color.g, color.b, color.a * coverage});
        }
    }
}

// A speech-bubble tail pointing down, white so that its image's colour tints it.
Bitmap PointerDown() {
    Bitmap b(128, 96);
    Paint(b, Color{}, [](Vector2 p) { return Triangle(p, {0, 0}, {128, 0}, {64, 94}); });
    return b;
}

// A car door seen from the side: the panel, its window and the handle.
Bitmap Door() {
    Bitmap b(128, 128);
    Paint(b, Color::FromHex(0xF4F4F4), [](Vector2 p) {
        const float lower = Box(p, {64, 84}, {46, 28}) - 6;
        const float frame =
            std::max(Triangle(p, {18, 58}, {110, 58}, {110, 14}), Box(p, {64, 36}, {46, 24}));
        return std::min(lower, frame - 4);
    });
    Paint(b, Color::FromHex(0x3A3F46), [](Vector2 p) {
        return std::max(Triangle(p, {34, 54}, {102, 54}, {102, 24}), Box(p, {68, 40}, {34, 16}));
    });
    Paint(b, Color::FromHex(0x3A3F46), [](Vector2 p) { return Capsule(p, {80, 74}, {96, 74}, 4); });
    return b;
}

}  // namespace

namespace GarageParts {

void ProvideGarageIcons(engine::Engine& e) {
    auto* library = e.Get<engine::SpriteLibrary>();
    if (!library || library->Find("pointerDown")) return;
    library->Add("pointerDown", PointerDown());
    library->Add("bodyPart", Door());
}

}  // namespace GarageParts

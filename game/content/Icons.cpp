#include "game/content/Icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/graphics/Bitmap.h"

using engine::Bitmap;
using engine::Color;
using engine::Vector2;

namespace {

constexpr int kSize = 128;

// Signed distances in pixels: negative inside.
float Circle(Vector2 p, Vector2 c, float r) { return glm::length(p - c) - r; }

float Box(Vector2 p, Vector2 c, Vector2 half, float angle = 0.0f) {
    const float s = std::sin(-angle), co = std::cos(-angle);
    Vector2 d = p - c;
    d = {d.x * co - d.y * s, d.x * s + d.y * co};
    const Vector2 q = glm::abs(d) - half;
    return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}

float Capsule(Vector2 p, Vector2 a, Vector2 b, float r) {
    const Vector2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// A convex quad given clockwise or counter-clockwise.
float Quad(Vector2 p, const Vector2 (&v)[4]) {
    float d = 1e9f;
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = v[i], b = v[(i + 1) % 4];
        const Vector2 e = b - a, w = p - a;
        const float h = std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::length(w - e * h));
        const float cross = e.x * w.y - e.y * w.x;
        inside = inside && cross >= 0.0f;
    }
    if (!inside) {
        bool otherWay = true;
        for (int i = 0; i < 4; ++i) {
            const Vector2 e = v[(i + 1) % 4] - v[i], w = p - v[i];
            otherWay = otherWay && e.x * w.y - e.y * w.x <= 0.0f;
        }
        inside = otherWay;
    }
    return inside ? -d : d;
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

Bitmap Coin() {
    Bitmap b(kSize, kSize);
    const Vector2 c{64, 64};
    Paint(b, Color::FromHex(0x6E6E6E), [&](Vector2 p) { return Circle(p, c, 58); });
    Paint(b, Color::FromHex(0xB8B8B8), [&](Vector2 p) { return Circle(p, c, 50); });
    Paint(b, Color::FromHex(0xD8D8D8), [&](Vector2 p) { return Circle(p, c, 40); });
    // An embossed ring and a diamond on the face.
    Paint(b, Color::FromHex(0x9A9A9A), [&](Vector2 p) { return std::abs(Circle(p, c, 30)) - 3; });
    Paint(b, Color::FromHex(0x8A8A8A), [&](Vector2 p) { return Box(p, c, {12, 12}, 0.785f); });
    return b;
}

Bitmap GoldBar() {
    Bitmap b(kSize, kSize);
    const Vector2 front[4] = {{14, 96}, {114, 96}, {96, 58}, {32, 58}};
    const Vector2 top[4] = {{32, 58}, {96, 58}, {84, 36}, {44, 36}};
    Paint(b, Color::FromHex(0xA8860A), [&](Vector2 p) { return Quad(p, front); });
    Paint(b, Color::FromHex(0xE0BC12), [&](Vector2 p) { return Quad(p, front) + 4; });
    Paint(b, Color::FromHex(0xF6DC5A), [&](Vector2 p) { return Quad(p, top); });
    Paint(b, Color{1, 1, 1, 0.7f}, [&](Vector2 p) { return Capsule(p, {30, 88}, {50, 66}, 3); });
    return b;
}

Bitmap Wrench() {
    Bitmap b(kSize, kSize);
    const Color steel = Color::FromHex(0xD0D4DA);
    Paint(b, steel, [&](Vector2 p) {
        const float handle = Capsule(p, {34, 96}, {78, 52}, 10);
        const float head = Circle(p, {86, 42}, 24);
        const float jaw = Box(p, {98, 30}, {10, 16}, 0.785f);
        return std::max(std::min(handle, head), -jaw);
    });
    Paint(b, Color::FromHex(0x8A9099), [&](Vector2 p) { return Circle(p, {34, 96}, 4); });
    return b;
}

Bitmap Flag() {
    Bitmap b(kSize, kSize);
    Paint(b, Color::FromHex(0xC8C8C8), [&](Vector2 p) { return Capsule(p, {28, 16}, {28, 118}, 4); });
    // Checkered cloth, 4 × 3 squares.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const Color c = (row + col) % 2 == 0 ? Color::FromHex(0xF4F4F4) : Color::FromHex(0x1A1A1A);
            const Vector2 centre{40 + col * 20.0f, 26 + row * 20.0f};
            Paint(b, c, [&](Vector2 p) { return Box(p, centre, {10, 10}); });
        }
    }
    return b;
}

Bitmap Trophy() {
    Bitmap b(kSize, kSize);
    const Color gold = Color::FromHex(0xE0BC12);
    Paint(b, gold, [&](Vector2 p) {
        const float bowl = std::max(Circle(p, {64, 30}, 38), 14 - p.y);
        const float leftHandle = std::abs(Circle(p, {26, 42}, 14)) - 5;
        const float rightHandle = std::abs(Circle(p, {102, 42}, 14)) - 5;
        const float stem = Box(p, {64, 82}, {7, 16});
        const float base = Box(p, {64, 106}, {28, 8});
        return std::min({bowl, leftHandle, rightHandle, stem, base});
    });
    Paint(b, Color{1, 1, 1, 0.5f}, [&](Vector2 p) { return Capsule(p, {44, 24}, {50, 50}, 4); });
    return b;
}

}  // namespace

void DrawGameIcons(engine::SpriteLibrary& library) {
    library.Add("money", Coin());
    library.Add("gold", GoldBar());
    library.Add("wrench", Wrench());
    library.Add("flag", Flag());
    library.Add("trophy", Trophy());
}

/*
 * Measures how far a point lies from simple shapes and turns such distances into pixels. The shape
 * functions keep no state and return negative values inside, so callers can combine their results
 * with min, max and offsets before handing them over. Paint evaluates the combined function once
 * for each pixel and blends the colour over what the bitmap already holds, so the order of paint
 * calls decides what ends up on top.
 */
#include "game/content/IconShapes.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Bitmap.h"

using engine::Bitmap;
using engine::Color;
using engine::Vector2;

namespace IconShapes {

// Signed distances in pixels: negative inside.
float Circle(Vector2 p, Vector2 c, float r) {
    return glm::length(p - c) - r;
}

// Turns the point back by the angle, then folds it into one quadrant, so q is how far it lies past
// the sides. With half (10, 10), a point 13 to the right gives q = (3, -10) and distance 3; the
// centre gives (-10, -10) and -10.
float Box(Vector2 p, Vector2 c, Vector2 half, float angle) {
    const float s = std::sin(-angle), co = std::cos(-angle);
    Vector2 d = p - c;
    d = {d.x * co - d.y * s, d.x * s + d.y * co};
    const Vector2 q = glm::abs(d) - half;
    return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}

float Capsule(Vector2 p, Vector2 a, Vector2 b, float r) {
    const Vector2 pa = p - a, ba = b - a;
    // The nearest place on the segment, held between its ends, which rounds them off. The points a
    // and b must differ, or this divides zero by zero.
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
        // Tests one winding only: inside means on the same side of all four edges. If that fails,
        // the loop below tries the opposite sign for the other winding. A dented quad would fail
        // both.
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

// Inside the triangle a, b, c (either winding): the largest distance past its edges.
float Triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    const Vector2 corners[3] = {a, b, c};
    // The sign flips the edge normals so that they point outwards for either winding.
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
            // Samples at the pixel's centre. A distance of -0.5 or less gives full coverage, 0
            // gives half and 0.5 or more gives none.
            const float coverage = std::clamp(0.5f - distance({x + 0.5f, y + 0.5f}), 0.0f, 1.0f);
            if (coverage > 0.0f) b.Blend(x, y, {color.r, color.g, color.b, color.a * coverage});
        }
    }
}

}  // namespace IconShapes

#pragma once

#include <functional>

#include "engine/core/Math.h"

namespace engine {
struct Bitmap;
}

// Shapes the game's icons are drawn from, as signed distances in pixels (negative inside), and
// the painter that fills one antialiased over a pixel.
namespace IconShapes {

float Circle(engine::Vector2 p, engine::Vector2 c, float r);
// A box of half-size half round c, turned by angle (radians).
float Box(engine::Vector2 p, engine::Vector2 c, engine::Vector2 half, float angle = 0.0f);
float Capsule(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b, float r);
// A convex quad given clockwise or counter-clockwise.
float Quad(engine::Vector2 p, const engine::Vector2 (&v)[4]);
// Inside the triangle a, b, c (either winding): the largest distance past its edges.
float Triangle(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c);
void Paint(engine::Bitmap& b, engine::Color color,
           const std::function<float(engine::Vector2)>& distance);

}  // namespace IconShapes

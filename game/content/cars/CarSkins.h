#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/Bitmap.h"

namespace CarShapes {
struct CarShape;
}

// The paint schemes of the cars, drawn in code. A skin is one picture with three regions: the
// left side, the right side and the top of the car, each seen flat. Bodies and panels map their
// faces into it by where they are on the car (see Uv), so one picture paints every panel alike.
namespace CarSkins {

constexpr int kWidth = 512;
constexpr int kHeight = 384;

enum class Region { LeftSide, RightSide, Top };

// Where a point of the car lands in the picture. s runs from the nose (0) to the tail (1); t
// from the bottom (0) to the roof (1) on the sides, and from the left edge (0) to the right
// edge (1) on the top.
engine::Vector2 Uv(Region region, float s, float t);

enum class Scheme { Solid, TwoTone, Stripes, Flames, Numbers };
constexpr Scheme kSchemes[] = {Scheme::Solid, Scheme::TwoTone, Scheme::Stripes, Scheme::Flames,
                               Scheme::Numbers};

// The height the side regions span, from the ground up.
float SideHeight(const CarShapes::CarShape& shape);

// The skin of a car model in one scheme.
engine::Bitmap Draw(const CarShapes::CarShape& shape, Scheme scheme);

// The picture's name in the SpriteLibrary: "car" + N + "skin" + index.
std::string Name(int carNumber, int index);

// What the garage calls a scheme on a car model, after what it paints there: "Solid Yellow",
// "Black Top" (the accent over the paint), "Racing Stripes", "Flames", "Number 17".
std::string SchemeName(const CarShapes::CarShape& shape, Scheme scheme);
// A paint colour in a word: the nearest of the colours the game has names for.
std::string ColourName(engine::Color colour);

}  // namespace CarSkins

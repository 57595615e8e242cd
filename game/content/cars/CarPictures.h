#pragma once

#include "engine/graphics/Bitmap.h"

namespace engine {
class SpriteLibrary;
}
class GameConstants;
namespace CarShapes {
class Library;
}

// The pictures of the cars for the room screen and the garage: each model drawn from the meshes
// its template is made of, seen three-quarters from the front, in its solid paint on a soft
// ground shadow, on a transparent background.
namespace CarPictures {

inline constexpr int kWidth = 512;
inline constexpr int kHeight = 256;

// The picture of car N (catalogue position + 1); a number without a shape gets a plain grey
// stand-in car.
engine::Bitmap Draw(const CarShapes::Library& shapes, int carNumber);

// Puts every catalogue car's picture into the library under the car's image name, unless a
// picture of that name is there already; each is painted when first looked at.
void DrawAll(engine::SpriteLibrary& library, const GameConstants& catalogue,
             const CarShapes::Library& shapes);

}  // namespace CarPictures

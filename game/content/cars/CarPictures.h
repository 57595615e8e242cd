#pragma once

#include "engine/graphics/Bitmap.h"

namespace engine {
class SpriteLibrary;
}
class GameConstants;

// The pictures of the cars for the room screen and the garage: each model drawn from the meshes
// its template is made of, seen three-quarters from the front, in its solid paint on a soft
// ground shadow, on a transparent background.
namespace CarPictures {

inline constexpr int kWidth = 512;
inline constexpr int kHeight = 256;

// Whether car N (catalogue position + 1) has a model to draw.
bool HasModel(int carNumber);

// The picture of car N; a number without a model gets a plain grey stand-in car.
engine::Bitmap Draw(int carNumber);

// Puts every catalogue car's picture into the library under the car's image name, unless a
// picture of that name is there already; each is painted when first looked at.
void DrawAll(engine::SpriteLibrary& library, const GameConstants& catalogue);

}  // namespace CarPictures

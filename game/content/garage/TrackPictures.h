#pragma once

#include "engine/core/Math.h"
#include "engine/graphics/Bitmap.h"

namespace engine {
class SpriteLibrary;
}
class GameConstants;
struct track;
struct TrackLayout;

// The pictures of the track selection, the career race buttons and the room screen: a top-down
// map of each track's road or arena in the colour of its mode, drawn from its layout.
namespace TrackPictures {

inline constexpr int kWidth = 500;
inline constexpr int kHeight = 300;

// The map of one track; a track without a layout shows an empty map in its mode's colour.
engine::Bitmap Draw(const track& t, const TrackLayout* layout);
// Draws every catalogue track's picture into the library under the track's image name.
void DrawAll(engine::SpriteLibrary& library, const GameConstants& catalogue);

}  // namespace TrackPictures

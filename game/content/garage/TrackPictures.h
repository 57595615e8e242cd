#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/graphics/Bitmap.h"

namespace engine {
class SpriteLibrary;
}
class GameConstants;
struct track;
struct TrackLayout;

// The pictures of the track selection, the career race buttons and the room screen: a top-down
// map of each track's road or arena in the colour of its mode, drawn from its layout. The race
// screen's map is the same drawing without the caption band.
namespace TrackPictures {

inline constexpr int kWidth = 500;
inline constexpr int kHeight = 300;
inline constexpr int kMapWidth = 360;
inline constexpr int kMapHeight = 240;

// Where a point of the world (x east, z north) lies on the race screen's map: u across from the
// left edge, v down from the top edge, both 0..1 over the picture.
struct MapProjection {
    engine::Vector2 origin{0.5f};
    engine::Vector2 scale{0.0f};

    engine::Vector2 operator()(float x, float z) const {
        return {origin.x + x * scale.x, origin.y + z * scale.y};
    }
};

// The map of one track; a track without a layout shows an empty map in its mode's colour.
engine::Bitmap Draw(const track& t, const TrackLayout* layout);
// The race screen's map of one track, kMapWidth by kMapHeight, on a see-through ground.
engine::Bitmap DrawMap(const track& t, const TrackLayout* layout);
// How the world lands on DrawMap's picture; all points at the middle without a layout.
MapProjection MapProjectionOf(const TrackLayout* layout);
// The race screen's map of a track is kept under this name.
std::string MapSpriteName(const track& t);
// Puts every catalogue track's picture and race-screen map into the library, each painted when
// first looked at: the picture under the track's image name, the map under MapSpriteName.
void DrawAll(engine::SpriteLibrary& library, const GameConstants& catalogue);

}  // namespace TrackPictures

#pragma once

#include "engine/core/Math.h"

class TrackKit;

// Low-poly scenery pieces drawn into a track's shared batches (nothing here collides). Feet
// stand on the ground; yaw turns about +Y in degrees from north towards east.
namespace TrackProps {

// A repeatable number in [0, 1) for a pair of integers: scatter without a random generator.
float Hash01(int a, int b);

// A street lamp whose arm reaches towards `towards` (a horizontal direction).
void LampPost(TrackKit& kit, engine::Vector3 foot, engine::Vector3 towards);
void PalmTree(TrackKit& kit, engine::Vector3 foot, float height, int seed);
// A boulder about `size` across.
void Rock(TrackKit& kit, engine::Vector3 foot, float size, engine::Color color, int seed);
// A flat-topped butte with banded sides, `radius` across at its foot.
void Butte(TrackKit& kit, engine::Vector3 foot, float radius, float height, int seed);
void Container(TrackKit& kit, engine::Vector3 foot, float yaw, engine::Color color);
void Warehouse(TrackKit& kit, engine::Vector3 foot, engine::Vector3 size, float yaw,
               engine::Color walls, engine::Color roof);
// A harbour crane on four legs, its boom reaching along the yaw.
void GantryCrane(TrackKit& kit, engine::Vector3 foot, float yaw, engine::Color color);
void Boat(TrackKit& kit, engine::Vector3 at, float yaw, float length, engine::Color hull);
// A town block for the skyline: a box with a band of lit windows near the top.
void Building(TrackKit& kit, engine::Vector3 foot, engine::Vector3 size, float yaw,
              engine::Color color);
// A floodlight mast whose lamps face `towards`.
void Floodlight(TrackKit& kit, engine::Vector3 foot, float height, engine::Vector3 towards);
// A grandstand along yaw, facing its -Z side: rising rows of seats under a roof.
void Grandstand(TrackKit& kit, engine::Vector3 foot, float length, float yaw, engine::Color seats);

}  // namespace TrackProps

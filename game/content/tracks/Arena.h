#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "game/content/TrackLayouts.h"

class TrackKit;

// The pieces every arena is made of: a floor inside the wall polygon, the wall, the obstacles
// of the layout, the spawn points and the intro flight.
struct ArenaStyle {
    float wallHeight = 4.0f;
    float wallThickness = 1.5f;
    float holeRadius = 0.0f;  // a hole in the floor round the origin (0: none)
    engine::Color floor, floorLine, wall, wallTop, pile, ramp;
};

// The floor inside the wall polygon; the wall, drawn in two colour bands and colliding far
// above its top; scrap piles (static heaps), ramps and crate stacks where the layout puts them
// (pits are the track's own).
void BuildArena(TrackKit& kit, const TrackLayout& layout, const ArenaStyle& style);
// `count` spawn points round the floor at `share` of the way out to the wall, each facing the
// middle and clear of every obstacle; then the intro flight down to the player's point.
void PlaceArenaMarkers(TrackKit& kit, const TrackLayout& layout, int count, float share);
// A spawn point on the floor plan (x, z) and the way it faces.
struct ArenaSpawn {
    engine::Vector2 at;
    engine::Vector2 facing;
};
// The spawn points where the track puts them, in order (point 0 the player's); then the intro
// flight down to the player's point.
void PlaceArenaMarkers(TrackKit& kit, const std::vector<ArenaSpawn>& spawns);
// How far the wall stands from the origin in a direction (degrees from east, anticlockwise).
float WallRadius(const TrackLayout& layout, float angle);

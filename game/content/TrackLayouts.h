#pragma once

#include <vector>

#include "engine/core/Math.h"

// Each track's ground plan seen from above, in metres with x east and y north: what a track
// scene lays its road or arena along and what the track's picture shows.
struct TrackLayout {
    enum class Kind { Circuit, Arena };

    struct Obstacle {
        engine::Vector2 position;
        float radius = 0.0f;
    };

    Kind kind = Kind::Circuit;
    // Circuits: the road's centre as a closed loop of control points, driven in this order from
    // the first (the start line); the road follows a smooth curve through them.
    std::vector<engine::Vector2> controlPoints;
    float roadWidth = 14.0f;
    // Arenas: the wall round the floor, a convex or star-shaped polygon.
    std::vector<engine::Vector2> wall;
    // Things standing in the way: scrap piles, crate stacks, ramps.
    std::vector<Obstacle> obstacles;
    // The colour of the land round the road or arena.
    engine::Color ground;

    // The centre line as a smooth closed curve through the control points, `perSegment` points
    // between each pair; empty for arenas.
    std::vector<engine::Vector2> Centreline(int perSegment = 12) const;
};

// The layout of the track at catalogue position trackIndex, or nullptr when the game has none.
const TrackLayout* TrackLayoutFor(int trackIndex);

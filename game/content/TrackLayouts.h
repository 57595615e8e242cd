#pragma once

#include <vector>

#include "engine/core/Math.h"

// Each track's ground plan seen from above, in metres with x east and y north: what a track
// scene lays its road or arena along and what the track's picture shows. In the 3D world x is
// east and z north.
struct TrackLayout {
    enum class Kind { Circuit, Arena };

    struct Obstacle {
        enum class Type {
            ScrapPile,  // a static heap to bounce off
            Crates,     // a stack of breakable crates
            Ramp,       // a kicker, rising along `heading`
            Pit,        // a hole to fall into
        };
        engine::Vector2 position;
        float radius = 0.0f;
        Type type = Type::ScrapPile;
        float heading = 0.0f;  // degrees from north towards east
    };

    Kind kind = Kind::Circuit;
    // Circuits: the road's centre as a closed loop of control points, driven in this order from
    // the first (the start line); the road follows a smooth curve through them.
    std::vector<engine::Vector2> controlPoints;
    float roadWidth = 14.0f;
    // Arenas: the wall round the floor, a polygon star-shaped about the origin.
    std::vector<engine::Vector2> wall;
    // Things standing in the way: scrap piles, crate stacks, ramps, pits.
    std::vector<Obstacle> obstacles;
    // The colour of the land round the road or arena.
    engine::Color ground;

    // The centre line as a smooth closed curve through the control points, `perSegment` points
    // between each pair, starting at the first control point; empty for arenas. The curve is a
    // centripetal Catmull-Rom spline, which neither loops nor overshoots where control points
    // lie unevenly far apart.
    std::vector<engine::Vector2> Centreline(int perSegment = 12) const;
};

// The layout of the track at catalogue position trackIndex, or nullptr when the game has none.
const TrackLayout* TrackLayoutFor(int trackIndex);

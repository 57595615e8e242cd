#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

class TrackKit;

// A closed road's centre line, resampled evenly by distance, with a height along it.
class RoadPath {
  public:
    struct Frame {
        engine::Vector3 centre;   // on the road surface
        engine::Vector3 forward;  // horizontal, along the driving direction
        engine::Vector3 left;     // horizontal, to the driver's left
        float s = 0.0f;           // distance from the start line
    };

    // `loop` in layout metres (x east, y north), driven in order; `height` gives the road
    // surface's height at a distance s from the start.
    RoadPath(const std::vector<engine::Vector2>& loop, float step,
             const std::function<float(float)>& height);

    float length() const { return length_; }
    const std::vector<Frame>& samples() const { return samples_; }
    // The frame at a distance along the road (any value: it wraps round the lap).
    Frame At(float s) const;
    // Signed curvature at a distance (1 / radius, > 0 turning left), over a short stretch.
    float Curvature(float s) const;
    float Wrap(float s) const;

  private:
    std::vector<Frame> samples_;
    float length_ = 0.0f;
    float step_ = 1.0f;
};

enum class Side { Left, Right };

// What bounds the road on one side.
enum class Edge {
    Barrier,  // a wall cars bounce off
    Tyres,    // the same wall, faced with stacked tyres
    Rail,     // the same wall, drawn as a lighter railing (piers, bridges)
    Open,     // nothing: the kerb ends at a drop
};

struct EdgeSpan {
    float from = 0.0f, to = 0.0f;  // distances along the road; from > to wraps over the line
    Side side = Side::Left;
    Edge edge = Edge::Open;
};

struct RoadStyle {
    float width = 14.0f;  // the driven surface, kerb to kerb
    float kerbWidth = 1.2f;
    float shoulderWidth = 1.5f;  // between the kerb and the wall
    float wallHeight = 1.1f;     // as drawn; the collision wall stands much higher
    float wallThickness = 0.6f;
    float kerbBelowRadius = 90.0f;  // corners tighter than this get red and white kerbs
    engine::Color asphalt, line, kerbA, kerbB, shoulder, wallA, wallB, rail, side, tyre, tyreBand;
    // Elevated stretches draw their side faces down to this height.
    float baseHeight = 0.0f;
    std::vector<EdgeSpan> edges;  // where a side differs from the Barrier default

    // Distance from the centre line to the wall's inner face.
    float WallOffset() const { return width * 0.5f + kerbWidth + shoulderWidth; }
};

// The road along the path: surface, centre and edge lines, kerbs, shoulders, walls (drawn and
// colliding), and side faces wherever the road stands above baseHeight; the start line
// chequered across at s = 0.
void BuildRoad(TrackKit& kit, const RoadPath& path, const RoadStyle& style);

// Which edge bounds a side at a distance along the road.
Edge EdgeAt(const RoadStyle& style, const RoadPath& path, Side side, float s);

// A kicker across the whole road at s: rises to `height` over `length`, then drops back.
void BuildJump(TrackKit& kit, const RoadPath& path, const RoadStyle& style, float s, float length,
               float height);

// The lap-race markers along the road: checkpoints (entry 0 on the start line), the computer
// drivers' waypoints every `waypointStep` metres, and the starting grid behind the line, its
// front row (the pole car; the player's car half a row back beside it) `gridFrontRow` metres
// behind it.
void PlaceLapMarkers(TrackKit& kit, const RoadPath& path, const RoadStyle& style,
                     int checkpointCount, float waypointStep, float gridFrontRow);

// The longest stretch of road (from, to; to < from when it wraps over the line) along which
// `inside` holds for the centre line; {0, 0} when it holds nowhere.
std::pair<float, float> LongestStretch(const RoadPath& path,
                                       const std::function<bool(const RoadPath::Frame&)>& inside);
// Spans facing the outside of every corner tighter than `radius` with tyres, reaching `margin`
// metres before and after it.
std::vector<EdgeSpan> TyresOutsideCorners(const RoadPath& path, float radius, float margin);
// Horizontal distance from a point to the road's centre line.
float DistanceToRoad(const RoadPath& path, engine::Vector3 point);
// The intro flight of a lap track: high over the track, down past the grid, to behind the
// player's car on spawn point 0.
void PlaceLapCamera(TrackKit& kit, const RoadPath& path);

// A smooth rise and fall: 0 before `start`, `top` from start + ramp to end - ramp, 0 after end.
float Plateau(float s, float start, float end, float ramp, float top);

#pragma once

#include <vector>

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine

// The static world of one track: road or arena, walls, scenery, light and sky, and the marked
// places a race scene needs. Built under one root object, "TrackWorld", in the scene being built
// (or the active one).
//
// Every marker is an object of its own under the root, so the race scene can keep Transforms:
//   "Respawns/Respawn<i>"          spawn points, standing on the ground, facing the way to go
//   "Checkpoints/Checkpoint<i>"    trigger boxes tagged "checkpoint" across the road (lap tracks)
//   "Waypoints/Waypoint<i>"        the computer drivers' path round the lap (lap tracks)
//   "CameraTargets/CameraTarget<i>" the intro flight, each looking where the camera should
//   "DeathTriggers/..."            trigger boxes tagged "deathTrigger"
//   "Blocks/..."                   breakable block structures: stacks of light rigid boxes
struct TrackWorld {
    engine::GameObject* root = nullptr;
    // A lap circuit (checkpoints and waypoints) rather than an arena.
    bool laps = false;
    // At least 6. Point 0 is the player's. Lap tracks: the grid behind the start line, points 1..
    // from the front row back with the player's in the third row beside point 5. Arenas: spread
    // round the floor facing its middle.
    std::vector<engine::Transform*> respawns;
    // Lap tracks: in driving order, entry 0 on the start and finish line. Empty on arenas.
    std::vector<engine::Transform*> checkpoints;
    // Lap tracks: a closed path along the road in driving order, for
    // AiDriver::SetWaypoints (pass radius 10). Empty on arenas.
    std::vector<engine::Transform*> waypoints;
    // The intro flight: from high over the track down to behind the player's car.
    std::vector<engine::Transform*> cameraTargets;
    // Water, drops and the catch-all far below the world (always the last entry).
    std::vector<engine::Transform*> deathTriggers;
    // The rigid boxes of the breakable structures (arenas).
    std::vector<engine::GameObject*> blocks;
    // Lap tracks: the length of the road's centre line round one lap, metres.
    float lapLength = 0.0f;
};

// Builds the world of the track at catalogue position trackIndex (0 Harbor Ring, 1 Red Canyon,
// 2 Scrapyard Bowl, 3 The Pit). It also sets the engine's RenderSettings (sky, ambient light,
// fog) for the track while the world exists, and puts back what was there when the root is
// destroyed. An index without a world gives an empty TrackWorld (root null) and builds nothing.
TrackWorld BuildTrackWorld(engine::Engine& engine, int trackIndex);

#pragma once

#include "engine/core/Math.h"

class TrackKit;

// A breakable structure: a pyramid of light crates, each a rigid body with the game's breakable
// block behaviour (blockScript), standing on the floor round `centre` within `radius`. The
// crates go under the root's "Blocks" and into the TrackWorld's blocks.
void BuildCrateStack(TrackKit& kit, engine::Vector3 centre, float radius, int seed);

// Size and mass of one crate.
inline constexpr float kCrateSize = 1.2f;
inline constexpr float kCrateMass = 40.0f;

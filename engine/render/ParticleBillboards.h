#pragma once

#include "engine/core/Math.h"

namespace engine {

class ParticleSystem;
class WorldQuadBatch;

// The camera's axes in the world, which billboards are built from.
struct BillboardAxes {
    Vector3 right{1, 0, 0};
    Vector3 up{0, 1, 0};
    Vector3 forward{0, 0, 1};
};

// Appends a system's live particles to the batch (with whatever texture and blending the batch
// uses now) as quads facing the camera: rolled by their rotation, or with velocityStretch > 0
// stretched along their velocity as seen on screen. Local-space particles go through the
// object's matrix. Returns how many were added.
int AddParticleBillboards(const ParticleSystem& system, const BillboardAxes& camera, Color tint,
                          WorldQuadBatch& batch);

}  // namespace engine

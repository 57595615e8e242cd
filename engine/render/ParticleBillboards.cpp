/*
 * Turns each visible particle into a world-space quad for the batch, in the system's own order and
 * without sorting. A quad is a centre and two half-extent vectors, taken from the on-screen
 * velocity when there is enough of it and otherwise from the camera's axes turned by the
 * particle's roll.
 */
#include "engine/render/ParticleBillboards.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/render/WorldQuadBatch.h"

namespace engine {

int AddParticleBillboards(const ParticleSystem& system, const BillboardAxes& camera, Color tint,
                          WorldQuadBatch& batch) {
    const auto& particles = system.particles();
    if (particles.empty()) return 0;
    const bool local = system.simulationSpace == ParticleSystem::SimulationSpace::Local;
    const Matrix4 toWorld = local ? system.transform().localToWorldMatrix() : Matrix4(1.0f);
    // The upper 3x3 leaves out translation, so a velocity is turned and scaled but not shifted.
    const glm::mat3 directionToWorld(toWorld);
    const bool stretched = system.velocityStretch > 0.0f;

    int added = 0;
    for (const Particle& p : particles) {
        if (p.size <= 0.0f || p.color.a <= 0.0f) continue;
        const Vector3 position =
            local ? Vector3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
        // Size does not go through the object's matrix: scaling the object spreads its local
        // particles without enlarging them.
        const float half = p.size * 0.5f;
        Vector3 across, along;  // half extents of the quad
        Vector3 centre = position;
        bool placed = false;
        if (stretched) {
            const Vector3 velocity = local ? directionToWorld * p.velocity : p.velocity;
            // The velocity as it shows on screen: what points at the camera does not stretch.
            const Vector3 onScreen = velocity - camera.forward * glm::dot(velocity, camera.forward);
            const float screenSpeed = glm::length(onScreen);
            // Seen almost end on, the velocity gives no usable axis to divide out, so the particle
            // falls back to the rolled quad.
            if (screenSpeed > 1e-4f) {
                const Vector3 axis = onScreen / screenSpeed;
                // Size 0.2, speed 10 and stretch 0.05 give half 0.1 and extra 0.5: the quad
                // reaches 0.35 either way from a centre moved back 0.25, so 0.1 ahead of the
                // particle and 0.6 behind.
                const float extra = glm::length(velocity) * system.velocityStretch;
                along = axis * (half + extra * 0.5f);
                across = glm::cross(camera.forward, axis) * half;
                // The head stays at the particle; the streak trails behind it.
                centre = position - axis * (extra * 0.5f);
                placed = true;
            }
        }
        if (!placed) {
            const float radians = glm::radians(p.rotation);
            const float c = std::cos(radians), s = std::sin(radians);
            // At 0 degrees across is right and along is up; at 90 across is up and along is minus
            // right.
            across = (camera.right * c + camera.up * s) * half;
            along = (camera.up * c - camera.right * s) * half;
        }
        // The corners run around the outline, not in rows.
        const Vector3 corners[4] = {centre - across - along, centre + across - along,
                                    centre + across + along, centre - across + along};
        const Color color{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b,
                          p.color.a * tint.a};
        batch.Add(corners, color);
        ++added;
    }
    return added;
}

}  // namespace engine

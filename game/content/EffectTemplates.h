#pragma once

namespace engine {
class Engine;
}

// Registers the effect templates the game instantiates by name:
//   "smoke"       grey rising puffs, looping (light damage)
//   "blackSmoke"  thick black smoke, looping (heavy damage)
//   "fire"        orange flames, looping
//   "sparks"      a short yellow burst (scrapes, hits), destroys itself when done
//   "explosion1", "explosion2", "explosion3"
//                 a flash, a fireball, debris and smoke, in three variations; one-shot,
//                 destroy themselves when done
//   "glassShards" a one-shot burst of glinting shards falling, destroys itself when done
// Looping effects rise along world up; attach them under the burning object (they simulate in
// world space, so the smoke trails behind a moving car). Burst effects spray around their
// local +Y: instantiate them rotated so +Y is the surface normal.
void RegisterEffectTemplates(engine::Engine& engine);

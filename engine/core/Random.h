#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Math.h"

namespace engine {

// The one seeded random generator of a run (--seed makes a run repeatable).
// Draws do not depend on the standard library's distributions, so a seed gives the same
// sequence everywhere.
class Random {
  public:
    explicit Random(uint64_t seed = 0) : generator_(seed) {}

    void Seed(uint64_t seed) { generator_.seed(seed); }
    // Uniform integer with min <= n < maxExclusive; gives min when the range is empty.
    int Range(int min, int maxExclusive);
    // Uniform float with min <= x <= max.
    float Range(float min, float max);
    // Uniform float in [0, 1).
    float Value();
    // A unit vector in a uniformly random direction: every patch of the sphere equally likely.
    Vector3 OnUnitSphere();

  private:
    std::mt19937_64 generator_;
};

}  // namespace engine

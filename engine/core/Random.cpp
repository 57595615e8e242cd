#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Rejection sampling keeps the draw exactly uniform.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t draw;
    do {
        draw = generator_();
    } while (draw >= limit);
    return static_cast<int>(min + static_cast<int64_t>(draw % span));
}

float Random::Value() {
    // 24 random bits give every float in [0, 1) a step of 2^-24.
    return static_cast<float>(generator_() >> 40) * (1.0f / 16777216.0f);
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

Vector3 Random::OnUnitSphere() {
    // The height is uniform on a sphere (Archimedes' hat-box), and so is the turn about it.
    constexpr float kTwoPi = 6.28318530717958647692f;
    const float z = Range(-1.0f, 1.0f);
    const float turn = Value() * kTwoPi;
    const float across = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {across * std::cos(turn), across * std::sin(turn), z};
}

}  // namespace engine

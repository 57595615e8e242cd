#pragma once

#include <cstdint>

namespace engine {

// The engine's clock. Game time (`time`, `deltaTime`) runs at `timeScale`; a scale of 0 freezes
// physics, game-time waits and everything that moves by deltaTime.
struct Time {
    double time = 0.0;                // game time since start, seconds
    double unscaledTime = 0.0;        // real frame time since start
    double timeSinceLevelLoad = 0.0;  // game time since the active scene was activated
    float deltaTime = 0.0f;           // this frame's game time (the fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long hitch is not caught up in one frame
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine

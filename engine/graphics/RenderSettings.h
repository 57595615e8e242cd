#pragma once

#include "engine/core/Math.h"

namespace engine {

// Scene-wide look, a service (engine.Provide / engine.Get): the sky gradient behind Sky
// cameras, hemisphere ambient light and distance fog. Defaults: a warm late afternoon; the
// renderer uses them when no RenderSettings is provided.
struct RenderSettings {
    Color skyTop = Color::FromHex(0x3E78C4);
    Color skyHorizon = Color::FromHex(0xF4B77E);
    Color groundAmbient = Color::FromHex(0x5C4A3C);  // ambient from below
    Color skyAmbient = Color::FromHex(0x9DB3D6);     // ambient from above
    float ambientIntensity = 0.6f;
    Color fogColor = Color::FromHex(0xE9BE94);
    bool fog = true;
    // Fog starts at this fraction of the camera's far clip and is full at the far clip.
    float fogStartFraction = 0.3f;
};

}  // namespace engine

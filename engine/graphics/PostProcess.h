#pragma once

#include "engine/core/Component.h"

namespace engine {

// A full-screen effect on the camera of the same object, drawn while active and enabled.
// The game switches it off (SetEnabled(false)) where it costs too much.
class PostProcess : public Component {
  public:
    float bloomStrength = 0.5f;
    float bloomThreshold = 0.8f;  // brightness above which pixels glow
    float vignette = 0.25f;       // darkening toward the corners, 0..1
    float saturation = 1.15f;     // 1 = unchanged
    float contrast = 1.05f;       // 1 = unchanged
};

}  // namespace engine

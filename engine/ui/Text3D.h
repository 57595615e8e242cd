#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Text placed in the world at its object's transform (names over cars, signs), facing +Z.
class Text3D : public Component {
  public:
    std::string text;
    Color color;
    // Scales the glyphs in the world; fontSize chooses the glyph resolution.
    float characterSize = 1;
    int fontSize = 48;

    // Listed with what the renderer draws while active and enabled.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

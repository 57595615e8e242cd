#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A light shining from the object. Directional and spot lights shine along the transform's
// +Z; point and spot lights fall off to nothing at `range`.
class Light : public Component {
  public:
    enum class Type { Directional, Point, Spot };

    Type type = Type::Directional;
    Color color;
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;  // full cone angle, degrees
    bool shadows = true;      // only the strongest directional light casts them

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

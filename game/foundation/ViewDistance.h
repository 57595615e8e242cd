#pragma once

#include "engine/core/Component.h"

// Beside the race camera: sets the camera's far clip from the player's view distance
// ("cameraDistance") when the scene starts.
class ViewDistance : public engine::Component {
  public:
    // Used when the store holds no usable distance.
    static constexpr float kDefaultDistance = 800.0f;

    void Awake() override;
};

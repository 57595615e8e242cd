#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace engine {
class Image;
}

// The boot scene's controller: resets the garage's opening panel to the player-name panel and
// loads the garage in the background behind a progress bar.
class FirstScene : public engine::Component {
  public:
    float percent = 0.0f;
    std::shared_ptr<engine::AsyncOperation> async;
    engine::Image* progressImage = nullptr;  // set by the scene

    void Start() override;
    void Update() override;
};

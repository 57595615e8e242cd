#pragma once

#include "engine/core/Component.h"

namespace engine {

// Where 3D sounds are heard from: its object's position, with its right (+X) as the right ear.
class AudioListener : public Component {
  public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

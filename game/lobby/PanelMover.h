#pragma once

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

// Shows and hides the lobby's panels with the opacity fade. A panel is switched on before it
// fades in and switched off once it has faded out, so whatever stands on it stops while it is
// away and sets itself up again when it comes back. A fade still running on the same panel is
// stopped first. Sits on an object that is never hidden, so the fades it owns run to the end.
class PanelMover : public engine::Component {
  public:
    void Move(engine::GameObject* panel, bool visible);

  private:
    std::vector<std::pair<engine::Ref<engine::GameObject>, engine::RoutineId>> fades_;
};

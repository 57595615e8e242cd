#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {
class Engine;
class Selectable;
}  // namespace engine

namespace automation {

// Whether a control would take a press now, the way a player's finger would find it.
struct InputProbe {
    bool takesInput = false;
    engine::Vector2 point{0.0f, 0.0f};  // the centre of the control's rect, canvas units
    std::string topmost;                // the element taking input there, or "nothing"
};

// A control takes input when it is the topmost element taking input at the centre of its rect
// (interactable now, not covered, under no fade group that forbids it).
InputProbe ProbeInput(engine::Engine& engine, const engine::Selectable& control);

}  // namespace automation

#pragma once

#include "engine/core/Component.h"

namespace engine {

class Button;
class Engine;

// Keyboard shortcuts of a panel: Enter presses its confirm button, Escape its cancel button.
// Only the topmost panel that takes input now answers, so a dialog over a menu gets the keys.
class DialogKeys : public Component {
  public:
    Button* confirmButton = nullptr;
    Button* cancelButton = nullptr;
};

// The DialogKeys of the topmost active panel whose fade groups let it take input; nullptr when
// none does. Walks the UI, so it is for key presses, not for every frame.
DialogKeys* TopmostDialog(Engine& engine);

}  // namespace engine

#pragma once

#include "engine/core/Component.h"

namespace engine {

// Stacks the shown children of its object from its top down, in child order, `spacing` apart
// and `padding` in from its top and bottom. Each child keeps its own height and takes the
// object's width (less `padding` at each side); with fitHeight the object's height becomes
// what the stack needs, so a scrolling window knows how far it can go (for an object whose top
// and bottom are tied to one anchor height, as ScrollRect::SetContent ties its content).
class VerticalLayout : public Component {
  public:
    float spacing = 10;
    float padding = 0;
    bool fitHeight = true;

    // Places the children now (it runs every LateUpdate by itself).
    void Arrange();
    void LateUpdate() override { Arrange(); }
};

}  // namespace engine

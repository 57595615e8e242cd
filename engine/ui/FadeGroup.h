#pragma once

#include "engine/core/Component.h"

namespace engine {

class GameObject;

// An opacity group over a subtree: alpha multiplies down the tree; interactable and
// blocksRaycasts are ANDed down the tree. A disabled group has no effect.
class FadeGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Product of the alphas of the enabled groups on the object and above it.
float EffectiveAlpha(const GameObject& object);
// False when an enabled group on the object or above it is not interactable.
bool GroupsAllowInteraction(const GameObject& object);
// False when an enabled group on the object or above it lets raycasts through.
bool GroupsBlockRaycasts(const GameObject& object);

}  // namespace engine

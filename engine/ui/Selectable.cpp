/*
 * Combines the element's own switch, its active state and its groups' permission.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/FadeGroup.h"

namespace engine {

bool Selectable::IsInteractableNow() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

}  // namespace engine

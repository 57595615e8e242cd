/*
 * Runs the click listeners, and ignores a press while not interactable.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Press() {
    if (IsInteractableNow()) onClick.Invoke();
}

}  // namespace engine

#include "engine/ui/DialogKeys.h"

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/HitTest.h"

namespace engine {
namespace {

// The last answering DialogKeys in drawing order below object: the one drawn on top.
void FindTopmost(GameObject& object, DialogKeys*& topmost) {
    if (!object.activeInHierarchy()) return;
    if (auto* keys = object.GetComponent<DialogKeys>()) {
        if (keys->enabled() && GroupsAllowInteraction(object) && GroupsBlockRaycasts(object)) {
            topmost = keys;
        }
    }
    for (Transform* child : object.transform().children())
        FindTopmost(child->gameObject(), topmost);
}

}  // namespace

DialogKeys* TopmostDialog(Engine& engine) {
    DialogKeys* topmost = nullptr;
    for (Canvas* canvas : CanvasesBottomToTop(engine)) FindTopmost(canvas->gameObject(), topmost);
    return topmost;
}

}  // namespace engine

#include "engine/ui/HitTest.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

// Objects that are going away at the end of the frame no longer take input.
bool Live(const GameObject& object) {
    return object.activeInHierarchy() && !object.destroyRequested();
}

void CollectCanvases(GameObject& object, std::vector<Canvas*>& found) {
    if (!Live(object)) return;
    if (auto* canvas = object.GetComponent<Canvas>(); canvas && canvas->isActiveAndEnabled()) {
        found.push_back(canvas);
        return;  // a canvas inside it belongs to this one's tree
    }
    for (Transform* child : object.transform().children()) {
        CollectCanvases(child->gameObject(), found);
    }
}

bool LetsRaycastsThrough(const GameObject& object) {
    for (const FadeGroup* group : object.GetComponents<FadeGroup>()) {
        if (group->enabled() && !group->blocksRaycasts) return true;
    }
    return false;
}

// The hit graphics' objects under a canvas in drawing order (parents before their children,
// children in order), so the last one is on top.
void CollectHits(GameObject& object, Vector2 point, std::vector<GameObject*>& hits) {
    if (!Live(object) || LetsRaycastsThrough(object)) return;
    const auto* rect = object.GetComponent<RectTransform>();
    if (rect) {
        for (const Graphic* graphic : object.GetComponents<Graphic>()) {
            if (graphic->raycastTarget && graphic->isActiveAndEnabled() &&
                rect->CanvasRect().Contains(point)) {
                hits.push_back(&object);
                break;
            }
        }
    }
    for (Transform* child : object.transform().children()) {
        CollectHits(child->gameObject(), point, hits);
    }
}

}  // namespace

std::vector<Canvas*> CanvasesBottomToTop(Engine& engine) {
    std::vector<Canvas*> canvases;
    for (Scene* scene : {&engine.scenes().activeScene(), &engine.scenes().persistentScene()}) {
        for (GameObject* root : scene->roots()) CollectCanvases(*root, canvases);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return canvases;
}

GameObject* RaycastUi(Engine& engine, Vector2 canvasPoint) {
    const std::vector<Canvas*> canvases = CanvasesBottomToTop(engine);
    std::vector<GameObject*> hits;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        hits.clear();
        CollectHits((*it)->gameObject(), canvasPoint, hits);
        if (!hits.empty()) return hits.back();
    }
    return nullptr;
}

Selectable* InputTargetAt(Engine& engine, Vector2 canvasPoint) {
    GameObject* hit = RaycastUi(engine, canvasPoint);
    if (!hit) return nullptr;
    Selectable* target = hit->GetComponentInParent<Selectable>();
    return target && target->IsInteractableNow() ? target : nullptr;
}

}  // namespace engine

#include "engine/ui/HitTest.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipRect.h"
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

// A rect grown around its centre by a factor.
Rect Grown(const Rect& rect, float factor) {
    const Vector2 size{rect.width * factor, rect.height * factor};
    const Vector2 centre = rect.center();
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

// How far a point lies outside a rect (0 inside).
float DistanceOutside(const Rect& rect, Vector2 point) {
    const Vector2 nearest = glm::clamp(point, rect.min(), rect.max());
    return glm::length(point - nearest);
}

// What a point hits under one canvas, in drawing order (parents before their children,
// children in order), so later is on top.
struct CanvasHits {
    Vector2 point{0, 0};
    float touchScale = 1;       // touch targets are taken this much larger than drawn
    int order = 0;              // drawing position of the next graphic
    GameObject* top = nullptr;  // the topmost graphic whose drawn rect holds the point
    int topOrder = -1;
    // Interactable touch targets whose grown rect holds the point, with their drawing position
    // and how far outside their drawn rect the point is.
    struct Near {
        GameObject* object;
        int order;
        float distance;
    };
    std::vector<Near> near;
};

// clip: the part of the canvas that the clip rects above the object leave (nullptr: all of it).
// Nothing is hit outside it.
void CollectHits(GameObject& object, CanvasHits& hits, const Rect* clip) {
    if (!Live(object) || LetsRaycastsThrough(object)) return;
    const auto* rect = object.GetComponent<RectTransform>();
    Rect clipped;
    if (rect && object.GetComponent<ClipRect>()) {
        clipped = clip ? Intersection(*clip, rect->CanvasRect()) : rect->CanvasRect();
        clip = &clipped;
    }
    // Everything below a clip that misses the point stays out of reach.
    if (clip && !clip->Contains(hits.point)) return;
    if (rect) {
        for (const Graphic* graphic : object.GetComponents<Graphic>()) {
            if (!graphic->raycastTarget || !graphic->isActiveAndEnabled()) continue;
            const int order = hits.order++;
            const Rect drawn = rect->CanvasRect();
            if (drawn.Contains(hits.point)) {
                hits.top = &object;
                hits.topOrder = order;
            } else if (hits.touchScale > 1) {
                const auto* target = object.GetComponent<Selectable>();
                if (target && target->IsInteractableNow() &&
                    Grown(drawn, hits.touchScale).Contains(hits.point)) {
                    hits.near.push_back({&object, order, DistanceOutside(drawn, hits.point)});
                }
            }
            break;
        }
    }
    for (Transform* child : object.transform().children()) {
        CollectHits(child->gameObject(), hits, clip);
    }
}

// A press on a touch target itself wins; else the nearest touch target drawn above whatever
// was hit (nothing hides it there) whose grown rect holds the point; else the graphic hit.
GameObject* Resolve(const CanvasHits& hits) {
    if (hits.top && hits.top->GetComponentInParent<Selectable>()) return hits.top;
    const CanvasHits::Near* best = nullptr;
    for (const CanvasHits::Near& near : hits.near) {
        if (near.order <= hits.topOrder) continue;
        if (!best || near.distance < best->distance) best = &near;
    }
    return best ? best->object : hits.top;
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
    const float touchScale = CanvasScreen::Of(engine).touchScale();
    CanvasHits hits;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        hits = CanvasHits{};
        hits.point = canvasPoint;
        hits.touchScale = touchScale;
        CollectHits((*it)->gameObject(), hits, nullptr);
        if (GameObject* hit = Resolve(hits)) return hit;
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

#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Canvas;
class Engine;
class GameObject;
class Selectable;

// The active, enabled root canvases of the active scene and the kept objects, from bottom to
// top: by sortOrder, ties in scene order.
std::vector<Canvas*> CanvasesBottomToTop(Engine& engine);

// The topmost Graphic with raycastTarget whose rect contains the point, among active canvases
// (higher sortOrder on top; within a canvas later in depth-first child order is on top). Only
// graphics that are active and enabled count; graphics under a FadeGroup that does not block
// raycasts are skipped, and so are graphics below a ClipRect whose rect does not hold the point.
// Returns the graphic's object, or nullptr.
// On screens narrower than 16:9, where the canvas shows its elements smaller against the
// screen's shorter side, a touch target (a graphic with an interactable Selectable of its own)
// also takes points within its rect grown by CanvasFit::touchScale, when no touch target holds
// the point itself and nothing drawn above it does; the nearest such target wins.
GameObject* RaycastUi(Engine& engine, Vector2 canvasPoint);

// The Selectable that takes a press at the point: from the topmost graphic up through its
// parents to the first Selectable. nullptr when there is none or it is not interactable now
// (a non-interactable button on top still swallows the pointer: nothing below it is hit).
Selectable* InputTargetAt(Engine& engine, Vector2 canvasPoint);

}  // namespace engine

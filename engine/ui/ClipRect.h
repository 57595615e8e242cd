#pragma once

#include "engine/core/Component.h"

namespace engine {

struct Rect;
class GameObject;

// Cuts what is drawn below its object to the object's rect, and what the pointer can hit there:
// a scrolling list shows and takes presses only inside its window, and a field's long text
// stays inside the field. Clip rects nest: below two of them only their overlap shows.
class ClipRect : public Component {};

// The overlap of two rects (empty, of zero size, when they do not meet).
Rect Intersection(const Rect& a, const Rect& b);

}  // namespace engine

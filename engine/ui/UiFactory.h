#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {

class Engine;
class GameObject;
class RectTransform;
class Transform;

// Where a built element goes in its parent. The anchor is a point of the parent's rect
// (0..1 on each axis) and also the element's own pivot, so the position is the distance from
// that point of the parent to the same point of the element: anchor {0, 1} with position
// {20, -20} puts the element's top-left corner 20 units in from the parent's top-left corner.
// stretch fills the parent and ignores anchor, position and size.
struct UiRect {
    Vector2 anchor{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{100, 100};
    bool stretch = false;
};

// Builders that lay out screens in code. Each creates a named child under the parent
// (nullptr: a root of the scene being built) with a RectTransform set from the UiRect, and
// returns its object.
void ApplyUiRect(RectTransform& rect, const UiRect& layout);

// A root object with Canvas and a RectTransform covering the canvas.
GameObject* CreateCanvas(Engine& engine, std::string name, int sortOrder = 0);
// Image (plain background colour) and a FadeGroup, to show, hide and fade as one.
GameObject* CreatePanel(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                        Color background);
GameObject* CreateText(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                       std::string text, int fontSize);
GameObject* CreateImage(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                        std::string sprite, Color color);
// Image and Button, with a child "Text" showing the label.
GameObject* CreateButton(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                         std::string label);
// Image and InputField, with children "Text" (the field's textComponent) and "Placeholder"
// (shown while the field is empty).
GameObject* CreateInputField(Engine& engine, Transform* parent, std::string name,
                             const UiRect& rect, std::string placeholder = "");
// Image (the track) and Slider, with children "Fill" and "Handle".
GameObject* CreateSlider(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                         float min, float max, float value);
// Image (the box) and Toggle, with a child "Checkmark" shown only while it is on.
GameObject* CreateToggle(Engine& engine, Transform* parent, std::string name, const UiRect& rect,
                         bool isOn);

}  // namespace engine

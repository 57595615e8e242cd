#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {
class Button;
class Engine;
class GameObject;
class Image;
class Text;
}  // namespace engine

// Reaching the garage's buttons and labels by the names the scene gives them.
namespace GarageUi {

// The button on the first active object of that name.
engine::Button* ButtonNamed(engine::Engine& engine, std::string_view name);
// The button on the first object of that name below root, at any depth.
engine::Button* ButtonBelow(engine::GameObject* root, std::string_view name);
engine::Text* TextBelow(engine::GameObject* root, std::string_view name);
engine::Image* ImageBelow(engine::GameObject* root, std::string_view name);

void SetInteractable(engine::Button* button, bool interactable);
// Removes every click action of the button and adds this one.
void Bind(engine::Button* button, std::function<void()> action);
void SetText(engine::Text* label, std::string text);
// The text of the first active object of that name, on it or below it.
void SetTextNamed(engine::Engine& engine, std::string_view name, std::string text);
// Switches the first object of that name below root on or off.
void SetActiveBelow(engine::GameObject* root, std::string_view name, bool active);

// Prices are grey in money and gold in gold.
engine::Color CurrencyColour(bool gold);

}  // namespace GarageUi

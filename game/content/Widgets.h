#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/UiFactory.h"

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine

// Screen pieces the game's scenes share, in the game's style.
namespace Widgets {

// A panel that starts hidden (opacity 0, not taking input) until its controller fades it in.
engine::GameObject* HiddenPanel(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect, engine::Color background);
// A button in the accent colour (or another) whose click calls action.
engine::GameObject* Button(engine::Engine& e, engine::Transform* parent, std::string name,
                           const engine::UiRect& rect, std::string label,
                           std::function<void()> action, engine::Color color);
// A horizontal progress bar: a dark track and a filled image child "Fill" at 0.
engine::GameObject* ProgressBar(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect);

}  // namespace Widgets

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {
class Engine;
}

// How scripts name objects. "Play" is the first active object of that name the engine finds;
// "Garage/Shop/Buy" is the first active "Shop" anywhere below that, then the first active "Buy"
// anywhere below that "Shop", depth first in child order. A path may start with "@player", the
// player's car, or "@car:NICKNAME", the newest networked car of that player in the scene.
namespace automation {

inline constexpr const char* kPlayerCarName = "@player";
inline constexpr const char* kNetworkedCarPrefix = "@car:";

// The object a path's first name stands for: one of the names above, else the first active
// object of that name.
engine::GameObject* ResolveFirstName(const engine::Engine& engine, std::string_view name);

// Splits a path into its names; false when the path or one of its names is empty.
bool SplitPath(std::string_view path, std::vector<std::string>& names);

// The first active object of that name strictly below root, depth first in child order.
engine::GameObject* FindBelow(const engine::GameObject& root, std::string_view name);

// The object the path names, or nullptr.
engine::GameObject* ResolvePath(const engine::Engine& engine, std::string_view path);

// The component a command reads at an object: its own, else the first one on an active object
// below it, depth first (a button's label is its Text).
template <class T>
T* FindComponentAt(const engine::GameObject& object) {
    return object.GetComponentInChildren<T>();
}

}  // namespace automation

#include "app/automation/PathResolver.h"

#include "engine/core/Engine.h"

namespace automation {

bool SplitPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string_view name = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (name.empty()) return false;
        names.emplace_back(name);
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

engine::GameObject* FindBelow(const engine::GameObject& root, std::string_view name) {
    for (engine::Transform* child : root.transform().children()) {
        engine::GameObject& object = child->gameObject();
        if (!object.activeInHierarchy()) continue;
        if (object.name() == name) return &object;
        if (engine::GameObject* found = FindBelow(object, name)) return found;
    }
    return nullptr;
}

engine::GameObject* ResolvePath(const engine::Engine& engine, std::string_view path) {
    std::vector<std::string> names;
    if (!SplitPath(path, names)) return nullptr;
    engine::GameObject* object = engine.Find(names.front());
    for (size_t i = 1; object && i < names.size(); ++i) object = FindBelow(*object, names[i]);
    return object;
}

}  // namespace automation

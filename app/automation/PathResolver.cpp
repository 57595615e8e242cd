/*
 * Finds the scene object a script path stands for. ResolvePath has SplitPath cut the path at its
 * slashes, ResolveFirstName turns the first name into a starting object, and FindBelow then runs
 * once per further name from the object found last. A name that finds nothing ends the walk with
 * nullptr.
 */
#include "app/automation/PathResolver.h"

#include "engine/core/Engine.h"
#include "engine/vehicle/VehicleController.h"
#include "game/online/NetworkedObjects.h"

namespace automation {

bool SplitPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string_view name = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty path, "/Shop", "Shop//Buy" and "Shop/" all fail here; names may by then hold
        // the ones before the gap.
        if (name.empty()) return false;
        names.emplace_back(name);
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

engine::GameObject* FindBelow(const engine::GameObject& root, std::string_view name) {
    for (engine::Transform* child : root.transform().children()) {
        engine::GameObject& object = child->gameObject();
        // Skipping an inactive object skips its whole subtree too.
        if (!object.activeInHierarchy()) continue;
        if (object.name() == name) return &object;
        if (engine::GameObject* found = FindBelow(object, name)) return found;
    }
    return nullptr;
}

engine::GameObject* ResolveFirstName(const engine::Engine& engine, std::string_view name) {
    if (name == kPlayerCarName) {
        // Looking the car up changes nothing; the engine hands out its objects non-const.
        auto* car = engine::VehicleController::FindPlayerCar(const_cast<engine::Engine&>(engine));
        return car ? &car->gameObject() : nullptr;
    }
    if (name.starts_with(kNetworkedCarPrefix)) {
        NetworkedObjects* objects = NetworkedObjects::Of(engine);
        const std::string nickname(name.substr(std::string_view(kNetworkedCarPrefix).size()));
        return objects ? objects->NewestOwnedBy(nickname) : nullptr;
    }
    return engine.Find(name);
}

engine::GameObject* ResolvePath(const engine::Engine& engine, std::string_view path) {
    std::vector<std::string> names;
    if (!SplitPath(path, names)) return nullptr;
    engine::GameObject* object = ResolveFirstName(engine, names.front());
    // No backtracking: if the first "Shop" has no "Buy" below it, a later "Shop" that has one is
    // not tried.
    for (size_t i = 1; object && i < names.size(); ++i) object = FindBelow(*object, names[i]);
    return object;
}

}  // namespace automation

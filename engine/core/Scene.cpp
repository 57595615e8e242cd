/*
 * Finds an active object by name, root by root in list order; roots are plain pointers, and
 * removing one does not delete it.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Depth first, a parent before its children; an inactive object cuts off its whole branch.
GameObject* FindActive(GameObject& object, std::string_view name) {
    if (!object.activeInHierarchy()) return nullptr;
    if (object.name() == name) return &object;
    for (Transform* child : object.transform().children()) {
        if (GameObject* found = FindActive(child->gameObject(), name)) return found;
    }
    return nullptr;
}

}  // namespace

GameObject* Scene::Find(std::string_view name) const {
    for (GameObject* root : roots_) {
        if (GameObject* found = FindActive(*root, name)) return found;
    }
    return nullptr;
}

void Scene::AddRoot(GameObject* object) {
    roots_.push_back(object);
}

void Scene::RemoveRoot(GameObject* object) {
    // Drops every entry for the object; an unlisted one changes nothing.
    roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
}

}  // namespace engine

/*
 * Holds an object's identity, its active flags, its transform and its component list, and answers
 * typed component searches on the object itself, down through its children and up through its
 * parents. The searches walk the hierarchy through transform_.children() and parentObject(), and
 * test components with dynamic_cast, so asking for a base type also finds derived ones. Components
 * are owned here by unique_ptr; the pointers handed out are borrowed and must not be deleted by
 * the caller.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine;
class Scene;

// A named thing in a scene: a tag, an active flag, a transform and components.
// Created through Engine::CreateObject (or a template); owned by the engine; removed by Destroy.
class GameObject : public Object {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // True once Destroy has been called on it or on an ancestor.
    bool destroyRequested() const { return destroyRequested_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return engine_; }
    Scene* scene() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        // The raw pointer is taken before the move, because component is null once Attach has
        // taken ownership.
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        // The scan goes in list order, so with several matches the first in components_ wins.
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        }
        return found;
    }
    // Depth first from this object, in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object ends the search for its whole branch, children included, unless
        // includeInactive is set.
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (Transform* child : transform_.children()) {
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    template <class T>
    T* GetComponentInParent() const {
        // The walk starts at this object, so its own component wins over an ancestor's. No active
        // flag is checked, so inactive ancestors are searched too.
        for (const GameObject* o = this; o; o = o->parentObject()) {
            if (T* found = o->GetComponent<T>()) return found;
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    GameObject* parentObject() const;

  private:
    friend class Engine;
    friend class Transform;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy();
    void UpdateActiveFlags(std::vector<GameObject*>& changed);
    // Appends to one list shared by the whole recursion: an object's own matches come first, then
    // those of each child's branch. A skipped inactive object adds nothing and its children are
    // not visited.
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        }
        for (Transform* child : transform_.children()) {
            child->gameObject().CollectInChildren(found, includeInactive);
        }
    }

    // Held as a reference, so the engine has to outlive the object.
    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    Scene* scene_ = nullptr;  // the scene of a root; children follow their root
    size_t storageIndex_ = 0;
    Transform transform_;
    // Declared after transform_, so that the components are destroyed while the transform still
    // exists.
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

// Defined here because the body needs the complete GameObject type. It searches the owner's list,
// so owner_ must be set before a component calls it.
template <class T>
T* engine::Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

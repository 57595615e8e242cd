/*
 * Keeps an object's active state in step with its ancestors and hands its components to the
 * engine. A change of activity first settles the flags of the whole subtree, then Activate or
 * Deactivate runs for the objects whose flag changed.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

// Only the root's scene_ counts, so moving a tree to another scene changes one pointer.
Scene* GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject().scene_;
}

GameObject* GameObject::parentObject() const {
    return transform_.parent() ? &transform_.parent()->gameObject() : nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Set before AwakenComponent, because Awake may reach the object or the engine through its
    // owner.
    c.owner_ = this;
    components_.push_back(std::move(component));
    if (engine_.CanAwaken(*this)) engine_.AwakenComponent(c);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    // Update every flag of the subtree first, so that OnEnable and OnDisable see a settled tree.
    std::vector<GameObject*> changed;
    UpdateActiveFlags(changed);
    for (GameObject* object : changed) {
        if (object->activeInHierarchy_) {
            engine_.Activate(*object);
        } else {
            engine_.Deactivate(*object);
        }
    }
}

void GameObject::UpdateActiveFlags(std::vector<GameObject*>& changed) {
    const GameObject* parent = parentObject();
    // Parents come first, so a child reads its parent's new flag. When the parent is switched off,
    // an active child is recorded, while one already switched off is not.
    const bool now = activeSelf_ && (!parent || parent->activeInHierarchy_);
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        changed.push_back(this);
    }
    for (Transform* child : transform_.children()) child->gameObject().UpdateActiveFlags(changed);
}

}  // namespace engine

/*
 * Maintains the object hierarchy and turns local position, rotation and scale into world values.
 * World values are worked out on demand and kept, with a bit in known_ for each; a change of a
 * local value or of the parent clears the bits for the whole subtree through Changed. World
 * setters convert into the parent's space and go through the local setters, so they clear the same
 * bits.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle

    // The world pose and the scene are read while the old parent is still attached; after the
    // detach they would describe another place in the hierarchy.
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    Scene* oldScene = owner_.scene();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else if (owner_.scene_) {
        owner_.scene_->RemoveRoot(&owner_);
    }
    // From here scene_ is set again only if the object ends up a root.
    owner_.scene_ = nullptr;

    parent_ = newParent;
    // Must come after the new parent is set and before any world value is read. Knowing nothing
    // also fits under a new parent that knows nothing, which keeps the rule in Learned.
    Changed();
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        // A former child becomes a root of the scene it was in; an object with no scene joins the
        // build target.
        Scene* scene = oldScene ? oldScene : &owner_.engine().scenes().buildTarget();
        owner_.scene_ = scene;
        scene->AddRoot(&owner_);
    }
    // Only position and rotation are held; the local scale stays as it is, so the size in the
    // world can change with the parent's scale.
    if (worldPositionStays) SetPositionAndRotation(worldPosition, worldRotation);
    owner_.RefreshActiveInHierarchy();
    // A tree moved into a live scene while the scene was waking (or moved out of a tree that is
    // waking) wakes now; waking twice changes nothing.
    if (owner_.engine().CanAwaken(owner_)) owner_.engine().ActivateTree(owner_);
}

// A root is counted among its scene's roots; an object with neither parent nor scene gives 0.
int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* siblings = nullptr;
    std::vector<Transform*> roots;
    if (parent_) {
        siblings = &parent_->children_;
    } else if (Scene* scene = owner_.scene()) {
        for (GameObject* root : scene->roots()) roots.push_back(&root->transform());
        siblings = &roots;
    }
    if (!siblings) return 0;
    auto it = std::find(siblings->begin(), siblings->end(), this);
    return static_cast<int>(it - siblings->begin());
}

// The index is the final place, counted after this child is taken out: moving A to 2 in A, B, C
// leaves B, C and then gives B, C, A. Roots are left where they are.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // The count still includes this child, so it is one too high; the clamp in SetSiblingIndex
    // brings it to the end.
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// For "Panel/Price" the first pass steps into the child Panel and leaves "Price" for the second.
// Only the first child of a given name is followed: if a second Panel holds Price, the result is
// nullptr. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : current->children_) {
            if (child->owner_.name() == part) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::FindInChildren(std::string_view name) const {
    for (Transform* child : children_) {
        if (child->owner_.name() == name) return child;
        if (Transform* found = child->FindInChildren(name)) return found;
    }
    return nullptr;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

void Transform::Changed() {
    if (known_ == 0) return;
    // All bits go together, since the world values of everything below depend on this one.
    known_ = 0;
    for (Transform* child : children_) child->Changed();
}

void Transform::Learned(Known what) const {
    // Keeps the rule Changed relies on: whatever knows something, so does its parent.
    if (known_ == 0 && parent_ && parent_->known_ == 0) parent_->LocalMatrix();
    known_ |= what;
}

const Matrix4& Transform::LocalMatrix() const {
    if (!(known_ & kLocalMatrix)) {
        // A point is scaled first, then rotated, then moved.
        Matrix4 m = glm::translate(Matrix4(1.0f), localPosition_);
        m *= glm::mat4_cast(localRotation_);
        localMatrix_ = glm::scale(m, localScale_);
        Learned(kLocalMatrix);
    }
    return localMatrix_;
}

Matrix4 Transform::localToWorldMatrix() const {
    if (!(known_ & kWorldMatrix)) {
        // Multiplied from this transform up, as always: the same bits as ever.
        Matrix4 m = LocalMatrix();
        // With parent P and grandparent G this gives G * (P * local). Starting from P's kept world
        // matrix would group it as (G * P) * local, which can round differently.
        for (const Transform* t = parent_; t; t = t->parent_) m = t->LocalMatrix() * m;
        worldMatrix_ = m;
        Learned(kWorldMatrix);
    }
    return worldMatrix_;
}

Matrix4 Transform::worldToLocalMatrix() const {
    if (!(known_ & kWorldInverse)) {
        worldInverse_ = glm::inverse(localToWorldMatrix());
        Learned(kWorldInverse);
    }
    return worldInverse_;
}

// Depends on the parent's world matrix only; this transform's own rotation and scale do not move
// its origin.
Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    if (!(known_ & kWorldRotation)) {
        Quaternion r = localRotation_;
        // Multiplies rotations alone, so scale anywhere in the chain has no effect here.
        for (const Transform* t = parent_; t; t = t->parent_) r = t->localRotation_ * r;
        worldRotation_ = r;
        Learned(kWorldRotation);
    }
    return worldRotation_;
}

void Transform::SetPosition(const Vector3& worldPosition) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(const Quaternion& worldRotation) {
    // Solves parent * local = world for the local rotation.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * worldRotation : worldRotation);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
    SetPosition(p);
    SetRotation(r);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

// Applies rotation only, so unlike TransformPoint it ignores position and scale.
Vector3 Transform::TransformDirection(const Vector3& local) const {
    return rotation() * local;
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return glm::inverse(rotation()) * world;
}

Vector3 Transform::forward() const {
    return rotation() * Vector3(0, 0, 1);
}
Vector3 Transform::right() const {
    return rotation() * Vector3(1, 0, 0);
}
Vector3 Transform::up() const {
    return rotation() * Vector3(0, 1, 0);
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 direction = worldTarget - position();
    // A target at this very spot gives no direction to normalize, so the rotation stays as it is.
    if (glm::length(direction) < 1e-6f) return;
    // quatLookAtLH looks down +Z, the engine's forward.
    SetRotation(glm::quatLookAtLH(glm::normalize(direction), worldUp));
}

}  // namespace engine

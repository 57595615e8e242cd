#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Position, rotation and scale of a GameObject relative to its parent, and the hierarchy.
// Children are owned by their parent object; the order of children is the order of
// traversal, drawing and search.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    // Moves this object under another parent (nullptr: a root of the parent's scene). With
    // worldPositionStays the object keeps where it is in the world.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    // A direct child by name, or a path of names "Panel/Price"; inactive children count.
    Transform* Find(std::string_view path) const;
    // The first object of that name below this one at any depth (depth first, in child
    // order); inactive objects count.
    Transform* FindInChildren(std::string_view name) const;
    bool IsChildOf(const Transform& other) const;

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    void SetLocalRotation(const Quaternion& r) { localRotation_ = r; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }

    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& worldPosition);
    void SetRotation(const Quaternion& worldRotation);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r);

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;
    Vector3 forward() const;  // +Z
    Vector3 right() const;    // +X
    Vector3 up() const;       // +Y
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

private:
    friend class GameObject;
    friend class Engine;
    Matrix4 LocalMatrix() const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_ = IdentityRotation();
    Vector3 localScale_{1.0f};
};

}  // namespace engine

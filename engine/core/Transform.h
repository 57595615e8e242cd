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
    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        Changed();
    }
    void SetLocalRotation(const Quaternion& r) {
        localRotation_ = r;
        Changed();
    }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        Changed();
    }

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
    // What is kept worked out between changes, one bit each in known_.
    enum Known : unsigned char {
        kLocalMatrix = 1,
        kWorldMatrix = 2,
        kWorldInverse = 4,
        kWorldRotation = 8,
    };

    const Matrix4& LocalMatrix() const;
    // Forgets what was worked out here and below. A transform that knows anything has a parent
    // that knows something too, so the walk stops at one that knows nothing.
    void Changed();
    void Learned(Known what) const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_ = IdentityRotation();
    Vector3 localScale_{1.0f};

    // Each made the same way, in the same order, as it would be without keeping it, so a kept
    // value is the very value a fresh one would be.
    mutable unsigned char known_ = 0;
    mutable Matrix4 localMatrix_{1.0f};
    mutable Matrix4 worldMatrix_{1.0f};
    mutable Matrix4 worldInverse_{1.0f};
    mutable Quaternion worldRotation_ = IdentityRotation();
};

}  // namespace engine

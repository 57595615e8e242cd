#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

// A Transform held through its object: it reads as null once that object is destroyed, so a
// wheel model that rolled away and was removed, or a chase target that left the race, is never
// touched again. Reads and writes like a Transform pointer.
class TransformRef {
  public:
    TransformRef() = default;
    TransformRef(std::nullptr_t) {}
    TransformRef(Transform* transform) : object_(transform ? &transform->gameObject() : nullptr) {}

    Transform* get() const {
        GameObject* object = object_.get();
        return object ? &object->transform() : nullptr;
    }
    operator Transform*() const { return get(); }
    Transform* operator->() const { return get(); }
    Transform& operator*() const { return *get(); }

  private:
    Ref<GameObject> object_;
};

}  // namespace engine

#pragma once

#include <memory>

namespace engine {

// Base of everything a scene holds. Carries a liveness token so that a Ref can tell a live
// object from one that has been destroyed.
class Object {
  public:
    Object() : token_(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::weak_ptr<char> LifeToken() const { return token_; }

  private:
    std::shared_ptr<char> token_;
};

// A non-owning reference that reads as null once its object is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : object_(object) {
        if (object) token_ = object->LifeToken();
    }

    T* get() const { return token_.expired() ? nullptr : object_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }
    // Both refer to the same object, even after it has been destroyed.
    bool SameObject(const Ref& other) const {
        return object_ == other.object_ && !token_.owner_before(other.token_) &&
               !other.token_.owner_before(token_);
    }
    void reset() { *this = Ref(); }

  private:
    T* object_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace engine

#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box of `size`, centred at `center` in the object's frame.
class BoxCollider : public Collider {
  public:
    const Vector3& center() const { return center_; }
    const Vector3& size() const { return size_; }
    void SetCenter(const Vector3& center);
    void SetSize(const Vector3& size);

    ColliderGeometry geometry() const override;

  private:
    Vector3 center_{0.0f};
    Vector3 size_{1.0f};
};

}  // namespace engine

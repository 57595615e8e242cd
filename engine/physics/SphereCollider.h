#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A ball of `radius` about `center`; a non-uniform scale takes its largest axis.
class SphereCollider : public Collider {
  public:
    const Vector3& center() const { return center_; }
    float radius() const { return radius_; }
    void SetCenter(const Vector3& center);
    void SetRadius(float radius);

    ColliderGeometry geometry() const override;

  private:
    Vector3 center_{0.0f};
    float radius_ = 0.5f;
};

}  // namespace engine

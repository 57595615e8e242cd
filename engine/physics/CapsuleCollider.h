#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule along one local axis (0 X, 1 Y, 2 Z): `height` end to end, caps of `radius`.
class CapsuleCollider : public Collider {
  public:
    const Vector3& center() const { return center_; }
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void SetCenter(const Vector3& center);
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int axis);

    ColliderGeometry geometry() const override;

  private:
    Vector3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine

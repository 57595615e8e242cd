#pragma once

#include <functional>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Rigidbody;

namespace detail {
class World;
struct JointRecord;
}  // namespace detail

// Holds this object's Rigidbody where it is relative to the connected body (or to the world
// when there is none). The hold is taken when the joint first takes effect: at the first
// physics step after it is enabled or reconnected.
//
// When the force through the joint in one step exceeds breakForce, or the torque exceeds
// breakTorque, the joint breaks: it lets go, calls onBreak with that force (or torque) and
// destroys itself at the end of the frame.
//
// A joint that allows welding (a part held on a dynamic body, not colliding with it) welds:
// its colliders, mass and inertia ride in that body and it has no constraint to solve. It breaks
// on the force and torque it would have needed to keep up: its mass times its acceleration
// with the body, less gravity and the contacts on its own colliders.
class FixedJoint : public Component {
  public:
    ~FixedJoint() override;

    // nullptr: the world.
    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Rigidbody* body);
    float breakForce() const { return breakForce_; }
    void SetBreakForce(float force);
    float breakTorque() const { return breakTorque_; }
    void SetBreakTorque(float torque);
    // Whether the two joined bodies still collide with each other (off by default).
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool enable);
    // Whether the part may ride inside the connected body while the joint holds (off by
    // default: a structure of joined blocks stays bodies of their own).
    bool weldable() const { return weldable_; }
    void SetWeldable(bool weldable);

    bool broken() const { return broken_; }
    // True while the joint holds (both bodies in the world, not broken).
    bool active() const;
    // Force (N) and torque (N·m, about the joint's origin) it carried in the last step.
    Vector3 currentForce() const { return currentForce_; }
    Vector3 currentTorque() const { return currentTorque_; }

    std::function<void(float force)> onBreak;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class detail::World;

    Ref<Rigidbody> connectedBody_;
    bool connectedToBody_ = false;  // a body was given (if it goes, the joint waits for it)
    float breakForce_ = std::numeric_limits<float>::infinity();
    float breakTorque_ = std::numeric_limits<float>::infinity();
    bool enableCollision_ = false;
    bool weldable_ = false;
    bool broken_ = false;
    Vector3 currentForce_{0.0f};
    Vector3 currentTorque_{0.0f};

    detail::World* world_ = nullptr;
    detail::JointRecord* record_ = nullptr;
};

}  // namespace engine

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

namespace detail {
class World;
struct Body;
}  // namespace detail

// A moving body: the physics world moves its object, with every collider at or below it (down
// to the next Rigidbody) as one compound shape. A kinematic body follows its Transform (or
// MovePosition/MoveRotation) and pushes dynamic bodies without being pushed.
//
// The Transform is written after every physics step (blended between the last two steps with
// Interpolation::Interpolate). Setting the Transform from game code teleports the body at the
// next step, keeping its velocity.
class Rigidbody : public Component {
  public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);  // kilograms; kept above zero
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // Linear and angular drag: the fraction of velocity lost per second, about.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    Interpolation interpolation() const { return interpolation_; }
    void SetInterpolation(Interpolation mode);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints constraints);

    // Centre of mass in the object's frame: worked out from the colliders (by volume) until set.
    // Reshaping colliders never moves a centre that was set.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();  // automatic again
    bool centerOfMassIsSet() const { return centerOfMassSet_; }
    Vector3 worldCenterOfMass() const;

    // The pose of the physics body (the object's origin), which the Transform shows after the
    // step (or blended, when interpolating).
    Vector3 position() const;
    Quaternion rotation() const;

    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vector3& velocity);
    // Velocity of a point fixed to the body, in world space.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);

    // Where the body is at the next step: a kinematic body moves there (with the velocity that
    // takes), a dynamic one is placed there.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // True while the world simulates it (active and enabled).
    bool inWorld() const { return body_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class detail::World;

    float mass_ = 1.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    Interpolation interpolation_ = Interpolation::None;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vector3 centerOfMass_{0.0f};
    bool centerOfMassSet_ = false;

    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vector3 movePosition_{0.0f};
    Quaternion moveRotation_ = IdentityRotation();
    // Kept while out of the world, so a body switched off and on again moves on.
    Vector3 storedVelocity_{0.0f};
    Vector3 storedAngularVelocity_{0.0f};

    detail::World* world_ = nullptr;
    detail::Body* body_ = nullptr;
};

}  // namespace engine

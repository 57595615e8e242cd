#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;

// How much a tyre grips, as a multiple of the load on it, for a given slip: grip rises to the
// extremum, then falls away to the asymptote once the tyre slides. Forward slip is the wheel's
// surface speed against the ground's, as a share of the ground speed; sideways slip is the
// tangent of the slip angle (sideways speed over rolling speed).
struct WheelFrictionCurve {
    float extremumSlip = 0.2f;
    float extremumValue = 1.1f;
    float asymptoteSlip = 0.6f;
    float asymptoteValue = 0.8f;
    float stiffness = 1.0f;  // scales the whole curve (a surface or a tuning level)

    float Evaluate(float slip) const;
};

// Where a grounded wheel touches, seen at the last physics step.
struct WheelHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector3 forwardDir{0.0f, 0.0f, 1.0f};  // the tyre's rolling direction along the ground
    Vector3 sidewaysDir{1.0f, 0.0f, 0.0f};
    Collider* collider = nullptr;
    float force = 0.0f;         // the load the suspension carries, newtons
    float forwardSlip = 0.0f;   // > 0 spinning faster than the ground passes, < 0 braking / locked
    float sidewaysSlip = 0.0f;  // > 0 sliding towards the wheel's right
};

// A ray-cast wheel on the nearest Rigidbody above it. Its object is the suspension mount: the
// wheel hangs below it along the object's -Y by up to suspensionDistance, with its centre at the
// mount when fully compressed. Each physics step it casts down, pushes the body up with a spring
// and damper at the mount, and gives the tyre's forward and sideways forces at the contact.
// The wheel model (a separate Transform, usually the node holding the visible wheel) is placed
// at the wheel's centre, turned by the steer angle, tilted by the camber and spun by the rpm.
//
// A VehicleController steps its own wheels (after setting torques and grip for the step); a
// wheel on its own steps itself in FixedUpdate.
class WheelCollider : public Component {
  public:
    float radius = 0.35f;
    float suspensionDistance = 0.2f;  // travel, metres
    float spring = 35000.0f;          // N per metre of compression
    float damper = 3500.0f;           // N per m/s of compression speed
    // Where the wheel rests along its travel with the body's weight on it: 0 fully extended,
    // 1 fully compressed. The spring is preloaded so that the car stands there whatever it weighs.
    float targetPosition = 0.5f;
    float mass = 20.0f;  // kilograms, for the wheel's own spin
    // Tyre forces act this far above the contact, towards the wheel's centre: less body roll.
    float forceAppPointDistance = 0.1f;
    // A sphere of the wheel's radius swept down instead of a thin ray: rides over kerbs and edges.
    bool sphereCast = false;
    uint32_t layerMask = kAllLayers;  // what the wheel stands on

    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.25f, 1.15f, 0.7f, 0.75f, 1.0f};

    // Set every step by whoever drives the wheel.
    float motorTorque = 0.0f;  // N·m, > 0 drives forward
    float brakeTorque = 0.0f;  // N·m, >= 0
    float steerAngle = 0.0f;   // degrees about the mount's up, > 0 turns right
    float camber = 0.0f;       // degrees, > 0 tilts the top of the wheel outwards
    // Grip multipliers for this step (a handbrake lowers the rear's sideways grip).
    float forwardGripMultiplier = 1.0f;
    float sidewaysGripMultiplier = 1.0f;
    // Extra load from an anti-roll bar, newtons (negative lifts).
    float antiRollForce = 0.0f;
    // Anti-lock: the brake never asks more than the tyre can give, so the wheel keeps rolling.
    bool preventLock = false;
    // Traction control: the drive never asks more than the tyre can give, so it never spins.
    bool limitWheelspin = false;

    Transform* wheelModel() const { return wheelModel_.get(); }
    void SetWheelModel(Transform* model);

    bool isGrounded() const { return grounded_; }
    // The contact of the last step; false (and hit untouched) while the wheel is in the air.
    bool GetGroundHit(WheelHit& hit) const;
    float rpm() const;
    // Suspension travel in use, 0 (fully extended) to 1 (fully compressed).
    float compression() const;
    // The wheel's centre in the world, as of the last step.
    Vector3 wheelCenter() const;
    // The body the wheel pushes; null while it has none.
    Rigidbody* attachedRigidbody() const;
    // Whether the mount sits left of the body's centre line (its camber tilts the other way).
    bool isLeftSide() const;

    // The two halves of a step: where the wheel touches, then the forces. A VehicleController
    // calls them for its wheels; a wheel on its own calls them from FixedUpdate.
    void UpdateContact();
    void ApplyForces(float dt);
    // The component that steps this wheel (null: it steps itself). While that component is
    // gone, switched off or disabled, the wheel steps itself again.
    void SetManager(Component* manager) { manager_ = manager; }
    bool managed() const;

    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    bool FindBody();
    // Where the mount is for the physics (from the body's pose) and for the model (from the
    // Transforms as shown).
    void PhysicsMount(Vector3& position, Quaternion& rotation) const;
    Vector3 MountPosition() const;
    Quaternion MountRotation() const;
    void SpinInAir(float dt);
    void PlaceModel(float dt);

    TransformRef wheelModel_;
    Ref<Component> manager_;

    Ref<Rigidbody> body_;
    PhysicsWorld* world_ = nullptr;
    int wheelsOnBody_ = 4;
    bool leftSide_ = false;
    // When the model is the mount's own object, the mount's rest pose, kept from before it moved.
    bool modelIsMount_ = false;
    Vector3 mountLocalPosition_{0.0f};
    Quaternion mountLocalRotation_ = IdentityRotation();
    Quaternion modelRestRotation_ = IdentityRotation();  // the model's own turn on the mount

    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> hitCollider_;
    Rigidbody* groundBody_ = nullptr;  // a moving body under the wheel, this step only
    Vector3 mountPosition_{0.0f};      // world, this step
    Quaternion mountRotation_ = IdentityRotation();
    Vector3 mountUp_{0.0f, 1.0f, 0.0f};
    float extension_ = 0.0f;        // from the mount down to the wheel's centre
    float penetration_ = 0.0f;      // how far the ground came inside the fully compressed wheel
    float angularVelocity_ = 0.0f;  // radians per second, > 0 rolling forward
    float spinExtra_ = 0.0f;        // how much faster than rolling a spinning wheel turns
    float spinAngle_ = 0.0f;        // degrees, for the model
};

}  // namespace engine

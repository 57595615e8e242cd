/*
 * Carries a rigid body's settings, velocities and forces over to its Bullet body. While body_ is
 * null, settings and velocities are kept in members and forces are dropped; with a body,
 * velocities and forces go to Bullet directly. A part welded into another body takes its pose and
 * speed from that host, and pushes on it act on the host while also being summed for the joint's
 * break test. Changes to mass, kinematic state or centre of mass are reported as structure
 * changes, while gravity, drag and constraints are reported as settings.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletAccess.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/World.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveRigidbody(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Of(engine()).internal().AddRigidbody(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveRigidbody(*this);
}

void Rigidbody::SetMass(float mass) {
    // Bullet treats zero mass as a static body, so zero and negative values become a tiny positive
    // mass. Clamping before the comparison keeps a repeated 0 from notifying the world again.
    mass = std::max(mass, 1e-7f);
    if (mass_ == mass) return;
    mass_ = mass;
    if (world_) world_->RigidbodyStructureChanged(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (world_) world_->RigidbodyStructureChanged(*this);
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    if (world_) world_->RigidbodySettingsChanged(*this);
}

void Rigidbody::SetDrag(float drag) {
    // A negative drag would speed the body up, so it counts as 0.
    drag_ = std::max(drag, 0.0f);
    if (world_) world_->RigidbodySettingsChanged(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.0f);
    if (world_) world_->RigidbodySettingsChanged(*this);
}

void Rigidbody::SetInterpolation(Interpolation mode) {
    interpolation_ = mode;
    if (body_) {
        // Start blending from where it is, not from an old pose.
        body_->previousPosition = body_->position;
        body_->previousRotation = body_->rotation;
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    if (world_) world_->RigidbodySettingsChanged(*this);
}

Vector3 Rigidbody::centerOfMass() const {
    // A centre that was set is returned without needing a world. With neither a set centre nor a
    // body, the answer is the object's origin.
    if (centerOfMassSet_ || !body_) return centerOfMassSet_ ? centerOfMass_ : Vector3(0.0f);
    // Pending changes are built in first, or the centre read next could be out of date.
    world_->EnsureBuilt(*body_);
    return body_->centerOfMass;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    // The flag is tested too: setting a value equal to the stored one still matters while the
    // centre is automatic.
    if (centerOfMassSet_ && centerOfMass_ == local) return;
    centerOfMass_ = local;
    centerOfMassSet_ = true;
    if (world_) world_->RigidbodyStructureChanged(*this);
}

void Rigidbody::ResetCenterOfMass() {
    if (!centerOfMassSet_) return;
    centerOfMassSet_ = false;
    if (world_) world_->RigidbodyStructureChanged(*this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (!body_) return transform().TransformPoint(centerOfMass());
    world_->EnsureBuilt(*body_);
    return FromBt(body_->bt->getCenterOfMassPosition());
}

// A welded part has no Bullet body of its own: it is where and as fast as its host takes it.
Vector3 Rigidbody::position() const {
    if (body_ && body_->weldedTo) {
        const btTransform center = body_->WeldedCenterTransform();
        // The welded transform sits at the part's centre of mass, so the origin is found by
        // stepping back along the turned local centre. Unturned, with the centre at (5, 2, 0) and
        // centerOfMass (0, 0.5, 0), the origin is (5, 1.5, 0).
        return FromBt(center.getOrigin()) - FromBt(center.getRotation()) * body_->centerOfMass;
    }
    // Until the body has a pose, the Transform is the only source.
    return body_ && body_->hasPose ? body_->position : transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (body_ && body_->weldedTo) return FromBt(body_->WeldedCenterTransform().getRotation());
    return body_ && body_->hasPose ? body_->rotation : transform().rotation();
}

Vector3 Rigidbody::velocity() const {
    if (body_ && body_->weldedTo) {
        const btRigidBody& host = *body_->weldedTo->bt;
        const btVector3 at = body_->WeldedCenterTransform().getOrigin();
        // Bullet wants the arm from the host's centre of mass in world axes and adds the speed due
        // to spin. A host moving at (1, 0, 0) and turning at (0, 0, 2) gives a part at arm (0, 3,
        // 0) the velocity (-5, 0, 0).
        return FromBt(host.getVelocityInLocalPoint(at - host.getCenterOfMassPosition()));
    }
    return body_ ? FromBt(body_->bt->getLinearVelocity()) : storedVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    if (!body_) {
        storedVelocity_ = velocity;
        return;
    }
    // Kinematic bodies follow their Transform, so a velocity set on one is ignored.
    if (isKinematic_) return;
    body_->bt->setLinearVelocity(ToBt(velocity));
    // A speed set outright carries welded parts along: no jolt for their joints.
    body_->weldLastLinear = ToBt(velocity);
    // Bullet does not move a sleeping body, so the new speed would otherwise wait until something
    // woke it.
    if (body_->inWorld) body_->bt->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    // All points of a rigid body turn at the same rate, so the host's value needs no arm.
    if (body_ && body_->weldedTo) return FromBt(body_->weldedTo->bt->getAngularVelocity());
    return body_ ? FromBt(body_->bt->getAngularVelocity()) : storedAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
    if (!body_) {
        storedAngularVelocity_ = velocity;
        return;
    }
    if (isKinematic_) return;
    body_->bt->setAngularVelocity(ToBt(velocity));
    body_->weldLastAngular = ToBt(velocity);
    if (body_->inWorld) body_->bt->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Without a body the stored linear velocity is returned for every point; the stored spin is
    // left out.
    if (!body_) return storedVelocity_;
    world_->EnsureBuilt(*body_);
    const btRigidBody& bt = *body_->bt;
    return FromBt(bt.getVelocityInLocalPoint(ToBt(worldPoint) - bt.getCenterOfMassPosition()));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // Unlike a velocity, a force given without a body is not stored for later.
    if (!body_ || isKinematic_) return;
    if (body_->weldedTo) {  // pushed at its centre, on the host it rides in
        AddForceAtPosition(force, FromBt(body_->WeldedCenterTransform().getOrigin()), mode);
        return;
    }
    // Applies a pending mass change before the push, so that Bullet works with the current mass.
    world_->EnsureBuilt(*body_);
    btRigidBody& bt = *body_->bt;
    switch (mode) {
        case ForceMode::Force:
            bt.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Scaled by mass_ to make a force: 3 m/s² on a mass of 2 becomes 6 N.
            bt.applyCentralForce(ToBt(force * mass_));
            break;
        case ForceMode::Impulse:
            bt.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            bt.applyCentralImpulse(ToBt(force * mass_));
            break;
    }
    if (body_->inWorld) bt.activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    // Turns the local vector into world axes; rotation() also covers a welded part.
    AddForce(rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                                   ForceMode mode) {
    if (!body_ || isKinematic_) return;
    world_->EnsureBuilt(*body_);
    detail::Body& target = body_->weldedTo ? *body_->weldedTo : *body_;
    btRigidBody& bt = *target.bt;
    // Measured from the centre of mass of the body that takes the push, which is the host's for a
    // welded part.
    const btVector3 arm = ToBt(worldPoint) - bt.getCenterOfMassPosition();
    if (body_->weldedTo) {
        // Its joint would have held against this push: the break test counts it.
        const bool impulse = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
        const bool perMass = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
        // Brings each mode to newtons for the break test: per-mass modes are multiplied by the
        // part's mass, and impulses are spread over the last step. A VelocityChange of 2 m/s on
        // mass 3 with a 0.02 s step counts as 2 × 3 / 0.02 = 300 N.
        const btVector3 push = ToBt(force * (perMass ? mass_ : 1.0f)) *
                               (impulse ? btScalar(1) / world_->lastStep() : btScalar(1));
        body_->weldPushForce += push;
        // This torque is about the part's own centre, unlike arm, which starts at the host's.
        body_->weldPushTorque +=
            (ToBt(worldPoint) - body_->WeldedCenterTransform().getOrigin()).cross(push);
    }
    switch (mode) {
        case ForceMode::Force:
            bt.applyForce(ToBt(force), arm);
            break;
        case ForceMode::Acceleration:
            bt.applyForce(ToBt(force * mass_), arm);
            break;
        case ForceMode::Impulse:
            bt.applyImpulse(ToBt(force), arm);
            break;
        case ForceMode::VelocityChange:
            bt.applyImpulse(ToBt(force * mass_), arm);
            break;
    }
    // Wakes the body that took the push, which for a welded part is the host.
    if (target.inWorld) bt.activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    world_->EnsureBuilt(*body_);
    detail::Body& target = body_->weldedTo ? *body_->weldedTo : *body_;
    btRigidBody& bt = *target.bt;
    if (body_->weldedTo && (mode == ForceMode::Force || mode == ForceMode::Impulse)) {
        // An impulse counts as its average torque over the last step: 0.1 N·m·s over 0.02 s is 5
        // N·m.
        body_->weldPushTorque +=
            ToBt(torque) *
            (mode == ForceMode::Impulse ? btScalar(1) / world_->lastStep() : btScalar(1));
    }
    // Acceleration and VelocityChange ignore the inertia: turn them into torque through it.
    auto throughInertia = [&] { return bt.getInvInertiaTensorWorld().inverse() * ToBt(torque); };
    switch (mode) {
        case ForceMode::Force:
            bt.applyTorque(ToBt(torque));
            break;
        case ForceMode::Acceleration:
            // Bullet multiplies torque by the inverse inertia, so multiplying by the inertia first
            // cancels it. With inertia 4 about an axis, 3 rad/s² needs 12 N·m.
            bt.applyTorque(throughInertia());
            break;
        case ForceMode::Impulse:
            bt.applyTorqueImpulse(ToBt(torque));
            break;
        case ForceMode::VelocityChange:
            bt.applyTorqueImpulse(throughInertia());
            break;
    }
    if (target.inWorld) bt.activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    AddTorque(rotation() * localTorque, mode);
}

void Rigidbody::MovePosition(const Vector3& position) {
    // Only records the target, which position() does not read; a later call replaces it. The flag
    // is needed because any vector is a valid target.
    movePosition_ = position;
    hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    moveRotation_ = rotation;
    hasMoveRotation_ = true;
}

void Rigidbody::Sleep() {
    if (!body_ || isKinematic_) return;
    btRigidBody& bt = *body_->bt;
    // Cleared before sleeping, or the body would carry on at its old speed once woken.
    bt.setLinearVelocity(btVector3(0, 0, 0));
    bt.setAngularVelocity(btVector3(0, 0, 0));
    bt.setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (body_ && body_->inWorld && !isKinematic_) body_->bt->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // Bodies that are kinematic or outside the world report false, whatever Bullet's activation
    // state.
    return body_ && body_->inWorld && !isKinematic_ && !body_->bt->isActive();
}

namespace detail {

// Gives engine modules the Bullet world itself, past the PhysicsWorld interface.
btDiscreteDynamicsWorld& BulletWorld(PhysicsWorld& world) {
    return world.internal().bullet();
}

btRigidBody* BulletBody(Rigidbody& rigidbody) {
    return World::BulletBodyOf(rigidbody);
}

}  // namespace detail

}  // namespace engine

/*
 * Registers a fixed joint while it is enabled and tells the world when its connection, collision
 * or welding setting changes. The world fills in record_, from which active() reads whether the
 * joint holds.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/World.h"

namespace engine {

FixedJoint::~FixedJoint() {
    if (world_) world_->RemoveJoint(*this);
}

void FixedJoint::OnEnable() {
    // Enabling a broken joint again does not bring it back.
    if (!broken_) PhysicsWorld::Of(engine()).internal().AddJoint(*this);
}

void FixedJoint::OnDisable() {
    if (world_) world_->RemoveJoint(*this);
}

void FixedJoint::SetConnectedBody(Rigidbody* body) {
    if (connectedToBody_ && connectedBody_.get() == body) return;
    connectedBody_ = body;
    // Kept apart from connectedBody_, because a null there cannot tell a joint to the world from
    // one whose body has gone.
    connectedToBody_ = body != nullptr;
    if (world_) world_->JointChanged(*this);
}

void FixedJoint::SetBreakForce(float force) {
    breakForce_ = force;
}
void FixedJoint::SetBreakTorque(float torque) {
    breakTorque_ = torque;
}

void FixedJoint::SetEnableCollision(bool enable) {
    if (enableCollision_ == enable) return;
    enableCollision_ = enable;
    if (world_) world_->JointChanged(*this);
}

void FixedJoint::SetWeldable(bool weldable) {
    if (weldable_ == weldable) return;
    weldable_ = weldable;
    if (world_) world_->JointChanged(*this);
}

bool FixedJoint::active() const {
    // Being registered is not enough: the record must have a constraint or be welded.
    return world_ && record_ && (record_->constraint || record_->welded);
}

}  // namespace engine

// Fixed joints: built when both bodies are in the world, checked for breaking after each step.
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <vector>

#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/World.h"

namespace engine::detail {

void World::AddJoint(FixedJoint& joint) {
    if (joint.world_ == this) return;
    joint.world_ = this;
    auto record = std::make_unique<JointRecord>(joint);
    joint.record_ = record.get();
    joints_.push_back(std::move(record));
    jointsPending_ = true;
}

void World::RemoveJoint(FixedJoint& joint) {
    JointRecord* record = joint.record_;
    if (!record || joint.world_ != this) return;
    ReleaseJoint(*record);
    joint.record_ = nullptr;
    joint.world_ = nullptr;
    std::erase_if(joints_,
                  [&](const std::unique_ptr<JointRecord>& r) { return r.get() == record; });
}

void World::JointChanged(FixedJoint& joint) {
    if (!joint.record_) return;
    ReleaseJoint(*joint.record_);
}

void World::ReleaseJoint(JointRecord& record) {
    if (record.constraint) {
        dynamics_->removeConstraint(record.constraint.get());
        record.constraint.reset();
    }
    for (Body* body : {record.a, record.b}) {
        if (!body) continue;
        std::erase(body->joints, &record);
        if (body->inWorld && body->motion == Motion::Dynamic) body->bt->activate(true);
    }
    record.a = record.b = nullptr;
    record.pending = !record.joint->broken();
    jointsPending_ = jointsPending_ || record.pending;
}

void World::DetachJoints(Body& body) {
    const std::vector<JointRecord*> attached = body.joints;
    for (JointRecord* record : attached) ReleaseJoint(*record);
}

void World::BuildJoint(JointRecord& record) {
    FixedJoint& joint = *record.joint;
    if (joint.broken() || !joint.isActiveAndEnabled()) return;
    Rigidbody* own = joint.GetComponent<Rigidbody>();
    Body* a = own ? own->body_ : nullptr;
    if (!a || !a->inWorld || a->motion == Motion::Static) return;
    Body* b = nullptr;
    if (joint.connectedToBody_) {
        Rigidbody* other = joint.connectedBody_.get();
        b = other ? other->body_ : nullptr;
        if (!b || !b->inWorld || b == a) return;
    }
    const btTransform pivot = a->OriginTransform();
    const btTransform frameA = a->bt->getWorldTransform().inverse() * pivot;
    const btTransform frameB = b ? b->bt->getWorldTransform().inverse() * pivot : pivot;
    btRigidBody& other = b ? *b->bt : btTypedConstraint::getFixedBody();
    record.constraint = std::make_unique<btFixedConstraint>(*a->bt, other, frameA, frameB);
    record.constraint->setJointFeedback(&record.feedback);
    record.constraint->enableFeedback(true);
    record.pivotInA = frameA.getOrigin();
    dynamics_->addConstraint(record.constraint.get(), !joint.enableCollision());
    record.a = a;
    record.b = b;
    a->joints.push_back(&record);
    if (b) b->joints.push_back(&record);
    record.pending = false;
}

void World::CheckJoints() {
    breakEvents_.clear();
    for (auto& owned : joints_) {
        JointRecord& record = *owned;
        if (!record.constraint) continue;
        FixedJoint& joint = *record.joint;
        const btVector3 force = record.feedback.m_appliedForceBodyA;
        // About the joint's origin rather than the body's centre of mass.
        const btVector3 pivot = record.a->bt->getWorldTransform() * record.pivotInA;
        const btVector3 torque = record.feedback.m_appliedTorqueBodyA +
                                 (record.a->bt->getCenterOfMassPosition() - pivot).cross(force);
        joint.currentForce_ = FromBt(force);
        joint.currentTorque_ = FromBt(torque);
        const float f = force.length();
        const float tq = torque.length();
        if (f > joint.breakForce() || tq > joint.breakTorque()) {
            joint.broken_ = true;
            ReleaseJoint(record);
            breakEvents_.push_back({Ref<FixedJoint>(&joint), f > joint.breakForce() ? f : tq});
        }
    }
}

}  // namespace engine::detail

// Fixed joints: built when both bodies are in the world, checked for breaking after each step.
// A part held on a moving body it hangs under (a car's panel) is welded instead: its shapes,
// mass and inertia join the host's body until the joint breaks, and it is a body of its own
// again from there, moving as it moved on the host.
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <algorithm>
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

// Keeps what the joint carried this step and breaks it when that is beyond its limits.
void World::JudgeBreak(JointRecord& record, FixedJoint& joint, const btVector3& force,
                       const btVector3& torque) {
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

void World::ReleaseJoint(JointRecord& record) {
    if (record.welded) Unweld(record);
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
    if (CanWeld(*a, b, joint)) {
        Weld(record, *a, *b);
        return;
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

bool World::CanWeld(const Body& part, const Body* host, const FixedJoint& joint) const {
    if (!host || part.motion != Motion::Dynamic || host->motion != Motion::Dynamic) return false;
    if (!joint.weldable() || joint.enableCollision()) return false;
    if (!part.joints.empty() || !part.welded.empty()) return false;
    if (host->weldedTo || part.layer != host->layer) return false;
    for (const auto& trigger : triggers_) {
        if (trigger->owner == &part) return false;
    }
    return true;
}

void World::Weld(JointRecord& record, Body& part, Body& host) {
    record.a = &part;
    record.b = &host;
    record.welded = true;
    record.pending = false;
    part.joints.push_back(&record);
    host.joints.push_back(&record);
    part.weldedTo = &host;
    host.welded.push_back(&part);
    host.weldsChanged = true;
    ++weldCount_;
    RemoveFromWorld(part);
    Transform& t = part.rigidbody->transform();
    part.writtenLocalPosition = t.localPosition();
    part.writtenLocalRotation = t.localRotation();
    part.writtenParent = t.parent();
    part.showsBlend = false;
    if (part.hasPose && host.hasPose) {
        // Where the last step left them, not a blended pose on screen.
        const Quaternion unturn = glm::inverse(host.rotation);
        part.weldLocalPosition = unturn * (part.position - host.position);
        part.weldLocalRotation = glm::normalize(unturn * part.rotation);
        part.weldWrites = !t.IsChildOf(host.rigidbody->transform());
    } else {
        TakeWeldPlace(host, part);
    }
    PlaceWeld(host, part);
    part.weldPushForce.setZero();
    part.weldPushTorque.setZero();
    host.weldLastLinear = host.bt->getLinearVelocity();
    host.weldLastAngular = host.bt->getAngularVelocity();
    MarkDirty(host);
}

// A welded part's place on its host, from where their objects are.
void World::TakeWeldPlace(const Body& host, Body& part) {
    const Transform& ht = host.rigidbody->transform();
    const Transform& pt = part.rigidbody->transform();
    const Quaternion unturn = glm::inverse(ht.rotation());
    part.weldLocalPosition = unturn * (pt.position() - ht.position());
    part.weldLocalRotation = glm::normalize(unturn * pt.rotation());
    part.weldWrites = !pt.IsChildOf(ht);
}

// Where a welded part's centre and origin sit in its host's centre-of-mass frame.
void World::PlaceWeld(const Body& host, Body& part) const {
    const Vector3 origin = part.weldLocalPosition - host.centerOfMass;
    const Quaternion turn = part.weldLocalRotation;
    part.weldPivot = ToBt(origin);
    part.weldFrame = btTransform(ToBt(turn), ToBt(origin + turn * part.centerOfMass));
}

void World::Unweld(JointRecord& record) {
    Body& part = *record.a;
    Body& host = *record.b;
    record.welded = false;
    --weldCount_;
    // Its own body again, where and as fast as it moved on the host.
    const btTransform center = part.WeldedCenterTransform();
    const Quaternion r = FromBt(center.getRotation());
    const Vector3 p = FromBt(center.getOrigin()) - r * part.centerOfMass;
    part.position = part.previousPosition = p;
    part.rotation = part.previousRotation = r;
    part.hasPose = true;
    const btVector3 spin = host.bt->getAngularVelocity();
    part.bt->setLinearVelocity(host.bt->getLinearVelocity() +
                               spin.cross(center.getOrigin() - host.bt->getCenterOfMassPosition()));
    part.bt->setAngularVelocity(spin);
    Rigidbody& rb = *part.rigidbody;
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    part.weldedTo = nullptr;
    std::erase(host.welded, &part);
    host.weldsChanged = true;
    MarkDirty(part);
    MarkDirty(host);
}

// What the host's contacts pushed on each welded part's shapes in the last step.
void World::GatherWeldContacts() {
    for (auto& record : joints_) {
        if (!record->welded) continue;
        record->a->weldContactForce.setZero();
        record->a->weldContactTorque.setZero();
        record->a->weldStopImpulse = 0;
    }
    const btScalar perStep = btScalar(1) / btScalar(lastDt_);
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        for (int side = 0; side < 2; ++side) {
            const auto* owner = static_cast<const WorldObject*>(
                (side == 0 ? m->getBody0() : m->getBody1())->getUserPointer());
            if (!owner || owner->kind != WorldObject::Kind::Body) continue;
            auto& host = const_cast<Body&>(static_cast<const Body&>(*owner));
            if (host.welded.empty()) continue;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                Body& part = host.ChildBody(side == 0 ? pt.m_index0 : pt.m_index1);
                if (&part == &host) continue;
                // Bullet's normal points from body 1 towards body 0.
                btVector3 push = pt.m_normalWorldOnB * pt.m_appliedImpulse +
                                 pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                                 pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2;
                if (side == 1) push = -push;
                push *= perStep;
                const btVector3 at = side == 0 ? pt.m_positionWorldOnA : pt.m_positionWorldOnB;
                part.weldContactForce += push;
                part.weldContactTorque +=
                    (at - part.WeldedCenterTransform().getOrigin()).cross(push);
                const btCollisionObject* other = side == 0 ? m->getBody1() : m->getBody0();
                const btVector3 normal = side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                part.weldStopImpulse =
                    std::max(part.weldStopImpulse, StopImpulse(host, part, *other, at, normal));
            }
        }
    }
    // A jointed part is a light body the solver pushes back into place a little at a time: it
    // passes on to its host only a few times what stopping the part alone would take. Four is
    // where welded parts break about as often as jointed ones did in whole games.
    constexpr btScalar kPassedOn = 4;
    for (auto& record : joints_) {
        if (!record->welded) continue;
        Body& part = *record->a;
        const btScalar force = part.weldContactForce.length();
        const btScalar most = kPassedOn * part.weldStopImpulse * perStep;
        if (force <= most) continue;
        part.weldContactForce *= most / force;
        part.weldContactTorque *= most / force;
    }
}

// The impulse that would bring the part alone to rest against what it met at that point (the
// closing speed there before the step, times the pair's reduced mass).
btScalar World::StopImpulse(const Body& host, const Body& part, const btCollisionObject& other,
                            const btVector3& at, const btVector3& normal) {
    auto velocityAt = [&](const Body& body) {
        return body.preLinear + body.preAngular.cross(at - body.preCenter);
    };
    btVector3 otherVelocity(0, 0, 0);
    btScalar otherInverseMass = 0;
    const auto* owner = static_cast<const WorldObject*>(other.getUserPointer());
    if (owner && owner->kind == WorldObject::Kind::Body) {
        const auto& body = static_cast<const Body&>(*owner);
        if (body.motion == Motion::Dynamic) {
            otherVelocity = velocityAt(body);
            otherInverseMass = body.bt->getInvMass();
        }
    }
    const btScalar closing = -(velocityAt(host) - otherVelocity).dot(normal);
    if (closing <= 0) return 0;
    const btScalar partInverseMass = btScalar(1) / std::max(part.rigidbody->mass(), 1e-6f);
    return closing / (partInverseMass + otherInverseMass);
}

void SolvingWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    owner_.TrimWeldContacts();
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

// Bullet looks for contacts as far out from a body as its size allows, and the solver pushes on
// any it would close within the step. Welded parts keep only the contacts they would have had
// as bodies of their own: none further out than their own size reaches, and none with a body
// the host's own shapes touch as well (a part's box set a little inside its host's hull: held
// by a joint it gives way there, and the hull takes the blow).
void World::TrimWeldContacts() {
    if (weldCount_ == 0) return;
    auto hostOf = [](const btCollisionObject* object) -> const Body* {
        const auto* owner = static_cast<const WorldObject*>(object->getUserPointer());
        if (!owner || owner->kind != WorldObject::Kind::Body) return nullptr;
        const auto* body = static_cast<const Body*>(owner);
        return body->welded.empty() ? nullptr : body;
    };
    const int manifolds = dispatcher_->getNumManifolds();
    hostTouches_.clear();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* self = side == 0 ? m->getBody0() : m->getBody1();
            const Body* host = hostOf(self);
            if (!host) continue;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > 0) continue;
                if (&host->ChildBody(side == 0 ? pt.m_index0 : pt.m_index1) != host) continue;
                hostTouches_.emplace_back(self, side == 0 ? m->getBody1() : m->getBody0());
                break;
            }
        }
    }
    std::sort(hostTouches_.begin(), hostTouches_.end());
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* self = side == 0 ? m->getBody0() : m->getBody1();
            const Body* host = hostOf(self);
            if (!host) continue;
            const btCollisionObject* other = side == 0 ? m->getBody1() : m->getBody0();
            int hostTouches = -1;  // looked up at the first point on a part
            for (int j = m->getNumContacts() - 1; j >= 0; --j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                const Body& part = host->ChildBody(side == 0 ? pt.m_index0 : pt.m_index1);
                if (&part == host) continue;
                if (hostTouches < 0) {
                    hostTouches = std::binary_search(hostTouches_.begin(), hostTouches_.end(),
                                                     std::make_pair(self, other));
                }
                const btScalar reach =
                    std::min(other->getCollisionShape()->getContactBreakingThreshold(
                                 gContactBreakingThreshold),
                             part.bt->getCollisionShape()->getContactBreakingThreshold(
                                 gContactBreakingThreshold));
                if (hostTouches > 0 || pt.getDistance() > reach) m->removeContactPoint(j);
            }
        }
    }
}

void World::CheckJoints() {
    breakEvents_.clear();
    if (weldCount_ > 0) GatherWeldContacts();
    const btVector3 gravity = dynamics_->getGravity();
    for (auto& owned : joints_) {
        JointRecord& record = *owned;
        FixedJoint& joint = *record.joint;
        if (record.welded) {
            // What the joint would have had to carry to keep the part on: its mass times its
            // acceleration on the host, less gravity and what the contacts on it pushed; and the
            // torque that turns it with the host, about the joint's origin.
            const Body& part = *record.a;
            const Body& host = *record.b;
            if (host.placedByGame) {
                // Put there by game code (a copy following its owner): its parts go along, as
                // they would have been put there with it; the step says nothing of a blow.
                joint.currentForce_ = joint.currentTorque_ = Vector3(0.0f);
                continue;
            }
            const btRigidBody& h = *host.bt;
            const btScalar dt = btScalar(lastDt_);
            const btTransform center = part.WeldedCenterTransform();
            const btVector3 arm = center.getOrigin() - h.getCenterOfMassPosition();
            const btVector3 spin = h.getAngularVelocity();
            const btVector3 angular = (spin - host.weldLastAngular) / dt;
            const btVector3 accel = (h.getLinearVelocity() - host.weldLastLinear) / dt +
                                    angular.cross(arm) + spin.cross(spin.cross(arm));
            const btScalar m = std::max(part.rigidbody->mass(), 1e-6f);
            btVector3 force = (accel - gravity) * m - part.weldContactForce - part.weldPushForce;
            if (!part.rigidbody->useGravity()) force += gravity * m;
            const btVector3 inertia = part.bt->getLocalInertia();
            const btMatrix3x3& basis = center.getBasis();
            const btVector3 localTurn = basis.transpose() * angular;
            const btVector3 spinTorque = basis * (inertia * localTurn);
            const btVector3 pivot = h.getWorldTransform() * part.weldPivot;
            const btVector3 torque = spinTorque - part.weldContactTorque - part.weldPushTorque +
                                     (center.getOrigin() - pivot).cross(force);
            JudgeBreak(record, joint, force, torque);
            continue;
        }
        if (!record.constraint) continue;
        const btVector3 force = record.feedback.m_appliedForceBodyA;
        // About the joint's origin rather than the body's centre of mass.
        const btVector3 pivot = record.a->bt->getWorldTransform() * record.pivotInA;
        const btVector3 torque = record.feedback.m_appliedTorqueBodyA +
                                 (record.a->bt->getCenterOfMassPosition() - pivot).cross(force);
        JudgeBreak(record, joint, force, torque);
    }
    if (weldCount_ == 0) return;
    for (auto& record : joints_) {
        if (!record->welded) continue;
        Body& host = *record->b;
        host.weldLastLinear = host.bt->getLinearVelocity();
        host.weldLastAngular = host.bt->getAngularVelocity();
        record->a->weldPushForce.setZero();
        record->a->weldPushTorque.setZero();
    }
}

}  // namespace engine::detail

// One physics step: notice what game code changed, place bodies, step Bullet, write the
// Transforms back, then report joint breaks, new contacts and trigger entries.
#include <algorithm>

#include <LinearMath/btTransformUtil.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/World.h"

namespace engine::detail {
namespace {

// The user pointer is cast without a check, so whatever is stored on a Bullet object here must be
// a WorldObject pointer. A null object gives null.
const WorldObject* OwnerOf(const btCollisionObject* object) {
    return object ? static_cast<const WorldObject*>(object->getUserPointer()) : nullptr;
}

// The body one side of a manifold belongs to: a welded part when its shape is touched.
const WorldObject* PartOf(const WorldObject* owner, const btPersistentManifold& m, bool first) {
    // Triggers and bodies without welded parts answer for themselves. Otherwise the child index in
    // the first contact point picks the part for the whole manifold, so the manifold must hold at
    // least one point; GatherContacts drops empty ones before calling.
    if (!owner || owner->kind != WorldObject::Kind::Body) return owner;
    const auto& body = static_cast<const Body&>(*owner);
    if (body.welded.empty()) return owner;
    const btManifoldPoint& pt = m.getContactPoint(0);
    return &body.ChildBody(first ? pt.m_index0 : pt.m_index1);
}

// The smaller id goes in the high half, so a pair has the same key whichever side Bullet lists
// first: ids 7 and 3, or 3 and 7, both give (3 << 32) | 7.
uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}

// Bullet places a body by its center of mass, the engine by its origin. The center is position +
// rotation * com: origin (1,0,0), turned 90 degrees about z, with com (0,2,0), gives (-1,0,0).
// WriteBack does the reverse.
btTransform WithCenter(const Vector3& position, const Quaternion& rotation, const Vector3& com) {
    return ToBt(position, rotation) * btTransform(btQuaternion::getIdentity(), ToBt(com));
}

// Compares local values, so a child carried along by its parent does not count as moved, while a
// new parent does even if the local values stay equal. The exact comparison works because the
// written values are read back from the Transform after each write.
bool TransformMovedByGame(const Body& body, const Transform& t) {
    return t.parent() != body.writtenParent || t.localPosition() != body.writtenLocalPosition ||
           t.localRotation() != body.writtenLocalRotation;
}

}  // namespace

void World::Step(float dt) {
    if (dt <= 0.0f) return;
    if (stepping_) {
        // From inside a contact handler: the events being delivered would be overwritten.
        Log::Error("PhysicsWorld::Step called during a physics step; ignored");
        return;
    }
    // Stays set through Deliver, which is how a Step call from a handler gets turned away.
    stepping_ = true;
    lastDt_ = dt;
    // Changes are marked before Flush and bodies placed after it. WriteBack comes before Deliver,
    // so handlers see the Transforms of the finished step.
    NoticeChanges();
    Flush();
    PlaceBodies(dt);
    // With zero substeps allowed, Bullet advances by exactly dt in one step and keeps no leftover
    // time of its own.
    dynamics_->stepSimulation(dt, 0, dt);
    ++steps_;
    aabbsStale_ = true;
    WriteBack();
    CheckJoints();
    GatherContacts();
    Deliver();
    stepping_ = false;
}

// What game code did to Transforms, layers and meshes since the last step.
void World::NoticeChanges() {
    // Reattaching waits until both loops are done, so bodies_ and triggers_ are not being walked
    // while Detach and Attach run.
    scratchColliders_.clear();  // colliders that must find their body again
    for (auto& owned : bodies_) {
        Body& body = *owned;
        if (body.parked) continue;
        if (body.object->destroyRequested()) {
            Park(body);  // it leaves now; the end of the frame removes it for good
            continue;
        }
        if (body.object->layer() != body.layer) {
            MarkDirty(body);
            // On another layer it pairs by other rules than its host: a joint of its own.
            if (body.weldedTo) {
                // Walks a copy, so the loop holds even if ReleaseJoint takes records out of
                // body.joints.
                const std::vector<JointRecord*> attached = body.joints;
                for (JointRecord* record : attached) ReleaseJoint(*record);
            }
        }
        // Asked again rather than joined to the test above, since releasing the joints may have
        // ended the weld.
        if (body.weldedTo) {
            // Put elsewhere on its host by game code: the host takes its shapes again there.
            const Transform& t = body.rigidbody->transform();
            if (TransformMovedByGame(body, t)) {
                // Recording the new place first keeps the same move from being noticed again on
                // the next step.
                body.writtenLocalPosition = t.localPosition();
                body.writtenLocalRotation = t.localRotation();
                body.writtenParent = t.parent();
                TakeWeldPlace(*body.weldedTo, body);
                MarkDirty(*body.weldedTo);
            }
        }
        if (body.dirty) continue;  // rebuilt anyway, from the Transforms as they are
        // A body without a Rigidbody is judged by its first chain and collider alone. A move
        // rebuilds it; a new parent sends the collider to look for its body again.
        if (!body.rigidbody) {
            if (body.chains.empty() || body.colliders.empty()) continue;
            switch (body.chains[0].Check()) {
                case PoseChain::Change::None:
                    break;
                case PoseChain::Change::Moved:
                    MarkDirty(body);
                    break;
                case PoseChain::Change::Reparented:  // perhaps under a Rigidbody now
                    scratchColliders_.push_back(body.colliders[0]);
                    break;
            }
            continue;
        }
        if (body.rigidbody->transform().localScale() != body.builtScale) MarkDirty(body);
        // Colliders and chains are matched by index; the smaller size keeps the index valid in
        // both lists if their lengths differ.
        const size_t n = std::min(body.colliders.size(), body.chains.size());
        for (size_t i = 0; i < n; ++i) {
            Collider* c = body.colliders[i];
            // A collider may sit on another object than the Rigidbody and be destroyed while the
            // body lives on. It goes on the list to be detached below.
            if (c->gameObject().destroyRequested()) {
                scratchColliders_.push_back(c);
                continue;
            }
            switch (body.chains[i].Check()) {
                case PoseChain::Change::None:
                    break;
                case PoseChain::Change::Moved:
                    MarkDirty(body);
                    break;
                case PoseChain::Change::Reparented:
                    scratchColliders_.push_back(c);
                    break;
            }
        }
    }
    for (auto& owned : triggers_) {
        TriggerVolume& trigger = *owned;
        if (trigger.parked) continue;
        if (trigger.collider->gameObject().destroyRequested()) {
            // Taken out before the step, so Bullet finds no more overlaps for it. The inWorld test
            // keeps it from being removed twice.
            if (trigger.inWorld) dynamics_->removeCollisionObject(trigger.bt.get());
            trigger.inWorld = false;
            trigger.parked = true;
            continue;
        }
        if (trigger.collider->gameObject().layer() != trigger.layer) MarkDirty(trigger);
        if (trigger.dirty) continue;
        switch (trigger.chain.Check()) {
            case PoseChain::Change::None:
                break;
            case PoseChain::Change::Moved:
                MarkDirty(trigger);
                break;
            case PoseChain::Change::Reparented:
                scratchColliders_.push_back(trigger.collider);
                break;
        }
    }
    // Detach and Attach must not add to scratchColliders_, as this loop is walking it. A collider
    // whose world_ is no longer this one is left alone.
    for (Collider* c : scratchColliders_) {
        if (c->world_ != this) continue;
        Detach(*c);
        Attach(*c);  // not for one being destroyed
    }
    for (Collider* c : meshColliders_) {
        const ShapeHolder* shape = c->shape_.get();
        // The shape is compared using its own scale and moving flag, so a difference here can come
        // from the geometry alone; scale and motion changes are noticed elsewhere.
        if (c->inWorld() && shape && !shape->Matches(c->geometry(), shape->scale, shape->moving)) {
            ColliderChanged(*c);
        }
    }
}

void World::PlaceBodies(float dt) {
    // Parents come before children, so a child's world pose is read after its parent has been
    // written. Entries must have a Rigidbody, as it is used below without a check.
    for (Body* body : writeOrder_) {
        if (!body->inWorld) {
            // A welded part goes where its host takes it.
            if (body->weldedTo) {
                // Requests made while welded are dropped; kept, they would make the body jump once
                // the weld ends.
                body->rigidbody->hasMovePosition_ = body->rigidbody->hasMoveRotation_ = false;
            }
            continue;
        }
        Rigidbody& rb = *body->rigidbody;
        Transform& t = rb.transform();
        btRigidBody& bt = *body->bt;
        // The applied settings depend on the step length, so a changed dt means applying them
        // again.
        if (body->dampingStep != dt) ApplySettings(*body, dt);
        // Must be read before anything below writes the Transform or its recorded values. A pose
        // shown by ApplyInterpolation does not count as a game move, because WritePose recorded
        // it.
        const bool movedByGame = TransformMovedByGame(*body, t);
        const bool moveTarget = rb.hasMovePosition_ || rb.hasMoveRotation_;
        body->placedByGame = movedByGame || moveTarget;

        if (body->motion == Motion::Kinematic) {
            // It goes where its Transform (or MovePosition) says. Following a moving parent or a
            // MovePosition glides, with the velocity that takes; a Transform set by game code
            // teleports.
            Vector3 p = t.position();
            Quaternion r = t.rotation();
            if (rb.hasMovePosition_) p = rb.movePosition_;
            if (rb.hasMoveRotation_) r = rb.moveRotation_;
            // A move target wins over a Transform set in the same frame, so both together still
            // glide. With neither, the body follows its parent, or gets zero velocity if nothing
            // moved.
            const bool glide = moveTarget || !movedByGame;
            const btTransform target = WithCenter(p, r, body->centerOfMass);
            btVector3 linear(0, 0, 0), angular(0, 0, 0);
            if (glide) {
                // Measured from the pose Bullet still holds, so it has to come before
                // setWorldTransform. A move of 0.1 in a step of 0.02 gives a speed of 5, which
                // lets contacts push or carry other bodies.
                btTransformUtil::calculateVelocity(bt.getWorldTransform(), target, dt, linear,
                                                   angular);
            } else {
                // During the step Bullet works out a kinematic body's velocity from its
                // interpolation transform to its world transform. Making the two equal gives zero,
                // so a teleport does not fling what it lands on.
                bt.setInterpolationWorldTransform(target);
            }
            bt.setWorldTransform(target);
            bt.setLinearVelocity(linear);
            bt.setAngularVelocity(angular);
            // Previous and current are made equal because there is nothing to blend:
            // ApplyInterpolation leaves kinematic bodies alone.
            body->previousPosition = body->position = p;
            body->previousRotation = body->rotation = r;
            if (moveTarget) {
                WritePose(*body, p, r);
            } else {
                // The Transform already holds this pose, so it is just recorded. Without that, one
                // teleport would be seen as a new one on every later step.
                body->writtenLocalPosition = t.localPosition();
                body->writtenLocalRotation = t.localRotation();
                body->writtenParent = t.parent();
            }
        } else if (movedByGame || moveTarget) {
            // Placed where game code put it, keeping its velocity.
            Vector3 p = movedByGame ? t.position() : body->position;
            Quaternion r = movedByGame ? t.rotation() : body->rotation;
            if (rb.hasMovePosition_) p = rb.movePosition_;
            if (rb.hasMoveRotation_) r = rb.moveRotation_;
            bt.setCenterOfMassTransform(WithCenter(p, r, body->centerOfMass));
            // Wakes the body; one asleep would otherwise stay hanging where it was put.
            bt.activate(true);
            // The previous pose is set as well, so interpolation does not sweep the body from its
            // old place to the new one.
            body->previousPosition = body->position = p;
            body->previousRotation = body->rotation = r;
            WritePose(*body, p, r);
        }
        // A move request lasts for one step.
        rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
        // Kept for FillCollision: after the step the solver has already taken away the closing
        // speed that handlers want to know. For a kinematic body this includes the glide velocity
        // set above.
        body->preLinear = bt.getLinearVelocity();
        body->preAngular = bt.getAngularVelocity();
        body->preCenter = bt.getCenterOfMassPosition();
    }
    // Triggers carried by a Rigidbody are placed after the bodies, so that they follow the poses
    // just set.
    for (auto& trigger : triggers_) {
        if (!trigger->inWorld || !trigger->owner || !trigger->owner->rigidbody) continue;
        trigger->bt->setWorldTransform(trigger->owner->OriginTransform() * trigger->relative);
    }
    // Bullet fills in the feedback of joints it solves. Clearing it first keeps a skipped joint,
    // such as one between sleeping bodies, from showing the load of an earlier step.
    for (auto& record : joints_) {
        record->feedback.m_appliedForceBodyA.setZero();
        record->feedback.m_appliedTorqueBodyA.setZero();
        record->feedback.m_appliedForceBodyB.setZero();
        record->feedback.m_appliedTorqueBodyB.setZero();
    }
}

void World::WritePose(Body& body, const Vector3& position, const Quaternion& rotation) {
    Transform& t = body.rigidbody->transform();
    t.SetPositionAndRotation(position, rotation);
    // Read back rather than computed: the Transform turns the world pose into local values with
    // rounding, and TransformMovedByGame compares exactly.
    body.writtenLocalPosition = t.localPosition();
    body.writtenLocalRotation = t.localRotation();
    body.writtenParent = t.parent();
    body.showsBlend = false;
}

void World::WriteBack() {
    // Parents first: writing a parent moves its children.
    for (Body* body : writeOrder_) {
        // Kinematic bodies had their pose recorded in PlaceBodies, so only dynamic ones are read
        // from Bullet.
        if (!body->inWorld || body->motion != Motion::Dynamic) continue;
        const btTransform& center = body->bt->getWorldTransform();
        const Quaternion r = FromBt(center.getRotation());
        const Vector3 p = FromBt(center.getOrigin()) - r * body->centerOfMass;
        body->previousPosition = body->position;
        body->previousRotation = body->rotation;
        // Compared before the stored pose is overwritten. A body at rest is still written once if
        // its Transform shows a blend, so that it ends on its true pose.
        const bool still = p == body->position && r == body->rotation;
        body->position = p;
        body->rotation = r;
        if (still && !body->showsBlend) continue;  // asleep: nothing to write
        WritePose(*body, p, r);
    }
    // Welded parts outside their host's hierarchy are shown where the host carries them.
    if (weldCount_ == 0) return;
    // Runs after the loop above because it needs the hosts' new poses. In a welded record, a is
    // the part and b the host. A host at (5,0,0) turned 90 degrees about z, with the part at local
    // (1,0,0), puts the part at (5,1,0).
    for (auto& record : joints_) {
        if (!record->welded || !record->a->weldWrites) continue;
        Body& part = *record->a;
        const Body& host = *record->b;
        const Vector3 p = host.position + host.rotation * part.weldLocalPosition;
        // Normalized so that rounding in the product does not leave a quaternion that is off unit
        // length.
        const Quaternion r = glm::normalize(host.rotation * part.weldLocalRotation);
        part.previousPosition = part.position;
        part.previousRotation = part.rotation;
        part.position = p;
        part.rotation = r;
        WritePose(part, p, r);
    }
}

// Changes what the Transforms show, not the simulated pose in Bullet or in body.position. Alpha 0
// shows the previous step and 1 the latest: x going from 2 to 4 at alpha 0.25 is shown at 2.5.
void World::ApplyInterpolation(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (Body* body : writeOrder_) {
        if (!body->inWorld || body->motion != Motion::Dynamic) continue;
        if (body->rigidbody->interpolation() != Interpolation::Interpolate) continue;
        // Game code placed it since the last step: the next step teleports it there.
        if (TransformMovedByGame(*body, body->rigidbody->transform())) continue;
        // Equal poses blend to themselves, so a resting body costs nothing unless its Transform
        // still shows a blend.
        if (body->previousPosition == body->position && body->previousRotation == body->rotation &&
            !body->showsBlend) {
            continue;
        }
        const Vector3 p = glm::mix(body->previousPosition, body->position, alpha);
        const Quaternion r = glm::slerp(body->previousRotation, body->rotation, alpha);
        WritePose(*body, p, r);
        // Set after WritePose, which clears it. It tells the next WriteBack to write the pose even
        // if the body has not moved.
        body->showsBlend = true;
    }
    if (weldCount_ == 0) return;
    for (auto& record : joints_) {
        if (!record->welded || !record->a->weldWrites) continue;
        Body& part = *record->a;
        // The part's own interpolation setting decides, not its host's.
        if (part.rigidbody->interpolation() != Interpolation::Interpolate) continue;
        if (TransformMovedByGame(part, part.rigidbody->transform())) continue;
        const Vector3 p = glm::mix(part.previousPosition, part.position, alpha);
        const Quaternion r = glm::slerp(part.previousRotation, part.rotation, alpha);
        WritePose(part, p, r);
        part.showsBlend = true;
    }
}

// Events are reused from step to step to keep their contact buffers, so the count, not the
// vector's size, says how many are valid. Just the contacts are cleared; FillCollision sets the
// rest. Fill an event before asking for the next, as growing the vector can move it.
World::CollisionEvent& World::NextCollisionEvent() {
    if (collisionEventCount_ == collisionEvents_.size()) collisionEvents_.emplace_back();
    CollisionEvent& event = collisionEvents_[collisionEventCount_++];
    event.collision.contacts.clear();
    return event;
}

void World::GatherContacts() {
    bodyPairs_.clear();
    triggerPairs_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        // Bullet keeps manifolds for pairs that are near but have no contact points. PartOf reads
        // point 0, so these must go first.
        if (m->getNumContacts() == 0) continue;
        const WorldObject* a = PartOf(OwnerOf(m->getBody0()), *m, true);
        const WorldObject* b = PartOf(OwnerOf(m->getBody1()), *m, false);
        if (!a || !b) continue;
        // Stores the manifold's index in the dispatcher, which holds for this pass only, as Bullet
        // may reorder manifolds in a later step.
        const PairEntry entry{PairKey(a->id, b->id), i};
        if (a->kind == WorldObject::Kind::Body && b->kind == WorldObject::Kind::Body) {
            bodyPairs_.push_back(entry);
        } else {
            triggerPairs_.push_back(entry);
        }
    }
    // Sorting brings manifolds of the same pair together and also leaves touching_ and
    // overlapping_ in order, which the binary searches of the next step rely on.
    std::sort(bodyPairs_.begin(), bodyPairs_.end());
    std::sort(triggerPairs_.begin(), triggerPairs_.end());

    collisionEventCount_ = 0;
    touching_.clear();
    // Each round takes one run of equal keys: keys 5, 5, 9 give the ranges [0,2) and [2,3). A pair
    // is reported when its key was absent in the last step, so lasting contact is reported once,
    // and again after a step apart.
    for (size_t first = 0; first < bodyPairs_.size();) {
        size_t last = first + 1;
        while (last < bodyPairs_.size() && bodyPairs_[last].key == bodyPairs_[first].key) ++last;
        const uint64_t key = bodyPairs_[first].key;
        touching_.push_back(key);
        if (!std::binary_search(previousTouching_.begin(), previousTouching_.end(), key)) {
            const btPersistentManifold* m =
                dispatcher_->getManifoldByIndexInternal(bodyPairs_[first].manifold);
            // These are the bodies Bullet simulates, the hosts; the parts whose shapes touch are
            // looked up separately. FillCollision needs both.
            const auto& a = static_cast<const Body&>(*OwnerOf(m->getBody0()));
            const auto& b = static_cast<const Body&>(*OwnerOf(m->getBody1()));
            const auto& partA = static_cast<const Body&>(*PartOf(&a, *m, true));
            const auto& partB = static_cast<const Body&>(*PartOf(&b, *m, false));
            FillCollision(NextCollisionEvent(), a, partA, b, partB, first, last);
            FillCollision(NextCollisionEvent(), b, partB, a, partA, first, last);
        }
        first = last;
    }
    // Swapped after the loop, which still searches the old list. The old buffer is reused in the
    // next step.
    std::swap(touching_, previousTouching_);

    triggerEvents_.clear();
    overlapping_.clear();
    for (size_t first = 0; first < triggerPairs_.size();) {
        size_t last = first + 1;
        while (last < triggerPairs_.size() && triggerPairs_[last].key == triggerPairs_[first].key) {
            ++last;
        }
        const uint64_t key = triggerPairs_[first].key;
        overlapping_.push_back(key);
        if (!std::binary_search(previousOverlapping_.begin(), previousOverlapping_.end(), key)) {
            const btPersistentManifold* m =
                dispatcher_->getManifoldByIndexInternal(triggerPairs_[first].manifold);
            const bool triggerFirst = OwnerOf(m->getBody0())->kind == WorldObject::Kind::Trigger;
            const auto& trigger = static_cast<const TriggerVolume&>(
                *OwnerOf(triggerFirst ? m->getBody0() : m->getBody1()));
            const auto& body =
                static_cast<const Body&>(*OwnerOf(triggerFirst ? m->getBody1() : m->getBody0()));
            // The body is on the side the trigger is not, hence the negated flag.
            const auto& part = static_cast<const Body&>(*PartOf(&body, *m, !triggerFirst));
            const btManifoldPoint& point = m->getContactPoint(0);
            Collider* entering = body.ChildCollider(triggerFirst ? point.m_index1 : point.m_index0);
            if (entering) {
                triggerEvents_.push_back(
                    {part.object, &trigger.collider->gameObject(), trigger.collider, entering});
            }
        }
        first = last;
    }
    std::swap(overlapping_, previousOverlapping_);
}

// `self` and `other` are the Bullet bodies; `selfPart` and `otherPart` the bodies whose shapes
// touch (a welded part, or the body itself).
void World::FillCollision(CollisionEvent& event, const Body& self, const Body& selfPart,
                          const Body& other, const Body& otherPart, size_t first, size_t last) {
    event.receiver = selfPart.object;
    Collision& collision = event.collision;
    btVector3 sum(0, 0, 0);
    int count = 0;
    const btTransform& selfFrame = self.bt->getWorldTransform();
    for (size_t k = first; k < last; ++k) {
        const btPersistentManifold* m =
            dispatcher_->getManifoldByIndexInternal(bodyPairs_[k].manifold);
        // Bullet may list the two bodies in either order, and differently from one manifold to the
        // next, so each is checked. The test needs the simulated body; a welded part would not
        // match.
        const bool selfFirst = m->getBody0() == self.bt.get();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ContactPoint contact;
            // Where it lies on our collider now, after the step moved us.
            contact.point = FromBt(selfFrame * (selfFirst ? pt.m_localPointA : pt.m_localPointB));
            // Bullet's normal points from body 1 towards body 0.
            contact.normal = FromBt(selfFirst ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            contact.thisCollider = self.ChildCollider(selfFirst ? pt.m_index0 : pt.m_index1);
            contact.otherCollider = other.ChildCollider(selfFirst ? pt.m_index1 : pt.m_index0);
            // Negative when the shapes overlap.
            contact.separation = pt.getDistance();
            collision.contacts.push_back(contact);
            // Uses the world points from collision detection, unlike contact.point above, because
            // the velocities below belong to the body's place before the step moved it.
            sum += selfFirst ? pt.m_positionWorldOnA : pt.m_positionWorldOnB;
            ++count;
        }
    }
    collision.collider = collision.contacts.empty() ? other.ChildCollider(0)
                                                    : collision.contacts.front().otherCollider;
    collision.gameObject =
        collision.collider ? &collision.collider->gameObject() : otherPart.object;
    collision.rigidbody = otherPart.rigidbody;

    // Closing velocity at the contact, from the velocities before the step resolved it.
    const btVector3 at = count > 0 ? sum / btScalar(count) : self.bt->getCenterOfMassPosition();
    // Speed of a point on a turning body: linear velocity plus angular velocity crossed with the
    // arm from the center. Taken from the host, so a welded part gets the host's spin at the
    // contact.
    auto velocityAt = [&](const Body& body) {
        if (body.motion == Motion::Static) return btVector3(0, 0, 0);
        return body.preLinear + body.preAngular.cross(at - body.preCenter);
    };
    // Other minus self, so the two receivers get opposite signs: hitting a static wall at (3,0,0)
    // gives the mover (-3,0,0) and the wall's side (3,0,0).
    collision.relativeVelocity = FromBt(velocityAt(other) - velocityAt(self));
}

void World::Deliver() {
    // Copies the component pointers first, so a handler that adds or removes components does not
    // upset the list being walked. The components must stay alive until their round is over.
    auto collect = [this](GameObject& object) {
        receivers_.clear();
        for (const auto& component : object.components()) receivers_.push_back(component.get());
    };
    for (BreakEvent& event : breakEvents_) {
        FixedJoint* joint = event.joint.get();
        // The joint may be gone by now, in which case there is no one to tell. Otherwise onBreak
        // runs before Destroy, so the handler still has a joint to look at.
        if (!joint) continue;
        if (joint->onBreak) joint->onBreak(event.value);
        engine_.Destroy(joint);
    }
    // Handlers may switch bodies off or build new ones: everything they see was gathered first.
    for (size_t i = 0; i < collisionEventCount_; ++i) {
        const CollisionEvent& event = collisionEvents_[i];
        collect(*event.receiver);
        for (size_t k = 0; k < receivers_.size(); ++k) {
            Component* c = receivers_[k];
            // Asked right before each call, since an earlier handler may have switched this
            // component off.
            if (c->isActiveAndEnabled()) c->OnCollisionEnter(event.collision);
        }
    }
    for (size_t i = 0; i < triggerEvents_.size(); ++i) {
        const TriggerEvent event = triggerEvents_[i];
        collect(*event.bodyObject);
        for (size_t k = 0; k < receivers_.size(); ++k) {
            if (receivers_[k]->isActiveAndEnabled()) receivers_[k]->OnTriggerEnter(*event.trigger);
        }
        // Both sides are told: the body's object gets the trigger, the trigger's object the
        // collider that entered. receivers_ is refilled here, so the first round must be finished.
        collect(*event.triggerObject);
        for (size_t k = 0; k < receivers_.size(); ++k) {
            if (receivers_[k]->isActiveAndEnabled()) receivers_[k]->OnTriggerEnter(*event.entering);
        }
    }
}

}  // namespace engine::detail

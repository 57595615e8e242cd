/*
 * Mirrors the engine's colliders and rigidbodies into a Bullet dynamics world. A solid collider
 * joins the Body of the nearest live Rigidbody at or above it, or gets a static Body of its own; a
 * trigger collider gets a TriggerVolume, which may ride on such a Body. Changes mostly just queue
 * the object as dirty, and Flush, or EnsureBuilt for a single body, rebuilds its Bullet side.
 * Bullet places a moving body by its centre of mass while the engine uses the object's origin, so
 * poses are converted between the two. Bodies and triggers are owned here, and the back pointers
 * in components must be cleared before their targets are freed.
 */
#include "engine/physics/detail/World.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Convert.h"

namespace engine::detail {
namespace {

// Lets Bullet pair only what our rules let collide (layers, static pairs, triggers).
class PairFilter : public btOverlapFilterCallback {
  public:
    explicit PairFilter(const World& world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Bullet keeps the collision object in m_clientObject, and CreateBody and RebuildTrigger
        // store a WorldObject pointer as user pointer. The casts must name exactly those types, as
        // a void pointer carries no type to adjust by.
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const auto* wa = static_cast<const WorldObject*>(a->getUserPointer());
        const auto* wb = static_cast<const WorldObject*>(b->getUserPointer());
        if (!wa || !wb) {
            // Not one of ours: Bullet's own group test.
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        }
        return world_.ShouldPair(*wa, *wb);
    }

  private:
    const World& world_;
};

// Materials combine by averaging, so one slippery surface makes a slippery contact without
// making every contact with it frictionless.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Surfaces of 0 and 0.6 give 0.3, where multiplying them would give 0.
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Holds no scale, so multiplying a world matrix by its inverse leaves the whole scale in the
// result for Decompose to find.
Matrix4 PoseMatrix(const Vector3& position, const Quaternion& rotation) {
    return glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation);
}

int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

// Bullet damps by (1 - d)^dt each step; drag here takes v / (1 + drag·dt) per step.
btScalar BulletDamping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0;
    // Raising to -1/dt undoes Bullet's power of dt. Drag 1 at dt 0.02 gives keep = 1.02^-50, about
    // 0.37, and so damping 0.63; over one step 0.37^0.02 is 1/1.02 again.
    const double keep = std::pow(1.0 + static_cast<double>(drag) * dt, -1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

void EraseValue(auto& vector, const auto& value) {
    vector.erase(std::remove(vector.begin(), vector.end(), value), vector.end());
}

}  // namespace

Decomposed Decompose(const Matrix4& m) {
    Decomposed d;
    d.position = Vector3(m[3]);
    Vector3 c0(m[0]), c1(m[1]), c2(m[2]);
    d.scale = Vector3(glm::length(c0), glm::length(c1), glm::length(c2));
    // A mirrored matrix has a negative determinant, and the mirror is put on x whichever axis it
    // came from. Scale (1, -1, 1) comes out as (-1, 1, 1) with a half turn about z, which is the
    // same matrix.
    if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) d.scale.x = -d.scale.x;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d.scale[i]) < 1e-12f) return d;  // collapsed axis: keep the identity turn
    }
    // Dividing by the signed scale leaves a right-handed basis, which a quaternion needs; a
    // mirrored one has no rotation that matches it.
    const glm::mat3 r(c0 / d.scale.x, c1 / d.scale.y, c2 / d.scale.z);
    d.rotation = glm::normalize(glm::quat_cast(r));
    return d;
}

Body::Body(uint32_t bodyId, Rigidbody* rb, GameObject& owner)
    : WorldObject(Kind::Body, bodyId), rigidbody(rb), object(&owner) {}

// The index is the child's place in the compound, which childColliders follows. A static body has
// a single collider, so the index is ignored; an index out of range falls back to the first
// collider.
Collider* Body::ChildCollider(int index) const {
    if (!rigidbody) return colliders.empty() ? nullptr : colliders.front();
    if (index >= 0 && static_cast<size_t>(index) < childColliders.size()) {
        return childColliders[static_cast<size_t>(index)];
    }
    return childColliders.empty() ? nullptr : childColliders.front();
}

// Tells a welded part from its host for a compound child. An index out of range gives this body
// itself.
Body& Body::ChildBody(int index) {
    if (index >= 0 && static_cast<size_t>(index) < childBodies.size()) {
        return *childBodies[static_cast<size_t>(index)];
    }
    return *this;
}

const Body& Body::ChildBody(int index) const {
    if (index >= 0 && static_cast<size_t>(index) < childBodies.size()) {
        return *childBodies[static_cast<size_t>(index)];
    }
    return *this;
}

// A welded body is kept out of the Bullet world, so its pose comes from the host's.
btTransform Body::WeldedCenterTransform() const {
    return weldedTo ? weldedTo->bt->getWorldTransform() * weldFrame : bt->getWorldTransform();
}

// Steps back from the centre of mass to the object's origin, in the body's turned frame.
// RebuildMoving applies the opposite shift when it places the body.
btTransform Body::OriginTransform() const {
    return bt->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -ToBt(centerOfMass));
}

TriggerVolume::TriggerVolume(uint32_t triggerId, Collider& c, Body* ownerBody)
    : WorldObject(Kind::Trigger, triggerId), collider(&c), owner(ownerBody) {}

// ---------------------------------------------------------------------------------------------
// Set-up

World::World(Engine& engine) : engine_(engine) {
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    // Comes after the parts above because it keeps plain pointers to them; the destructor resets
    // it while they are still alive.
    dynamics_ = std::make_unique<SolvingWorld>(*this, dispatcher_.get(), broadphase_.get(),
                                               solver_.get(), configuration_.get());
    pairFilter_ = std::make_unique<PairFilter>(*this);
    dynamics_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
    dynamics_->setGravity(btVector3(0, btScalar(-9.81), 0));
    // Static bodies get their bounds updated when they move, not every step.
    dynamics_->setForceUpdateAllAabbs(false);
    // These two are globals of Bullet, so they hold for every Bullet world in the process.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    // All bits set: every layer collides with every other until SetLayerCollision says otherwise.
    layerMatrix_.fill(~0u);
}

// Takes joints, then triggers, then bodies out of Bullet, and clears the pointers components hold
// into this world, since the components can outlive it.
World::~World() {
    for (auto& record : joints_) {
        ReleaseJoint(*record);
        record->joint->record_ = nullptr;
        record->joint->world_ = nullptr;
    }
    for (auto& trigger : triggers_) {
        if (trigger->inWorld) dynamics_->removeCollisionObject(trigger->bt.get());
        trigger->collider->trigger_ = nullptr;
    }
    for (auto& body : bodies_) {
        RemoveFromWorld(*body);
        for (Collider* c : body->colliders) c->body_ = nullptr;
        if (body->rigidbody) {
            body->rigidbody->body_ = nullptr;
            body->rigidbody->world_ = nullptr;
        }
    }
    // Registered colliders that hold no body now.
    for (Collider* c : registeredColliders_) c->world_ = nullptr;
    // By now everything has left the Bullet world, so the objects can be freed before it.
    joints_.clear();
    triggers_.clear();
    bodies_.clear();
    dynamics_.reset();
}

Vector3 World::gravity() const {
    return FromBt(dynamics_->getGravity());
}

void World::SetGravity(const Vector3& g) {
    dynamics_->setGravity(ToBt(g));
    for (auto& body : bodies_) {
        if (body->motion == Motion::Dynamic && body->bt->isInWorld()) body->bt->activate(true);
    }
}

void World::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= 32 || b >= 32) return;
    if (GetLayerCollision(a, b) == collide) return;
    // The matrix is kept symmetric: for layers 3 and 5, row 3 holds bit 5 and row 5 holds bit 3.
    // GetLayerCollision reads a single row and depends on this.
    const uint32_t bitA = 1u << a, bitB = 1u << b;
    if (collide) {
        layerMatrix_[static_cast<size_t>(a)] |= bitB;
        layerMatrix_[static_cast<size_t>(b)] |= bitA;
    } else {
        layerMatrix_[static_cast<size_t>(a)] &= ~bitB;
        layerMatrix_[static_cast<size_t>(b)] &= ~bitA;
    }
    // Pairs are made when bounds first overlap: let every object be paired again.
    for (auto& body : bodies_) {
        if (body->inWorld) dynamics_->refreshBroadphaseProxy(body->bt.get());
    }
    for (auto& trigger : triggers_) {
        if (trigger->inWorld) dynamics_->refreshBroadphaseProxy(trigger->bt.get());
    }
}

bool World::GetLayerCollision(int a, int b) const {
    // Layers outside 0 to 31 have no bit in the matrix and count as colliding; the test also keeps
    // the shift below in range.
    if (a < 0 || b < 0 || a >= 32 || b >= 32) return true;
    return (layerMatrix_[static_cast<size_t>(a)] & (1u << b)) != 0;
}

// Two bodies pair only if one of them is dynamic. A trigger ignores other triggers and its own
// body, and meets a static body only when it rides on a moving one itself. The layers decide what
// is left.
bool World::ShouldPair(const WorldObject& a, const WorldObject& b) const {
    if (a.kind == WorldObject::Kind::Trigger && b.kind == WorldObject::Kind::Trigger) return false;
    if (a.kind == WorldObject::Kind::Body && b.kind == WorldObject::Kind::Body) {
        const auto& ba = static_cast<const Body&>(a);
        const auto& bb = static_cast<const Body&>(b);
        if (ba.motion != Motion::Dynamic && bb.motion != Motion::Dynamic) return false;
        return GetLayerCollision(ba.layer, bb.layer);
    }
    const auto& trigger =
        static_cast<const TriggerVolume&>(a.kind == WorldObject::Kind::Trigger ? a : b);
    const auto& body = static_cast<const Body&>(a.kind == WorldObject::Kind::Body ? a : b);
    if (trigger.owner == &body) return false;
    const bool triggerMoves = trigger.owner && trigger.owner->motion != Motion::Static;
    if (body.motion == Motion::Static && !triggerMoves) return false;
    return GetLayerCollision(body.layer, trigger.layer);
}

int World::bodyCount() const {
    int n = 0;
    for (const auto& body : bodies_) n += body->inWorld ? 1 : 0;
    return n;
}

int World::triggerCount() const {
    int n = 0;
    for (const auto& trigger : triggers_) n += trigger->inWorld ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Which body a collider belongs to

bool World::Eligible(const Collider& c) const {
    // A destroyed object may still be active for a while; the last test keeps its colliders from
    // being attached again meanwhile.
    return c.world_ == this && c.isActiveAndEnabled() && !c.gameObject().destroyRequested();
}

// Searches upwards from the collider's own object, so the nearest Rigidbody wins. One without a
// body here is passed over, which is why AddRigidbody sets body_ before it attaches colliders and
// RemoveRigidbody clears it first.
Rigidbody* World::FindOwner(const Collider& c) const {
    for (const GameObject* o = &c.gameObject(); o; o = o->parentObject()) {
        for (const auto& component : o->components()) {
            auto* rb = dynamic_cast<Rigidbody*>(component.get());
            if (rb && rb->world_ == this && rb->body_) return rb;
        }
    }
    return nullptr;
}

void World::AddCollider(Collider& c) {
    if (c.world_ == this) return;
    // Must be set before Attach, because Eligible tests it. A collider that is not eligible yet
    // still stays registered.
    c.world_ = this;
    c.shapeDirty_ = true;
    registeredColliders_.push_back(&c);
    Attach(c);
}

void World::RemoveCollider(Collider& c) {
    if (c.world_ != this) return;
    Detach(c);
    EraseValue(meshColliders_, &c);
    EraseValue(registeredColliders_, &c);
    c.world_ = nullptr;
}

// Just the links are made here; the Bullet shape waits for the rebuild that marking dirty asks
// for. CreateBody does that marking for the static case.
void World::Attach(Collider& c) {
    if (c.inWorld() || !Eligible(c)) return;
    Rigidbody* rb = FindOwner(c);
    if (c.isTrigger()) {
        auto trigger = std::make_unique<TriggerVolume>(nextId_++, c, rb ? rb->body_ : nullptr);
        c.trigger_ = trigger.get();
        MarkDirty(*trigger);
        triggers_.push_back(std::move(trigger));
    } else if (rb) {
        rb->body_->colliders.push_back(&c);
        c.body_ = rb->body_;
        MarkDirty(*rb->body_);
    } else {
        Body& body = CreateBody(nullptr, c.gameObject());
        body.colliders.push_back(&c);
        c.body_ = &body;
    }
}

// Undoes Attach but leaves the collider registered, so Attach can place it afresh. A static body
// exists for its one collider and goes with it, while a Rigidbody's body stays and is rebuilt
// without it.
void World::Detach(Collider& c) {
    if (TriggerVolume* trigger = c.trigger_) {
        c.trigger_ = nullptr;
        DestroyTrigger(*trigger);
    }
    if (Body* body = c.body_) {
        c.body_ = nullptr;
        if (!body->rigidbody) {
            body->colliders.clear();
            DestroyBody(*body);
        } else {
            EraseValue(body->colliders, &c);
            MarkDirty(*body);
        }
    }
}

void World::ColliderChanged(Collider& c) {
    c.shapeDirty_ = true;
    if (c.body_) MarkDirty(*c.body_);
    if (c.trigger_) MarkDirty(*c.trigger_);
}

void World::ColliderTriggerChanged(Collider& c) {
    if (c.world_ != this) return;
    // Solid and trigger colliders live in different kinds of object, so a switch means leaving one
    // and entering the other.
    Detach(c);
    c.shapeDirty_ = true;
    Attach(c);
}

// ---------------------------------------------------------------------------------------------
// Bodies

Body& World::CreateBody(Rigidbody* rb, GameObject& owner) {
    auto body = std::make_unique<Body>(nextId_++, rb, owner);
    Body& b = *body;
    b.motion = !rb ? Motion::Static : (rb->isKinematic() ? Motion::Kinematic : Motion::Dynamic);
    b.layer = owner.layer();
    b.compound = std::make_unique<btCompoundShape>(true, 0);
    // Mass 0 and an empty compound are placeholders until the first rebuild, which sets the real
    // shape and mass.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound.get());
    b.bt = std::make_unique<btRigidBody>(info);
    // Cast to the base first, because PairFilter reads the pointer back as a WorldObject.
    b.bt->setUserPointer(static_cast<WorldObject*>(&b));
    if (rb) {
        // Gives back the speed RemoveRigidbody saved, so a dynamic body goes on moving after being
        // switched off and on.
        b.bt->setLinearVelocity(ToBt(rb->storedVelocity_));
        b.bt->setAngularVelocity(ToBt(rb->storedAngularVelocity_));
    }
    bodies_.push_back(std::move(body));
    MarkDirty(b);
    // Static bodies are never in the write order, so they need no new sort.
    if (rb) writeOrderDirty_ = true;
    return b;
}

// Joints, the Bullet world and the lists hold plain pointers to the body, so these are cleared
// before the last line frees it. The reference is dead once this returns.
void World::DestroyBody(Body& body) {
    DetachJoints(body);
    RemoveFromWorld(body);
    EraseValue(dirtyBodies_, &body);
    if (body.rigidbody) {
        EraseValue(writeOrder_, &body);
        // RemoveRigidbody moves its triggers first; any left stay where they are, static.
        for (auto& trigger : triggers_) {
            if (trigger->owner != &body) continue;
            trigger->owner = nullptr;
            MarkDirty(*trigger);
        }
    }
    std::erase_if(bodies_, [&](const std::unique_ptr<Body>& b) { return b.get() == &body; });
}

void World::DestroyTrigger(TriggerVolume& trigger) {
    if (trigger.inWorld) dynamics_->removeCollisionObject(trigger.bt.get());
    EraseValue(dirtyTriggers_, &trigger);
    std::erase_if(triggers_,
                  [&](const std::unique_ptr<TriggerVolume>& t) { return t.get() == &trigger; });
}

void World::MarkDirty(Body& body) {
    // A set flag alone does not prove the body is queued, so the queue is searched too before the
    // call is dropped as a repeat.
    if (body.dirty &&
        std::find(dirtyBodies_.begin(), dirtyBodies_.end(), &body) != dirtyBodies_.end()) {
        return;
    }
    body.dirty = true;
    dirtyBodies_.push_back(&body);
}

void World::MarkDirty(TriggerVolume& trigger) {
    if (trigger.dirty &&
        std::find(dirtyTriggers_.begin(), dirtyTriggers_.end(), &trigger) != dirtyTriggers_.end()) {
        return;
    }
    trigger.dirty = true;
    dirtyTriggers_.push_back(&trigger);
}

void World::AddRigidbody(Rigidbody& rb) {
    if (rb.world_ == this && rb.body_) return;
    rb.world_ = this;
    Body& body = CreateBody(&rb, rb.gameObject());
    // Set before the loop below, so that FindOwner can already find this Rigidbody.
    rb.body_ = &body;
    // Colliders already in the world at or below it now belong to it (unless a nearer
    // Rigidbody holds them).
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>()) {
        if (c->world_ != this) continue;
        // The collider may sit in a static body or under a Rigidbody further up; it leaves that
        // first, since Attach does nothing for one still placed.
        Detach(*c);
        Attach(*c);
    }
}

void World::RemoveRigidbody(Rigidbody& rb) {
    Body* body = rb.body_;
    if (!body) return;
    // Read while the Bullet body still exists; CreateBody puts both back.
    rb.storedVelocity_ = FromBt(body->bt->getLinearVelocity());
    rb.storedAngularVelocity_ = FromBt(body->bt->getAngularVelocity());
    // A copy, because the body's own list is emptied next and the body freed before these are
    // attached again.
    std::vector<Collider*> affected = body->colliders;
    for (Collider* c : body->colliders) c->body_ = nullptr;
    body->colliders.clear();
    for (auto& trigger : triggers_) {
        if (trigger->owner == body) affected.push_back(trigger->collider);
    }
    // A second pass, as DestroyTrigger erases from triggers_, which the loop above was still
    // walking.
    for (Collider* c : affected) {
        if (TriggerVolume* trigger = c->trigger_) {
            c->trigger_ = nullptr;
            DestroyTrigger(*trigger);
        }
    }
    // Cleared before the Attach calls at the end, or FindOwner would hand the colliders back to
    // this Rigidbody.
    rb.body_ = nullptr;
    DestroyBody(*body);
    rb.world_ = nullptr;
    // What stays active falls to the next Rigidbody up, or becomes static.
    for (Collider* c : affected) Attach(*c);
}

void World::RigidbodyStructureChanged(Rigidbody& rb) {
    if (!rb.body_) return;
    const Motion motion = rb.isKinematic() ? Motion::Kinematic : Motion::Dynamic;
    if (motion != rb.body_->motion) {
        rb.body_->motion = motion;
        // A weld holds only dynamic bodies: the joint takes its own form (or waits) now.
        const std::vector<JointRecord*> attached = rb.body_->joints;
        // Walks a copy, so the loop holds even if releasing a joint changes the body's own list.
        for (JointRecord* record : attached) {
            if (record->welded) ReleaseJoint(*record);
        }
        // Triggers on it and pairs with it follow other rules now.
        for (auto& trigger : triggers_) {
            if (trigger->owner == rb.body_) MarkDirty(*trigger);
        }
    }
    MarkDirty(*rb.body_);
}

void World::RigidbodySettingsChanged(Rigidbody& rb) {
    // A body still waiting for its rebuild can be skipped, because RebuildMoving applies the
    // settings as well.
    if (rb.body_ && rb.body_->inWorld) ApplySettings(*rb.body_, lastDt_);
}

void World::RemoveFromWorld(Body& body) {
    if (!body.inWorld) return;
    dynamics_->removeRigidBody(body.bt.get());
    body.inWorld = false;
}

void World::AddToWorld(Body& body) {
    // A parked body stays out, and so does a welded one, whose shapes already collide as part of
    // its host.
    if (body.inWorld || body.parked || body.weldedTo) return;
    // Group 1 with a full mask matters just against objects that are not ours; PairFilter decides
    // the rest by layer.
    dynamics_->addRigidBody(body.bt.get(), 1, -1);
    body.inWorld = true;
}

// Takes the body out of simulation without destroying it. Rebuild and AddToWorld both leave a
// parked body alone.
void World::Park(Body& body) {
    if (body.parked) return;
    DetachJoints(body);
    RemoveFromWorld(body);
    body.parked = true;
}

// ---------------------------------------------------------------------------------------------
// Building Bullet's side

void World::Flush() {
    // Rebuilding can queue more (a collider that changed body, a part welded into its host);
    // loop until settled.
    do {
        while (!dirtyBodies_.empty() || !dirtyTriggers_.empty()) {
            while (!dirtyBodies_.empty()) {
                Body* body = dirtyBodies_.back();
                // Taken off the queue before the rebuild, which may add to the same vector.
                dirtyBodies_.pop_back();
                Rebuild(*body);
            }
            // Triggers come after bodies because one that rides is placed from its owner's rebuilt
            // pose.
            while (!dirtyTriggers_.empty()) {
                TriggerVolume* trigger = dirtyTriggers_.back();
                dirtyTriggers_.pop_back();
                RebuildTrigger(*trigger);
            }
        }
        if (jointsPending_) {
            // Cleared first, then set again if any joint is still waiting, so a later Flush tries
            // it once more. The outer loop does not test this flag, so a joint that cannot be
            // built yet does not keep it turning.
            jointsPending_ = false;
            for (auto& record : joints_) {
                if (record->pending) BuildJoint(*record);
                jointsPending_ = jointsPending_ || record->pending;
            }
        }
    } while (!dirtyBodies_.empty() || !dirtyTriggers_.empty());
    if (writeOrderDirty_) SortWriteOrder();
}

void World::EnsureBuilt(Body& body) {
    if (!body.dirty) return;
    // Leaves the queue too, so that Flush does not build the same body twice.
    EraseValue(dirtyBodies_, &body);
    Rebuild(body);
}

// Builds pending changes first, so the caller sees current mass and shapes. A parked or welded
// body gives null, as it has no simulated Bullet body of its own.
btRigidBody* World::BulletBodyOf(Rigidbody& rb) {
    if (!rb.world_ || !rb.body_) return nullptr;
    rb.world_->EnsureBuilt(*rb.body_);
    return rb.body_->inWorld ? rb.body_->bt.get() : nullptr;
}

void World::Rebuild(Body& body) {
    // Cleared before the work, so a request made during the rebuild is queued again and not lost.
    body.dirty = false;
    if (body.parked) return;
    // Bullet must not hold the body while its shape, mass and flags change; adding it again also
    // makes its pairs afresh under the new layer and motion.
    RemoveFromWorld(body);
    body.layer = body.object->layer();
    if (body.rigidbody) {
        RebuildMoving(body);
    } else {
        RebuildStatic(body);
    }
    // A welded part's shapes live in its host's compound too.
    if (body.weldedTo) MarkDirty(*body.weldedTo);
    // Static bounds are not refreshed on each step, so a rebuild has to ask for it.
    aabbsStale_ = true;
}

// Reuses the collider's shape when nothing it depends on has changed. Returns null when the
// geometry gives no shape, though c.shape_ then still holds a record of what was tried.
ShapeHolder* World::EnsureShape(Collider& c, const Vector3& scale, bool moving) {
    const ColliderGeometry geometry = c.geometry();
    if (c.shapeDirty_ || !c.shape_ || !c.shape_->Matches(geometry, scale, moving)) {
        c.shape_ = BuildShape(geometry, scale, moving);
        c.shapeDirty_ = false;
    }
    if (geometry.kind == ColliderGeometry::Kind::Mesh &&
        std::find(meshColliders_.begin(), meshColliders_.end(), &c) == meshColliders_.end()) {
        meshColliders_.push_back(&c);
    }
    return c.shape_->shape ? c.shape_.get() : nullptr;
}

void World::RebuildStatic(Body& body) {
    body.chains.resize(1);
    body.childColliders.clear();
    body.childShapes.clear();
    if (body.colliders.empty()) return;
    Collider& c = *body.colliders.front();
    // Recorded up to the root, because a move of any ancestor moves a static collider.
    body.chains[0].Capture(c.transform(), nullptr);
    const Decomposed pose = Decompose(c.transform().localToWorldMatrix());
    ShapeHolder* shape = EnsureShape(c, pose.scale, false);
    if (!shape) return;  // nothing to collide with (an empty mesh)
    body.childColliders.push_back(&c);
    body.childShapes.push_back(c.shape_);
    // The pose carries no scale, but the offset is already scaled: centre (1, 0, 0) on an object
    // scaled by 2 lies 2 units along its x axis.
    const btTransform world = ToBt(pose.position, pose.rotation) * shape->offset;
    btRigidBody& bt = *body.bt;
    bt.setCollisionShape(shape->shape.get());
    bt.setMassProps(0, btVector3(0, 0, 0));
    bt.setCollisionFlags((bt.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) |
                         btCollisionObject::CF_STATIC_OBJECT);
    bt.setWorldTransform(world);
    bt.setInterpolationWorldTransform(world);
    bt.setLinearVelocity(btVector3(0, 0, 0));
    bt.setAngularVelocity(btVector3(0, 0, 0));
    bt.setFriction(c.material().friction);
    bt.setRestitution(c.material().bounciness);
    AddToWorld(body);
}

void World::RebuildMoving(Body& body) {
    Rigidbody& rb = *body.rigidbody;
    Transform& t = rb.transform();
    btCompoundShape& compound = *body.compound;
    // Children go before childShapes is cleared, since that may free the shapes the compound
    // points to. Removing from the end leaves the other indices unchanged.
    while (compound.getNumChildShapes() > 0) {
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    }
    body.childColliders.clear();
    body.childShapes.clear();
    body.childBodies.clear();
    body.chains.resize(body.colliders.size());
    // The chains stop below this Transform, so its own scale is noted separately.
    body.builtScale = t.localScale();

    // Each collider's place in the body's frame (the object's origin, unscaled).
    const Matrix4 toBody = glm::inverse(PoseMatrix(t.position(), t.rotation()));
    std::vector<btTransform> places;
    places.reserve(body.colliders.size());
    for (size_t i = 0; i < body.colliders.size(); ++i) {
        Collider& c = *body.colliders[i];
        body.chains[i].Capture(c.transform(), &t);
        // toBody removes position and rotation but not scale, so a collider on a body scaled by 2
        // gets rel.scale 2.
        const Decomposed rel = Decompose(toBody * c.transform().localToWorldMatrix());
        ShapeHolder* shape = EnsureShape(c, rel.scale, true);
        // Skipped before anything is pushed, so places, childColliders, childShapes and
        // childBodies keep one index, which is also the compound's child index. The chains follow
        // body.colliders instead.
        if (!shape) continue;
        places.push_back(ToBt(rel.position, rel.rotation) * shape->offset);
        body.childColliders.push_back(&c);
        body.childShapes.push_back(c.shape_);
        body.childBodies.push_back(&body);
    }
    // Shapes below this index are the body's own and the rest belong to welded parts; mass is
    // shared out separately for the two.
    const size_t ownShapes = places.size();
    // Welded parts' shapes follow, placed where the parts sit on this one.
    for (Body* part : body.welded) {
        const Transform& pt = part->rigidbody->transform();
        // Takes world space into the part's own frame, then to where the weld holds it on this
        // body, so the host's present Transform plays no role.
        const Matrix4 toPart = PoseMatrix(part->weldLocalPosition, part->weldLocalRotation) *
                               glm::inverse(PoseMatrix(pt.position(), pt.rotation()));
        for (Collider* pc : part->colliders) {
            Collider& c = *pc;
            const Decomposed rel = Decompose(toPart * c.transform().localToWorldMatrix());
            ShapeHolder* shape = EnsureShape(c, rel.scale, true);
            if (!shape) continue;
            places.push_back(ToBt(rel.position, rel.rotation) * shape->offset);
            body.childColliders.push_back(&c);
            body.childShapes.push_back(c.shape_);
            body.childBodies.push_back(part);
        }
    }

    // Centre of mass: set, or the volume-weighted centre of the shapes.
    float totalVolume = 0.0f;
    btVector3 weighted(0, 0, 0);
    for (size_t i = 0; i < ownShapes; ++i) {
        const ShapeHolder& s = *body.childShapes[i];
        // The floor keeps the total above zero for tiny shapes. Volumes 1 and 3 with centres at x
        // = 0 and x = 4 give a centre at x = 3.
        const float v = std::max(s.volume, 1e-9f);
        weighted += (places[i] * s.centroid) * v;
        totalVolume += v;
    }
    const Vector3 previousCenter = body.centerOfMass;
    if (rb.centerOfMassSet_) {
        body.centerOfMass = rb.centerOfMass_;
    } else {
        body.centerOfMass = totalVolume > 0.0f ? FromBt(weighted / totalVolume) : Vector3(0.0f);
    }
    // Welded parts add their mass at their own centres.
    const float ownMass = std::max(rb.mass(), 1e-6f);
    float mass = ownMass;
    std::vector<float> shapeMass(places.size(), 0.0f);
    for (size_t i = 0; i < ownShapes; ++i) {
        // Shares the body's mass by volume: mass 8 over volumes 1 and 3 gives 2 and 6.
        shapeMass[i] = ownMass * std::max(body.childShapes[i]->volume, 1e-9f) / totalVolume;
    }
    if (!body.welded.empty()) {
        // A centre that was set stands for the body's own mass alone. Own mass 2 at x = 0 and a
        // part of mass 1 at x = 3 give a joint centre at x = 1.
        Vector3 sum = body.centerOfMass * ownMass;
        for (Body* part : body.welded) {
            const float m = std::max(part->rigidbody->mass(), 1e-6f);
            // Reads the centre the part's own rebuild worked out; that rebuild queues the host
            // again, so a later change reaches this sum.
            sum += (part->weldLocalPosition + part->weldLocalRotation * part->centerOfMass) * m;
            mass += m;
            float volume = 0.0f;
            for (size_t i = ownShapes; i < places.size(); ++i) {
                if (body.childBodies[i] != part) continue;
                volume += std::max(body.childShapes[i]->volume, 1e-9f);
            }
            for (size_t i = ownShapes; i < places.size(); ++i) {
                if (body.childBodies[i] != part) continue;
                shapeMass[i] = m * std::max(body.childShapes[i]->volume, 1e-9f) / volume;
            }
        }
        body.centerOfMass = sum / mass;
    }
    const btVector3 com = ToBt(body.centerOfMass);

    // Inertia: each shape's own about its centre, moved to the body's centre of mass (the
    // cross terms are dropped: a box-like body turns about its own axes).
    btVector3 inertia(0, 0, 0);
    for (size_t i = 0; i < places.size(); ++i) {
        const ShapeHolder& s = *body.childShapes[i];
        btTransform local = places[i];
        // Bullet's body frame sits at the centre of mass, so child shapes are placed relative to
        // it.
        local.setOrigin(local.getOrigin() - com);
        compound.addChildShape(local, s.shape.get());
        const float m = shapeMass[i];
        btVector3 own;
        s.shape->calculateLocalInertia(m, own);
        const btMatrix3x3& r = local.getBasis();
        // Turns the shape's diagonal inertia into the body's axes; the diagonal of the result is
        // what is used.
        const btMatrix3x3 rotated = r.scaled(own) * r.transpose();
        const btVector3 d = local * s.centroid;
        // Parallel axis rule: each axis gains mass times the squared distance from it. Mass 2
        // placed 3 units along x adds 18 about y and z and nothing about x.
        inertia += btVector3(rotated[0][0] + m * (d.y() * d.y() + d.z() * d.z()),
                             rotated[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                             rotated[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
    }
    // A body without shapes still gets some inertia, so torque can turn it.
    if (places.empty()) inertia = btVector3(1, 1, 1) * (0.1f * mass);
    // Bullet takes an inertia of 0 to mean that the axis cannot turn.
    inertia.setMax(btVector3(1e-6f, 1e-6f, 1e-6f));

    // Just the first build reads the pose from the Transform. Later ones keep the physics pose, as
    // the Transform may be showing a blended one.
    if (!body.hasPose) {
        body.position = body.previousPosition = t.position();
        body.rotation = body.previousRotation = t.rotation();
        body.writtenLocalPosition = t.localPosition();
        body.writtenLocalRotation = t.localRotation();
        body.writtenParent = t.parent();
        body.hasPose = true;
    }
    const btTransform center =
        ToBt(body.position, body.rotation) * btTransform(btQuaternion::getIdentity(), com);
    for (Body* part : body.welded) PlaceWeld(body, *part);
    // Must run before setCenterOfMassTransform below, because the shift is measured from the
    // centre Bullet still holds.
    if (body.weldsChanged && body.motion == Motion::Dynamic &&
        previousCenter != body.centerOfMass) {
        // The centre moved within the body: keep every point's velocity.
        const btVector3 shift =
            center.getOrigin() - body.bt->getCenterOfMassTransform().getOrigin();
        // The new centre moves at v + w x shift. Spinning at 2 about z with the centre moved 1
        // along x adds 2 along y.
        body.bt->setLinearVelocity(body.bt->getLinearVelocity() +
                                   body.bt->getAngularVelocity().cross(shift));
    }
    body.weldsChanged = false;

    btRigidBody& bt = *body.bt;
    bt.setCollisionShape(&compound);
    int flags = bt.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (body.motion == Motion::Kinematic) {
        // Bullet requires mass 0 of a kinematic body, which forces then cannot move.
        bt.setMassProps(0, btVector3(0, 0, 0));
        bt.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        bt.setLinearVelocity(btVector3(0, 0, 0));
        bt.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        bt.setMassProps(mass, inertia);
        bt.setCollisionFlags(flags);
    }
    bt.setCenterOfMassTransform(center);
    // For a kinematic body Bullet keeps the old pose as the step's start, which would give it
    // the velocity of the whole move at its next step.
    bt.setInterpolationWorldTransform(center);
    // The world-space inertia depends on the rotation, so it follows both the mass and the new
    // pose.
    bt.updateInertiaTensor();
    // A Bullet body has one friction and one restitution, so the first child's material serves the
    // whole compound.
    const PhysicsMaterial material =
        body.childColliders.empty() ? PhysicsMaterial{} : body.childColliders[0]->material();
    bt.setFriction(material.friction);
    bt.setRestitution(material.bounciness);

    // Fast bodies sweep a ball through each step instead of tunnelling through thin walls.
    btVector3 lo, hi;
    compound.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 extent = hi - lo;
    // 0.4 of the smallest extent keeps the swept ball inside the body: a 1 x 2 x 4 box gets radius
    // 0.4 and is swept once it moves farther than that in a step.
    const btScalar radius =
        places.empty() ? 0 : std::min({extent.x(), extent.y(), extent.z()}) * btScalar(0.4);
    // A threshold of 0 switches the sweep off for kinematic bodies.
    bt.setCcdMotionThreshold(body.motion == Motion::Dynamic ? radius : 0);
    bt.setCcdSweptSphereRadius(radius);

    AddToWorld(body);
    // Runs after the mass is set, since Bullet stores gravity as a force worked out from it, and
    // after the body is added, since adding writes the world's gravity into it.
    ApplySettings(body, lastDt_);
    if (body.motion == Motion::Kinematic) {
        bt.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Forced, because an ordinary state change does not lift DISABLE_DEACTIVATION from a body
        // that was kinematic before.
        bt.forceActivationState(ACTIVE_TAG);
        bt.activate(true);
    }
    // Joints hold frames relative to the centre of mass: take them again (a weld holds none).
    if (previousCenter != body.centerOfMass) {
        const std::vector<JointRecord*> attached = body.joints;
        for (JointRecord* record : attached) {
            if (!record->welded) ReleaseJoint(*record);
        }
    }
}

void World::ApplySettings(Body& body, float dt) {
    if (!body.rigidbody) return;
    const Rigidbody& rb = *body.rigidbody;
    btRigidBody& bt = *body.bt;
    if (rb.useGravity()) {
        bt.setFlags(bt.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        bt.setGravity(dynamics_->getGravity());
    } else {
        // The flag stops Bullet from putting world gravity back when the body is added or the
        // world's gravity is set; the zero clears what is there already.
        bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        bt.setGravity(btVector3(0, 0, 0));
    }
    // The damping is right for one step length, so dt is noted in dampingStep along with it.
    bt.setDamping(BulletDamping(rb.drag(), dt), BulletDamping(rb.angularDrag(), dt));
    body.dampingStep = dt;
    const RigidbodyConstraints c = rb.constraints();
    // A factor of 0 cancels motion along or about that world axis, and 1 leaves it free.
    auto keep = [&](RigidbodyConstraints flag) { return HasFlag(c, flag) ? btScalar(0) : 1; };
    bt.setLinearFactor(btVector3(keep(RigidbodyConstraints::FreezePositionX),
                                 keep(RigidbodyConstraints::FreezePositionY),
                                 keep(RigidbodyConstraints::FreezePositionZ)));
    bt.setAngularFactor(btVector3(keep(RigidbodyConstraints::FreezeRotationX),
                                  keep(RigidbodyConstraints::FreezeRotationY),
                                  keep(RigidbodyConstraints::FreezeRotationZ)));
    // Sleep sooner than Bullet's default so slow-moving cars are not put to sleep.
    bt.setSleepingThresholds(btScalar(0.1), btScalar(0.1));
    // A sleeping body would not react to new gravity or freed axes until something touched it.
    if (bt.isInWorld() && body.motion == Motion::Dynamic) bt.activate(true);
}

// Places the volume in the owner's frame if it rides on a Rigidbody's body, and in world space if
// not. Without a shape it stays out of the world.
void World::RebuildTrigger(TriggerVolume& trigger) {
    trigger.dirty = false;
    if (trigger.parked) return;
    if (trigger.inWorld) {
        dynamics_->removeCollisionObject(trigger.bt.get());
        trigger.inWorld = false;
    }
    Collider& c = *trigger.collider;
    trigger.layer = c.gameObject().layer();
    Body* owner = trigger.owner;
    const bool rides = owner && owner->rigidbody;
    const Transform* stop = rides ? &owner->rigidbody->transform() : nullptr;
    trigger.chain.Capture(c.transform(), stop);
    Matrix4 frame = c.transform().localToWorldMatrix();
    if (rides) {
        const Transform& t = owner->rigidbody->transform();
        // Drops the owner's position and rotation but keeps scale, as for the shapes in
        // RebuildMoving.
        frame = glm::inverse(PoseMatrix(t.position(), t.rotation())) * frame;
    }
    const Decomposed pose = Decompose(frame);
    // A trigger that rides counts as moving, so its mesh becomes a hull.
    ShapeHolder* shape = EnsureShape(c, pose.scale, rides && owner->motion != Motion::Static);
    // Shares ownership, so the shape lives on if the collider later builds another. The old one is
    // let go after the object has left the world above.
    trigger.shape = c.shape_;
    if (!shape) return;
    if (!trigger.bt) {
        trigger.bt = std::make_unique<btCollisionObject>();
        trigger.bt->setUserPointer(static_cast<WorldObject*>(&trigger));
    }
    trigger.relative = ToBt(pose.position, pose.rotation) * shape->offset;
    // Uses the physics pose of the owner, not its Transform, which may be blended.
    const btTransform world =
        rides ? owner->OriginTransform() * trigger.relative : trigger.relative;
    trigger.bt->setCollisionShape(shape->shape.get());
    // Overlaps are found but push nothing. Even a trigger that rides is flagged static, since it
    // is placed and not simulated.
    trigger.bt->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                  btCollisionObject::CF_STATIC_OBJECT);
    trigger.bt->setWorldTransform(world);
    trigger.bt->setInterpolationWorldTransform(world);
    // Always awake, so bodies resting inside are still seen.
    trigger.bt->forceActivationState(DISABLE_DEACTIVATION);
    dynamics_->addCollisionObject(trigger.bt.get(), 1, -1);
    trigger.inWorld = true;
    aabbsStale_ = true;
}

void World::SortWriteOrder() {
    writeOrderDirty_ = false;
    writeOrder_.clear();
    for (auto& body : bodies_) {
        if (body->rigidbody) writeOrder_.push_back(body.get());
    }
    // Parents are written before their children, because moving a parent afterwards would drag
    // along a child already placed. Bodies of equal depth keep their order in bodies_.
    std::stable_sort(writeOrder_.begin(), writeOrder_.end(), [](const Body* a, const Body* b) {
        return Depth(a->object->transform()) < Depth(b->object->transform());
    });
}

}  // namespace engine::detail

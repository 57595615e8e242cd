// Ray casts, sphere sweeps and overlap tests against the world's colliders.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/World.h"

namespace engine::detail {
namespace {

// Rays longer than this lose Bullet's precision; the game's rays are far shorter.
constexpr float kLongestRay = 1e5f;

// A layer outside 0 to 31 matches no mask. The range test must stay ahead of the shift, since
// shifting a 32-bit value by a negative count or by 32 or more is undefined. Layer 3 tests bit
// value 8, so a mask of 12 accepts it and a mask of 4 does not.
bool OnMask(const Collider& c, uint32_t mask) {
    const int layer = c.gameObject().layer();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

// On the mask and accepted by the filter's own test; in a body with welded parts, only the
// shapes of what the filter does not leave out.
bool Counts(const Collider* c, const QueryFilter& filter) {
    // PassesQuery lets the ignored body through when parts are welded into it, so its own
    // colliders have to be dropped here, one by one. The null test matters because ColliderOf can
    // return null.
    if (c && filter.ignoreBody && c->attachedRigidbody() == filter.ignoreBody) return false;
    return c && OnMask(*c, filter.layerMask) &&
           (!filter.accept || filter.accept(*c, filter.acceptContext));
}

// A compound reports its child's index where a leaf shape reports nothing.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : 0;
}

// The collider must not be null, so callers run Counts or test the pointer first. The distance is
// passed in already scaled from Bullet's 0 to 1 fraction to world units.
RaycastHit MakeHit(Collider* c, const btVector3& point, const btVector3& normal, float distance) {
    RaycastHit hit;
    hit.point = FromBt(point);
    // A normal of almost no length is passed on as it is, because normalizing it would divide by
    // nearly zero.
    hit.normal = FromBt(normal.fuzzyZero() ? normal : normal.normalized());
    hit.distance = distance;
    hit.collider = c;
    hit.rigidbody = c->attachedRigidbody();
    return hit;
}

// Keeps the nearest accepted hit of a ray. Filtering happens twice: needsCollision refuses whole
// objects before their shapes are tested, then addSingleResult refuses single colliders of a
// compound.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const World& w, const QueryFilter& f, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), world(w), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world.PassesQuery(*static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorldSpace) override {
        Collider* c = world.ColliderOf(*r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
        // Returning the unchanged fraction leaves the ray at its present length, so a refused
        // collider does not hide what lies behind it.
        if (!Counts(c, filter)) return m_closestHitFraction;
        // Bullet reports only hits nearer than the closest one so far, so the last collider stored
        // here belongs to the fraction the base class keeps.
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, inWorldSpace);
    }
    // Both are references, so the world and the filter must outlive the callback. The queries
    // below keep it as a local for the length of one call.
    const World& world;
    const QueryFilter& filter;
    Collider* collider = nullptr;
};

// Gathers the accepted hits along a ray in whatever order Bullet meets them; RaycastAll sorts them
// afterwards. The closest fraction stays at its starting value of 1, which is what stops a near
// hit from cutting off farther ones.
struct AllRay : btCollisionWorld::RayResultCallback {
    AllRay(const World& w, const QueryFilter& f, const btVector3& from, const btVector3& to,
           float length, std::vector<RaycastHit>& out)
        : world(w), filter(f), rayFrom(from), rayTo(to), maxDistance(length), hits(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world.PassesQuery(*static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorldSpace) override {
        Collider* c = world.ColliderOf(*r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
        if (!Counts(c, filter)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        // A normal given in the object's own space is only rotated into the world, as a direction
        // takes no translation.
        const btVector3 normal =
            inWorldSpace ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The hit fraction gives both point and distance: on a ray from x = 0 to x = 8, a fraction
        // of 0.25 is the point x = 2 at distance 2.
        const btVector3 point = rayFrom.lerp(rayTo, r.m_hitFraction);
        hits.push_back(MakeHit(c, point, normal, r.m_hitFraction * maxDistance));
        return m_closestHitFraction;  // keep going: every hit counts
    }
    const World& world;
    const QueryFilter& filter;
    btVector3 rayFrom, rayTo;
    // The length RayEnds settled on, not the caller's own limit, since hit fractions are relative
    // to the ray actually cast.
    float maxDistance;
    std::vector<RaycastHit>& hits;
};

// Does for a swept shape what ClosestRay does for a ray, with the same two stages of filtering and
// the same rule that a refused collider leaves the fraction alone.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const World& w, const QueryFilter& f, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(w), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world.PassesQuery(*static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorldSpace) override {
        Collider* c = world.ColliderOf(*r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
        if (!Counts(c, filter)) return m_closestHitFraction;
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, inWorldSpace);
    }
    const World& world;
    const QueryFilter& filter;
    Collider* collider = nullptr;
};

// The sweep's counterpart of AllRay: the fraction is not lowered, and the hits come out unsorted.
struct AllSweep : btCollisionWorld::ConvexResultCallback {
    AllSweep(const World& w, const QueryFilter& f, float length, std::vector<RaycastHit>& out)
        : world(w), filter(f), maxDistance(length), hits(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return world.PassesQuery(*static_cast<btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorldSpace) override {
        Collider* c = world.ColliderOf(*r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
        if (!Counts(c, filter)) return m_closestHitFraction;
        const btVector3 normal =
            inWorldSpace
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A convex result's point is in world space already.
        hits.push_back(MakeHit(c, r.m_hitPointLocal, normal, r.m_hitFraction * maxDistance));
        return m_closestHitFraction;  // keep going: every hit counts
    }
    const World& world;
    const QueryFilter& filter;
    float maxDistance;
    std::vector<RaycastHit>& hits;
};

// Collects the colliders that touch a query object. Bullet calls addSingleResult once for each
// contact point, so a collider met at several points, or a body with several shapes, has to be
// sorted out here.
struct Overlap : btCollisionWorld::ContactResultCallback {
    Overlap(const World& w, const QueryFilter& f, const btCollisionObject& q,
            std::vector<Collider*>& out)
        : world(w), filter(f), query(q), results(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return object != &query && world.PassesQuery(*object, filter);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet also reports points where the shapes are close but still apart; those have a
        // positive distance. Exactly touching, at distance 0, counts as an overlap.
        if (point.getDistance() > 0) return 0;
        // The query object can be on either side of the pair, so the other side is found by
        // comparison and not by position.
        const btCollisionObjectWrapper* other = a->getCollisionObject() == &query ? b : a;
        Collider* c = world.ColliderOf(*other->getCollisionObject(), other->m_index);
        // The search keeps each collider in the list once, however many contact points it has.
        if (Counts(c, filter) && std::find(results.begin(), results.end(), c) == results.end()) {
            results.push_back(c);
        }
        return 0;
    }
    const World& world;
    const QueryFilter& filter;
    const btCollisionObject& query;
    std::vector<Collider*>& results;
};

// Turns an origin and direction into the two ends of a ray; the direction need not be of unit
// length. Direction (0, 0, 2) with a limit of 10 ends 10 units along z, not 20. An infinite limit
// is cut to kLongestRay. The outputs are set only when it returns true.
bool RayEnds(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from,
             btVector3& to, float& length) {
    const float magnitude = glm::length(direction);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(magnitude > 1e-12f) || !(maxDistance > 0.0f)) return false;
    length = std::min(maxDistance, kLongestRay);
    from = ToBt(origin);
    to = ToBt(origin + direction / magnitude * length);
    return true;
}

}  // namespace

// Decides for a whole Bullet object, before its shapes are tested; Counts later judges the single
// collider. An object without an owner is refused.
bool World::PassesQuery(const btCollisionObject& object, const QueryFilter& filter) const {
    const auto* owner = static_cast<const WorldObject*>(object.getUserPointer());
    if (!owner) return false;
    if (owner->kind == WorldObject::Kind::Trigger) {
        const auto& trigger = static_cast<const TriggerVolume&>(*owner);
        if (!filter.hitTriggers || trigger.parked) return false;
        return !(filter.ignoreBody && trigger.owner &&
                 trigger.owner->rigidbody == filter.ignoreBody);
    }
    // Every kind other than Trigger is taken to be a Body here and in ColliderOf, so a new kind
    // would need its own branch in both.
    const auto& body = static_cast<const Body&>(*owner);
    if (body.parked || body.object->destroyRequested()) return false;
    if (!filter.ignoreBody) return true;
    // Its own shapes are skipped one by one when parts it holds ride in it.
    if (body.rigidbody == filter.ignoreBody) {
        // The ignored body must pass if welded parts ride in it, or they could not be hit; Counts
        // then leaves out its own shapes. With ignoreHeldBodies the parts are unwanted too, so the
        // whole body is refused.
        return !body.welded.empty() && !filter.ignoreHeldBodies;
    }
    if (filter.ignoreHeldBodies) {
        for (const JointRecord* joint : body.joints) {
            // Only a body on the held side, a, is skipped: ignoring a car skips a panel jointed to
            // it, but ignoring the panel does not skip the car. Only direct joints are looked at,
            // and b is null for a joint to the world.
            if (joint->a == &body && joint->b && joint->b->rigidbody == filter.ignoreBody) {
                return false;
            }
        }
    }
    return true;
}

// Finds the collider behind a Bullet hit. The child index matters only for bodies, where one
// Bullet object can hold many colliders, including those of welded parts.
Collider* World::ColliderOf(const btCollisionObject& object, int childIndex) const {
    const auto* owner = static_cast<const WorldObject*>(object.getUserPointer());
    if (!owner) return nullptr;
    if (owner->kind == WorldObject::Kind::Trigger) {
        return static_cast<const TriggerVolume&>(*owner).collider;
    }
    return static_cast<const Body&>(*owner).ChildCollider(childIndex);
}

void World::UpdateAabbsIfStale() {
    // Flush comes before the flag is read, so that bounds it leaves stale are refreshed for this
    // query as well.
    Flush();
    if (!aabbsStale_) return;
    // Bullet refreshes bounds at the start of a step; a query after it needs them now.
    dynamics_->updateAabbs();
    aabbsStale_ = false;
}

// With few objects in the world a ray looks at each one's bounds in turn, which costs less than
// walking Bullet's two trees of them; it meets the same objects (the trees only leave out those
// whose bounds it misses), so the nearest hit is the same.
void World::RayTestEach(const btVector3& from, const btVector3& to, bool triggers,
                        btCollisionWorld::RayResultCallback& callback) const {
    // Needs two ends that lie apart, which RayEnds provides for; a ray of no length cannot be
    // normalized.
    const btVector3 along = (to - from).normalized();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        // An axis the ray does not move along gets a huge number in place of a division by zero.
        // The sign then tells the box test which of the two bounds the ray meets first: heading
        // towards -x it is the maximum.
        inverse[i] = along[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / along[i];
        signs[i] = inverse[i] < btScalar(0);
    }
    const btScalar reach = along.dot(to - from);
    const btTransform fromPose(btQuaternion::getIdentity(), from);
    const btTransform toPose(btQuaternion::getIdentity(), to);
    const btCollisionObjectArray& objects = dynamics_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        // Nothing can be nearer than a hit at the very start of the ray.
        if (callback.m_closestHitFraction == btScalar(0)) return;
        btCollisionObject* object = objects[i];
        if (!triggers && !object->hasContactResponse()) continue;  // only triggers have none
        btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        if (!proxy) continue;
        const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar enter = 1, start = 0;
        if (!btRayAabb2(from, inverse, signs, bounds, enter, start, reach)) continue;
        // rayTestSingle does not ask the callback's filter itself, so without this call refused
        // objects would be tested and could be hit.
        if (!callback.needsCollision(proxy)) continue;
        btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                        object->getWorldTransform(), callback);
    }
}

bool World::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                    RaycastHit& hit, const QueryFilter& filter) {
    btVector3 from, to;
    float length = 0.0f;
    if (!RayEnds(origin, direction, maxDistance, from, to, length)) return false;
    UpdateAabbsIfStale();
    ClosestRay callback(*this, filter, from, to);
    // Both ways feed the same callback, so filtering and the result are handled alike whichever is
    // taken.
    if (dynamics_->getNumCollisionObjects() <= kRayTestEachUpTo) {
        RayTestEach(from, to, filter.hitTriggers, callback);
    } else {
        dynamics_->rayTest(from, to, callback);
    }
    // On a miss the caller's hit is left untouched.
    if (!callback.hasHit() || !callback.collider) return false;
    hit = MakeHit(callback.collider, callback.m_hitPointWorld, callback.m_hitNormalWorld,
                  callback.m_closestHitFraction * length);
    return true;
}

// The list is emptied before the input is checked, so a bad ray leaves no old hits behind. Hits at
// equal distance keep the order in which Bullet reported them.
int World::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                      std::vector<RaycastHit>& hits, const QueryFilter& filter) {
    hits.clear();
    btVector3 from, to;
    float length = 0.0f;
    if (!RayEnds(origin, direction, maxDistance, from, to, length)) return 0;
    UpdateAabbsIfStale();
    AllRay callback(*this, filter, from, to, length, hits);
    dynamics_->rayTest(from, to, callback);
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return static_cast<int>(hits.size());
}

// The distance is how far the ball's centre travels, while the point is where its surface touches:
// a ball of radius 1 sent straight at a wall 10 away reports a distance of 9.
bool World::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                       float maxDistance, RaycastHit& hit, const QueryFilter& filter) {
    btVector3 from, to;
    float length = 0.0f;
    if (!(radius > 0.0f) || !RayEnds(origin, direction, maxDistance, from, to, length)) {
        return false;
    }
    UpdateAabbsIfStale();
    btSphereShape ball(radius);
    ClosestSweep callback(*this, filter, from, to);
    const btQuaternion still = btQuaternion::getIdentity();
    dynamics_->convexSweepTest(&ball, btTransform(still, from), btTransform(still, to), callback);
    if (!callback.hasHit() || !callback.collider) return false;
    hit = MakeHit(callback.collider, callback.m_hitPointWorld, callback.m_hitNormalWorld,
                  callback.m_closestHitFraction * length);
    return true;
}

int World::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                         float maxDistance, std::vector<RaycastHit>& hits,
                         const QueryFilter& filter) {
    hits.clear();
    btVector3 from, to;
    float length = 0.0f;
    if (!(radius > 0.0f) || !RayEnds(origin, direction, maxDistance, from, to, length)) return 0;
    UpdateAabbsIfStale();
    btSphereShape ball(radius);
    AllSweep callback(*this, filter, length, hits);
    const btQuaternion still = btQuaternion::getIdentity();
    dynamics_->convexSweepTest(&ball, btTransform(still, from), btTransform(still, to), callback);
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return static_cast<int>(hits.size());
}

int World::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                         const QueryFilter& filter) {
    results.clear();
    if (!(radius > 0.0f)) return 0;
    UpdateAabbsIfStale();
    btSphereShape ball(radius);
    // The probe lives on the stack and is not added to the world; contactTest only compares it
    // with the objects that are there.
    btCollisionObject probe;
    probe.setCollisionShape(&ball);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    Overlap callback(*this, filter, probe, results);
    dynamics_->contactTest(&probe, callback);
    return static_cast<int>(results.size());
}

}  // namespace engine::detail

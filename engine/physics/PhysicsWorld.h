#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

namespace detail {
class World;
}

// The rigid-body world of one Engine, stepped once per fixed step (Time::fixedDeltaTime).
// Each step: bodies whose Transform game code moved are placed there (kinematic ones follow
// theirs), the world advances one step, every moving body's Transform is written back, and then
// joint breaks, new contacts (Component::OnCollisionEnter) and trigger entries
// (Component::OnTriggerEnter) are delivered, in that order.
//
// Contacts: a pair of bodies that touches now and did not at the previous step becomes one
// Collision for each of them, delivered to every component of the body's object (the Rigidbody's
// object, or the static collider's). Triggers: when a body starts overlapping a trigger, the
// body's object gets OnTriggerEnter(the trigger) and the trigger's object gets
// OnTriggerEnter(the body's collider), once per entry; static colliders never enter triggers.
//
// Layers: a pair collides when the collision matrix lets the layers of their bodies' objects
// meet; queries test each collider's own object layer against the mask.
class PhysicsWorld : public EngineSystem {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's world, added as a system on first use.
    static PhysicsWorld& Of(Engine& engine);

    Engine& engine() const { return engine_; }

    Vector3 gravity() const;
    void SetGravity(const Vector3& gravity);

    // Whether objects on these two layers collide (all pairs do at first).
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;

    // The nearest collider along the ray within maxDistance; false when none.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                 RaycastHit& hit, uint32_t layerMask = kAllLayers, bool hitTriggers = false);
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                 RaycastHit& hit, const QueryFilter& filter);
    // Every collider along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance, uint32_t layerMask = kAllLayers,
                                       bool hitTriggers = false);
    // The same into a vector the caller keeps (no allocation once it is big enough).
    int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                   std::vector<RaycastHit>& hits, const QueryFilter& filter);
    // A ball of radius swept along the ray: the first collider it touches. hit.point is where.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                    float maxDistance, RaycastHit& hit, const QueryFilter& filter = {});
    // Every collider the swept ball touches, nearest first (distance: how far the ball's centre
    // got), into a vector the caller keeps.
    int SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                      float maxDistance, std::vector<RaycastHit>& hits,
                      const QueryFilter& filter = {});
    // Colliders that overlap a ball (each once).
    int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                      const QueryFilter& filter = {});

    // Runs one physics step of dt seconds (the engine calls it from OnFixedStep).
    void Step(float dt);
    // Applies pending changes (new, changed or moved colliders and bodies) without stepping.
    // Queries and steps do this themselves.
    void SyncTransforms();

    int bodyCount() const;     // bodies in the world, static ones included
    int triggerCount() const;  // trigger volumes in the world
    int64_t stepCount() const;

    void OnInput() override;
    void OnFixedStep(float fixedDeltaTime) override;

    // For engine modules built on this world (see detail/BulletAccess.h).
    detail::World& internal() { return *world_; }

  private:
    Engine& engine_;
    std::unique_ptr<detail::World> world_;
    double accumulator_ = 0.0;  // scaled time not yet stepped, summed as the engine sums it
};

}  // namespace engine

/*
 * Forwards queries, settings and counts to the detail::World it owns, and itself keeps only the
 * clock used for interpolation. OnInput adds the frame's time to accumulator_, and each
 * OnFixedStep runs one step and takes its length off again. Whichever call leaves less than one
 * step in accumulator_ sets the blend for the frame, so the frame's time has to be added before
 * its steps run.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/detail/World.h"

namespace engine {

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), world_(std::make_unique<detail::World>(engine)) {}

// Defaulted here because the header only forward-declares detail::World, and unique_ptr needs the
// complete type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    // The first collider, rigid body or joint enabled on an engine therefore creates its world.
    if (PhysicsWorld* world = engine.Get<PhysicsWorld>()) return *world;
    return engine.AddSystem<PhysicsWorld>(engine);
}

Vector3 PhysicsWorld::gravity() const {
    return world_->gravity();
}
void PhysicsWorld::SetGravity(const Vector3& gravity) {
    world_->SetGravity(gravity);
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    world_->SetLayerCollision(layerA, layerB, collide);
}

bool PhysicsWorld::GetLayerCollision(int layerA, int layerB) const {
    return world_->GetLayerCollision(layerA, layerB);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit, uint32_t layerMask, bool hitTriggers) {
    // The fields not set here keep their defaults: no ignored body and no accept callback.
    QueryFilter filter;
    filter.layerMask = layerMask;
    filter.hitTriggers = hitTriggers;
    return world_->Raycast(origin, direction, maxDistance, hit, filter);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit, const QueryFilter& filter) {
    return world_->Raycast(origin, direction, maxDistance, hit, filter);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 bool hitTriggers) {
    QueryFilter filter;
    filter.layerMask = layerMask;
    filter.hitTriggers = hitTriggers;
    std::vector<RaycastHit> hits;
    world_->RaycastAll(origin, direction, maxDistance, hits, filter);
    return hits;
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                             std::vector<RaycastHit>& hits, const QueryFilter& filter) {
    return world_->RaycastAll(origin, direction, maxDistance, hits, filter);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                              float maxDistance, RaycastHit& hit, const QueryFilter& filter) {
    return world_->SphereCast(origin, radius, direction, maxDistance, hit, filter);
}

int PhysicsWorld::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                float maxDistance, std::vector<RaycastHit>& hits,
                                const QueryFilter& filter) {
    return world_->SphereCastAll(origin, radius, direction, maxDistance, hits, filter);
}

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                std::vector<Collider*>& results, const QueryFilter& filter) {
    return world_->OverlapSphere(center, radius, results, filter);
}

void PhysicsWorld::Step(float dt) {
    world_->Step(dt);
}
void PhysicsWorld::SyncTransforms() {
    world_->Flush();
}
int PhysicsWorld::bodyCount() const {
    return world_->bodyCount();
}
int PhysicsWorld::triggerCount() const {
    return world_->triggerCount();
}
int64_t PhysicsWorld::stepCount() const {
    return world_->stepCount();
}

// The engine runs as many fixed steps as the scaled time it has gathered allows; the same sum
// kept here tells how far the frame is past the last step, which is how far interpolating
// bodies are shown between their last two poses.
void PhysicsWorld::OnInput() {
    const Time& time = engine_.time();
    accumulator_ += time.deltaTime;
    const double step = time.fixedDeltaTime;
    // The 1e-9 stops a sum that rounding left just short of a full step from counting as a frame
    // without one. With a step of 0.02 and 0.005 gathered, the blend is 0.25. The test for a
    // positive step also guards the division.
    if (step > 0.0 && accumulator_ + 1e-9 < step) {
        world_->ApplyInterpolation(static_cast<float>(accumulator_ / step));  // no step this frame
    }
}

void PhysicsWorld::OnFixedStep(float fixedDeltaTime) {
    Step(fixedDeltaTime);
    accumulator_ -= fixedDeltaTime;
    // A sum a hair under one step also ends below zero here, and a negative blend factor would
    // show bodies behind their previous pose.
    if (accumulator_ < 0.0) accumulator_ = 0.0;  // the world joined mid-frame
    // True only once less than a step remains, so earlier steps of the same frame skip the blend.
    // With a step of 0.02 and 0.05 gathered, the sum goes to 0.03, then 0.01, and the second step
    // blends at 0.5.
    if (accumulator_ + 1e-9 < fixedDeltaTime) {
        world_->ApplyInterpolation(static_cast<float>(accumulator_ / fixedDeltaTime));
    }
}

}  // namespace engine

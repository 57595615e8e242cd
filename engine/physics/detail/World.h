#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/detail/PoseChain.h"
#include "engine/physics/detail/Shapes.h"

namespace engine {
class Collider;
class Component;
class Engine;
class FixedJoint;
class GameObject;
class Rigidbody;
class Transform;
}  // namespace engine

// The physics world behind PhysicsWorld: our bodies, triggers and joints on Bullet's. Only the
// physics module (and engine modules that drive Bullet directly) include this.
namespace engine::detail {

enum class Motion { Static, Kinematic, Dynamic };

// What a Bullet collision object's user pointer points at.
struct WorldObject {
    enum class Kind { Body, Trigger };
    explicit WorldObject(Kind k, uint32_t objectId) : kind(k), id(objectId) {}
    Kind kind;
    uint32_t id;  // never reused: pairs of ids name touching pairs across steps
};

struct JointRecord;

// One Bullet rigid body: a Rigidbody with its colliders, or one static collider.
struct Body : WorldObject {
    Body(uint32_t id, Rigidbody* rb, GameObject& owner);

    Rigidbody* rigidbody;  // null: static
    GameObject* object;    // the Rigidbody's object, or the static collider's
    Motion motion = Motion::Static;
    int layer = 0;

    std::unique_ptr<btCompoundShape> compound;  // moving bodies
    std::unique_ptr<btRigidBody> bt;
    std::vector<Collider*> colliders;  // attached, in attach order
    // After a rebuild: the collider of each compound child, the shapes they use (kept alive
    // while Bullet refers to them) and where each collider sat when the body was built.
    std::vector<Collider*> childColliders;
    std::vector<std::shared_ptr<ShapeHolder>> childShapes;
    std::vector<PoseChain> chains;
    Vector3 builtScale{1.0f};  // the Rigidbody object's local scale at the rebuild
    std::vector<JointRecord*> joints;
    // Per compound child: the body whose collider it is (itself, or one welded into it).
    std::vector<Body*> childBodies;

    // Welding: a part held on by a fixed joint rides inside its host's compound (its shapes,
    // mass and inertia folded in) instead of being a body of its own held by a constraint.
    Body* weldedTo = nullptr;   // the host it rides in; out of Bullet's world meanwhile
    std::vector<Body*> welded;  // the parts riding in this one
    bool weldsChanged = false;  // parts came or went since the last rebuild
    bool weldWrites = false;    // not under its host: the world writes its Transform
    bool placedByGame = false;  // game code put it somewhere this step (a teleport)
    // Its origin's pose in the host's origin frame, kept while welded.
    Vector3 weldLocalPosition{0.0f};
    Quaternion weldLocalRotation = IdentityRotation();
    btTransform weldFrame = btTransform::getIdentity();  // its centre-of-mass frame in the host's
    btVector3 weldPivot{0, 0, 0};  // its origin in the host's centre-of-mass frame
    // What the host's contacts pushed on its shapes in the last step (torque about its centre).
    btVector3 weldContactForce{0, 0, 0};
    btVector3 weldContactTorque{0, 0, 0};
    // The largest impulse that stopping the part alone against what it met would have taken.
    btScalar weldStopImpulse = 0;
    // What game code pushed on it since the last step (impulses over the step's time).
    btVector3 weldPushForce{0, 0, 0};
    btVector3 weldPushTorque{0, 0, 0};
    // A host's velocities at the end of the last step: game code's impulses count too.
    btVector3 weldLastLinear{0, 0, 0};
    btVector3 weldLastAngular{0, 0, 0};

    bool dirty = true;
    bool inWorld = false;
    bool parked = false;  // its object is being destroyed: out of the world for good

    Vector3 centerOfMass{0.0f};  // local to the object
    // Physics pose of the object's origin, now and one step ago (for interpolation).
    Vector3 position{0.0f};
    Quaternion rotation = IdentityRotation();
    Vector3 previousPosition{0.0f};
    Quaternion previousRotation = IdentityRotation();
    bool hasPose = false;
    // What the world last wrote into the Transform, to tell game code's moves from ours.
    Vector3 writtenLocalPosition{0.0f};
    Quaternion writtenLocalRotation = IdentityRotation();
    const Transform* writtenParent = nullptr;
    // Velocities just before the step (the closing speed of a new contact).
    btVector3 preLinear{0, 0, 0};
    btVector3 preAngular{0, 0, 0};
    btVector3 preCenter{0, 0, 0};
    float dampingStep = 0.0f;  // the step the Bullet damping was worked out for
    bool showsBlend = false;   // the Transform shows an interpolated pose

    Collider* ChildCollider(int index) const;
    // The body a compound child belongs to: this one, or a part welded into it.
    Body& ChildBody(int index);
    const Body& ChildBody(int index) const;
    btTransform OriginTransform() const;  // Bullet's centre-of-mass frame moved to the origin
    // A welded part's centre-of-mass frame in the world, riding on its host.
    btTransform WeldedCenterTransform() const;
};

// A trigger collider: a Bullet object with no contact response, following its body if any.
struct TriggerVolume : WorldObject {
    TriggerVolume(uint32_t id, Collider& c, Body* ownerBody);
    Collider* collider;
    Body* owner;  // the body it rides on; null: static
    int layer = 0;
    std::unique_ptr<btCollisionObject> bt;
    std::shared_ptr<ShapeHolder> shape;
    PoseChain chain;
    btTransform relative = btTransform::getIdentity();  // in the owner's origin frame
    bool dirty = true;
    bool inWorld = false;
    bool parked = false;
};

struct JointRecord {
    explicit JointRecord(FixedJoint& j) : joint(&j) {}
    FixedJoint* joint;
    Body* a = nullptr;
    Body* b = nullptr;  // null: the world
    std::unique_ptr<btFixedConstraint> constraint;
    btJointFeedback feedback;
    btVector3 pivotInA{0, 0, 0};  // in A's centre-of-mass frame
    bool pending = true;          // to be built when both bodies are there
    bool welded = false;          // A rides inside B's compound instead of a constraint
};

class World;

// Bullet's world, handing ours the contacts it found before it solves them.
class SolvingWorld : public btDiscreteDynamicsWorld {
  public:
    SolvingWorld(World& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                 btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner_(owner) {}

  protected:
    void solveConstraints(btContactSolverInfo& solverInfo) override;

  private:
    World& owner_;
};

class World {
  public:
    explicit World(Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Engine& engine() const { return engine_; }
    btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

    // Components register while active and enabled.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);         // geometry or material
    void ColliderTriggerChanged(Collider& collider);  // trigger flag: a different kind of object
    void AddRigidbody(Rigidbody& rb);
    void RemoveRigidbody(Rigidbody& rb);
    void RigidbodyStructureChanged(Rigidbody& rb);  // mass, kinematic, centre of mass
    void RigidbodySettingsChanged(Rigidbody& rb);   // gravity, drag, constraints
    void AddJoint(FixedJoint& joint);
    void RemoveJoint(FixedJoint& joint);
    void JointChanged(FixedJoint& joint);

    // Builds what changed, so Bullet matches the components.
    void Flush();
    void EnsureBuilt(Body& body);
    // The Bullet body behind a Rigidbody, built; null while it is not in the world.
    static btRigidBody* BulletBodyOf(Rigidbody& rb);

    void Step(float dt);
    // Writes every interpolating body's Transform blended `alpha` (0..1) of the way from the
    // previous step's pose to the last one.
    void ApplyInterpolation(float alpha);

    Vector3 gravity() const;
    void SetGravity(const Vector3& gravity);
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                 RaycastHit& hit, const QueryFilter& filter);
    int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                   std::vector<RaycastHit>& hits, const QueryFilter& filter);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                    float maxDistance, RaycastHit& hit, const QueryFilter& filter);
    int SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                      float maxDistance, std::vector<RaycastHit>& hits, const QueryFilter& filter);
    int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                      const QueryFilter& filter);

    int bodyCount() const;
    int triggerCount() const;
    int64_t stepCount() const { return steps_; }
    float lastStep() const { return lastDt_; }

    // Used by the pair filter and the query callbacks.
    bool ShouldPair(const WorldObject& a, const WorldObject& b) const;
    bool PassesQuery(const btCollisionObject& object, const QueryFilter& filter) const;
    // The collider behind a Bullet object's child shape (a compound's child index).
    Collider* ColliderOf(const btCollisionObject& object, int childIndex) const;

  private:
    friend class SolvingWorld;  // trims welded parts' contacts before they are solved
    struct CollisionEvent {
        GameObject* receiver = nullptr;
        Collision collision;
    };
    struct TriggerEvent {
        GameObject* bodyObject;
        GameObject* triggerObject;
        Collider* trigger;
        Collider* entering;
    };
    struct BreakEvent {
        Ref<FixedJoint> joint;
        float value;
    };
    struct PairEntry {
        uint64_t key;
        int manifold;
        bool operator<(const PairEntry& o) const {
            return key != o.key ? key < o.key : manifold < o.manifold;
        }
    };

    bool Eligible(const Collider& collider) const;
    Rigidbody* FindOwner(const Collider& collider) const;
    void Attach(Collider& collider);
    void Detach(Collider& collider);
    Body& CreateBody(Rigidbody* rb, GameObject& owner);
    void DestroyBody(Body& body);
    void DestroyTrigger(TriggerVolume& trigger);
    void MarkDirty(Body& body);
    void MarkDirty(TriggerVolume& trigger);
    void RemoveFromWorld(Body& body);
    void AddToWorld(Body& body);
    void Park(Body& body);
    void Rebuild(Body& body);
    void RebuildStatic(Body& body);
    void RebuildMoving(Body& body);
    void RebuildTrigger(TriggerVolume& trigger);
    ShapeHolder* EnsureShape(Collider& collider, const Vector3& scale, bool moving);
    void ApplySettings(Body& body, float dt);
    void DetachJoints(Body& body);
    bool CanWeld(const Body& part, const Body* host, const FixedJoint& joint) const;
    void Weld(JointRecord& record, Body& part, Body& host);
    void Unweld(JointRecord& record);
    void PlaceWeld(const Body& host, Body& part) const;
    static void TakeWeldPlace(const Body& host, Body& part);
    void GatherWeldContacts();
    void TrimWeldContacts();
    // Below this many objects in the world a nearest-hit ray tests each one's bounds in turn.
    static constexpr int kRayTestEachUpTo = 48;
    // Triggers are left out unless `triggers`.
    void RayTestEach(const btVector3& from, const btVector3& to, bool triggers,
                     btCollisionWorld::RayResultCallback& callback) const;
    static btScalar StopImpulse(const Body& host, const Body& part, const btCollisionObject& other,
                                const btVector3& at, const btVector3& normal);
    void BuildJoint(JointRecord& record);
    void ReleaseJoint(JointRecord& record);
    void JudgeBreak(JointRecord& record, FixedJoint& joint, const btVector3& force,
                    const btVector3& torque);
    void SortWriteOrder();
    void WritePose(Body& body, const Vector3& position, const Quaternion& rotation);

    void NoticeChanges();
    void PlaceBodies(float dt);
    void WriteBack();
    void CheckJoints();
    void GatherContacts();
    void Deliver();
    CollisionEvent& NextCollisionEvent();
    void FillCollision(CollisionEvent& event, const Body& self, const Body& selfPart,
                       const Body& other, const Body& otherPart, size_t first, size_t last);
    void UpdateAabbsIfStale();

    Engine& engine_;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    uint32_t nextId_ = 1;
    int64_t steps_ = 0;
    float lastDt_ = 0.02f;
    bool aabbsStale_ = false;
    bool jointsPending_ = false;  // some joint waits to be built
    int weldCount_ = 0;
    // Pairs of a host and a body its own shapes touch this step (its hull takes those blows).
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> hostTouches_;
    bool stepping_ = false;
    std::vector<std::unique_ptr<Body>> bodies_;
    std::vector<std::unique_ptr<TriggerVolume>> triggers_;
    std::vector<std::unique_ptr<JointRecord>> joints_;
    std::vector<Body*> dirtyBodies_;
    std::vector<TriggerVolume*> dirtyTriggers_;
    std::vector<Body*> writeOrder_;  // moving bodies, parents before children
    bool writeOrderDirty_ = true;
    std::vector<Collider*> registeredColliders_;
    std::vector<Collider*> meshColliders_;  // colliders whose mesh version is watched
    std::array<uint32_t, 32> layerMatrix_;

    // Per-step scratch, kept so a steady state allocates nothing.
    std::vector<Collider*> scratchColliders_;
    std::vector<PairEntry> bodyPairs_;
    std::vector<PairEntry> triggerPairs_;
    std::vector<uint64_t> touching_;
    std::vector<uint64_t> previousTouching_;
    std::vector<uint64_t> overlapping_;
    std::vector<uint64_t> previousOverlapping_;
    std::vector<CollisionEvent> collisionEvents_;
    size_t collisionEventCount_ = 0;
    std::vector<TriggerEvent> triggerEvents_;
    std::vector<BreakEvent> breakEvents_;
    std::vector<Component*> receivers_;
};

}  // namespace engine::detail

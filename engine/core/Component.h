#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;

// Handle of a routine started by a component, to stop that one routine later.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

// Behaviour attached to a GameObject. The engine calls the hooks:
//   Awake      once, when the object is first active in a live scene (after a template or
//              scene has been built, so fields set by the builder are in place);
//   OnEnable   after Awake and whenever the component becomes active and enabled again;
//   Start      once, before the first Update (at the start of the next frame);
//   FixedUpdate every fixed step, Update and LateUpdate every frame;
//   OnCollisionEnter / OnTriggerEnter from the physics step;
//   OnDisable  when it stops being active and enabled; OnDestroy when it is removed.
class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Runs the routine's body at once up to its first suspension, then once per frame (or after
    // its wait) in the routine phase, until it ends or is stopped.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;
    int runningRoutineCount() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // A component that does not override one of these is left out of that walk after its
    // first call, so the per-step and per-frame walks visit only components with work.
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class Engine;
    friend class GameObject;

    struct RunningRoutine {
        RoutineId id;
        Routine routine;
        bool stopped = false;
    };
    // Resumes the routines whose waits are over; false when none is left.
    bool AdvanceRoutines();

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable ran without a matching OnDisable
    bool inUpdateList_ = false;
    bool inRoutineList_ = false;
    bool dying_ = false;          // being removed: the engine forgets it
    bool noFixedUpdate_ = false;  // the base hooks ran: nothing to call there
    bool noUpdate_ = false;
    bool noLateUpdate_ = false;
    std::vector<RunningRoutine> routines_;
};

}  // namespace engine

// Component::GetComponent is defined at the end of GameObject.h.
#include "engine/core/GameObject.h"

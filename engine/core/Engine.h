#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"

namespace engine {

// A module that takes part in every frame: input, the physics step, drawing.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void OnInput() {}
    virtual void OnFixedStep(float /*fixedDeltaTime*/) {}
    virtual void OnRender() {}
    virtual void OnSceneActivated(Scene& /*scene*/) {}
};

// Owns every object of the run and steps the frame:
// input → fixed steps (FixedUpdate, systems' step) → Update → routines → LateUpdate → render
// → deferred destroys → pending scene switch.
// Where the fixed steps' time goes, for benchmarks: seconds spent in each component type's
// FixedUpdate and each system's OnFixedStep while it is attached (Engine::SetStepTimes).
struct StepTimes {
    std::map<std::type_index, double> components;
    std::map<std::type_index, double> systems;
    double total = 0.0;  // the whole fixed steps
    int64_t steps = 0;
};

class Engine {
  public:
    explicit Engine(uint64_t seed = 0);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    SceneManager& scenes() { return *scenes_; }
    Templates& templates() { return templates_; }
    Random& random() { return random_; }

    // Runs one frame of frameSeconds of real time.
    void Frame(float frameSeconds);
    // Number of fixed steps the last frame ran.
    int lastFixedStepCount() const { return lastFixedSteps_; }

    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a template by name at a world position and rotation; every Awake of the new tree has
    // run when it returns (inside a scene that is still being built, at that scene's activation).
    // Unknown names log an error and give nullptr.
    GameObject* Instantiate(std::string_view templateName, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr);
    // Removes the object and its children at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    // First active object of that name in the active scene, then among the kept objects.
    GameObject* Find(std::string_view name) const;
    size_t objectCount() const { return objects_.size(); }

    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Services: engine modules and game-wide singletons, found by type.
    template <class T>
    void Provide(T* service) {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* Get() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // Adds an owned system that takes part in every frame; it is also provided as a service.
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *system;
        Provide<T>(&ref);
        systems_.push_back(std::move(system));
        RefreshSystemList();
        return ref;
    }
    // Registers a system owned elsewhere; it must outlive its registration.
    void AttachSystem(EngineSystem* system);
    void DetachSystem(EngineSystem* system);

    // Times every fixed step's parts into times (nullptr stops); costs a clock read per call.
    void SetStepTimes(StepTimes* times) { stepTimes_ = times; }

  private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    friend class Transform;

    bool CanAwaken(const GameObject& object) const;
    void AwakenComponent(Component& component);
    // Awakens and enables the components of one object that became active.
    void Activate(GameObject& object);
    // The same for every active object of a subtree, parents first.
    void ActivateTree(GameObject& root);
    void Deactivate(GameObject& object);
    void RunPendingStarts();
    // Calls the hook of every started, live, active component of the list; drops those whose
    // hook turned out to be the base one.
    void ForEachRunning(std::vector<Component*>& list, void (Component::*hook)(),
                        bool Component::*noHook);
    void TimedFixedStep();
    void AdvanceRoutines();
    void ProcessDestroys();
    // Destroys at once: callbacks, then removal of the whole subtree.
    void DestroyNow(GameObject& object);
    void DestroyScene(Scene& scene);
    void ForgetComponents();
    void NotifySceneActivated(Scene& scene);
    void TrackRoutines(Component& component);
    void RefreshSystemList();

    Time time_;
    double fixedAccumulator_ = 0.0;
    int lastFixedSteps_ = 0;
    Random random_;
    Templates templates_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // Awoken components that may have each hook, in wake order.
    std::vector<Component*> fixedUpdaters_, updaters_, lateUpdaters_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> routineOwners_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    bool forgetPending_ = false;
    int buildDepth_ = 0;
    bool quitRequested_ = false;
    std::unordered_map<std::type_index, void*> services_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> externalSystems_;
    std::vector<EngineSystem*> allSystems_;  // systems_ then externalSystems_
    StepTimes* stepTimes_ = nullptr;
};

}  // namespace engine

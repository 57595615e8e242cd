/*
 * Steps one frame at a time and owns the objects that live in it. Components reach the per-frame
 * lists through AwakenComponent, get Start from pendingStart_, and only then are visited by the
 * hook walks. The lists hold raw pointers while objects_ holds the storage, so removal runs
 * callbacks, sets dying_, sweeps the lists with ForgetComponents and frees memory last. Destroy
 * only queues; ProcessDestroys does the work after rendering. While buildDepth_ is above zero
 * nothing awakens, which lets a template be finished before its first Awake.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace engine {

Engine::Engine(uint64_t seed) : random_(seed), scenes_(std::make_unique<SceneManager>(*this)) {
    CurrentRoutineClock() = {};
}

Engine::~Engine() {
    // Give every component its OnDisable and OnDestroy before the storage goes.
    DestroyScene(scenes_->activeScene());
    DestroyScene(scenes_->persistentScene());
    objects_.clear();
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::Frame(float frameSeconds) {
    if (frameSeconds < 0.0f) frameSeconds = 0.0f;
    time_.frameCount++;
    time_.unscaledDeltaTime = frameSeconds;
    time_.unscaledTime += frameSeconds;
    // The cap comes before the time scale and leaves unscaledTime alone: a 0.5 s frame with a
    // maximumDeltaTime of 0.25 and a timeScale of 0.5 moves time by 0.125 and unscaledTime by 0.5.
    const float scaled = std::min(frameSeconds, time_.maximumDeltaTime) * time_.timeScale;
    time_.deltaTime = scaled;
    time_.time += scaled;
    time_.timeSinceLevelLoad += scaled;
    CurrentRoutineClock() = {time_.frameCount, time_.time};

    // Indexing over the count at the start: a system added meanwhile joins at the next pass.
    const size_t systemCount = allSystems_.size();
    for (size_t i = 0; i < systemCount; ++i) allSystems_[i]->OnInput();
    RunPendingStarts();

    fixedAccumulator_ += scaled;
    lastFixedSteps_ = 0;
    const double step = time_.fixedDeltaTime;
    // With a step of 0.02, 0.05 accumulated seconds give two steps and about 0.01 carries over to
    // the next frame. The 1e-9 lets a sum that rounding left just short of a step count as a full
    // one. A step of zero or less would never drain the accumulator, so it skips the loop.
    while (step > 0.0 && fixedAccumulator_ + 1e-9 >= step) {
        time_.inFixedStep = true;
        // Hooks read deltaTime, so it holds the fixed step inside the loop and goes back to the
        // scaled frame time after it.
        time_.deltaTime = time_.fixedDeltaTime;
        if (stepTimes_) {
            TimedFixedStep();
        } else {
            ForEachRunning(fixedUpdaters_, &Component::FixedUpdate, &Component::noFixedUpdate_);
            const size_t count = allSystems_.size();
            for (size_t i = 0; i < count; ++i) allSystems_[i]->OnFixedStep(time_.fixedDeltaTime);
        }
        fixedAccumulator_ -= step;
        ++lastFixedSteps_;
    }
    time_.inFixedStep = false;
    time_.deltaTime = scaled;

    // Components awoken during the fixed steps get their Start here, before their first Update.
    RunPendingStarts();
    ForEachRunning(updaters_, &Component::Update, &Component::noUpdate_);
    AdvanceRoutines();
    ForEachRunning(lateUpdaters_, &Component::LateUpdate, &Component::noLateUpdate_);
    const size_t renderCount = allSystems_.size();
    for (size_t i = 0; i < renderCount; ++i) allSystems_[i]->OnRender();
    ProcessDestroys();
    scenes_->EndOfFrame();
    if (forgetPending_) ForgetComponents();
}

void Engine::RunPendingStarts() {
    // Start may wake further components; those start in this pass too.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // An inactive or disabled component stays in the list and is tried again at each later
        // pass.
        if (!c || c->dying_ || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        pendingStart_[i] = nullptr;
        c->Start();
    }
    std::erase_if(pendingStart_, [](Component* c) { return c == nullptr || c->started_; });
}

void Engine::ForEachRunning(std::vector<Component*>& list, void (Component::*hook)(),
                            bool Component::*noHook) {
    // Indexing, not iterators: a hook may wake new components, which are appended.
    bool dropSome = false;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // Components appended during the walk are not started yet, so they are passed over until
        // RunPendingStarts has reached them.
        if (c->started_ && !c->dying_ && c->isActiveAndEnabled()) {
            (c->*hook)();
            dropSome = dropSome || c->*noHook;
        }
    }
    if (dropSome) std::erase_if(list, [noHook](Component* c) { return c->*noHook; });
}

// Mirrors the untimed branch in Frame with clock reads around each call; a change to the order or
// conditions there belongs here too.
void Engine::TimedFixedStep() {
    using Clock = std::chrono::steady_clock;
    const auto stepStart = Clock::now();
    bool dropSome = false;
    for (size_t i = 0; i < fixedUpdaters_.size(); ++i) {
        Component* c = fixedUpdaters_[i];
        if (!c->started_ || c->dying_ || !c->isActiveAndEnabled()) continue;
        const auto start = Clock::now();
        c->FixedUpdate();
        const std::chrono::duration<double> took = Clock::now() - start;
        // typeid of the dereferenced pointer gives the dynamic type, so instances of one class add
        // up in one entry, which starts at zero.
        stepTimes_->components[std::type_index(typeid(*c))] += took.count();
        dropSome = dropSome || c->noFixedUpdate_;
    }
    if (dropSome) std::erase_if(fixedUpdaters_, [](Component* c) { return c->noFixedUpdate_; });
    const size_t count = allSystems_.size();
    for (size_t i = 0; i < count; ++i) {
        EngineSystem* system = allSystems_[i];
        const auto start = Clock::now();
        system->OnFixedStep(time_.fixedDeltaTime);
        const std::chrono::duration<double> took = Clock::now() - start;
        stepTimes_->systems[std::type_index(typeid(*system))] += took.count();
    }
    const std::chrono::duration<double> whole = Clock::now() - stepStart;
    stepTimes_->total += whole.count();
    ++stepTimes_->steps;
}

void Engine::AdvanceRoutines() {
    for (size_t i = 0; i < routineOwners_.size(); ++i) {
        Component* c = routineOwners_[i];
        if (c->dying_) continue;
        if (!c->AdvanceRoutines()) c->inRoutineList_ = false;
    }
    std::erase_if(routineOwners_, [](Component* c) { return !c->inRoutineList_; });
}

void Engine::TrackRoutines(Component& component) {
    // While the flag is set, further routines of this component add no second entry;
    // AdvanceRoutines clears it once none is left.
    if (component.inRoutineList_) return;
    component.inRoutineList_ = true;
    routineOwners_.push_back(&component);
}

void Engine::RefreshSystemList() {
    allSystems_.clear();
    for (const auto& s : systems_) allSystems_.push_back(s.get());
    allSystems_.insert(allSystems_.end(), externalSystems_.begin(), externalSystems_.end());
}

void Engine::AttachSystem(EngineSystem* system) {
    externalSystems_.push_back(system);
    RefreshSystemList();
}

void Engine::DetachSystem(EngineSystem* system) {
    std::erase(externalSystems_, system);
    RefreshSystemList();
}

void Engine::NotifySceneActivated(Scene& scene) {
    const size_t count = allSystems_.size();
    for (size_t i = 0; i < count; ++i) allSystems_[i]->OnSceneActivated(scene);
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    raw->storageIndex_ = objects_.size();
    objects_.push_back(std::move(object));
    if (parent) {
        // A child gets no scene_ of its own; GameObject::scene() reads it from the root.
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
    } else {
        raw->scene_ = &scenes_->buildTarget();
        raw->scene_->AddRoot(raw);
    }
    return raw;
}

GameObject* Engine::Instantiate(std::string_view templateName, const Vector3& position,
                                const Quaternion& rotation, Transform* parent) {
    const TemplateFactory* factory = templates_.Find(templateName);
    if (!factory) {
        Log::Error("Template '" + std::string(templateName) + "' is not registered");
        return nullptr;
    }
    // A factory may call Instantiate itself: the inner call runs at depth 2 and returns to 1, so
    // nothing awakens until the outer one is back at 0 and activates the whole tree.
    ++buildDepth_;
    GameObject* root = (*factory)(*this);
    --buildDepth_;
    if (!root) return nullptr;
    // The parent comes before the pose, and both before ActivateTree, so Awake finds the object
    // where it will stand.
    if (parent) root->transform().SetParent(parent, false);
    root->transform().SetPositionAndRotation(position, rotation);
    if (buildDepth_ == 0) ActivateTree(*root);
    return root;
}

bool Engine::CanAwaken(const GameObject& object) const {
    if (buildDepth_ > 0 || !object.activeInHierarchy()) return false;
    const Scene* scene = object.scene();
    return scene && scene->live();
}

void Engine::AwakenComponent(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        fixedUpdaters_.push_back(&c);
        updaters_.push_back(&c);
        lateUpdaters_.push_back(&c);
        pendingStart_.push_back(&c);
        c.Awake();
    }
    // Awake may already have called SetEnabled. Switching itself off skips OnEnable here;
    // switching itself on has sent OnEnable from there, and enableNotified_ prevents a second one.
    if (c.isActiveAndEnabled() && !c.enableNotified_) {
        c.enableNotified_ = true;
        c.OnEnable();
    }
}

void Engine::Activate(GameObject& object) {
    if (!CanAwaken(object)) return;
    // Indexing: Awake may add components to its own object.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        AwakenComponent(*object.components_[i]);
        if (!object.activeInHierarchy()) return;  // a component switched its own object off
    }
}

void Engine::ActivateTree(GameObject& root) {
    if (!root.activeInHierarchy()) return;
    Activate(root);
    // A copy, because Awake and OnEnable may change the hierarchy; taken after Activate, it
    // includes children the root's own components just created.
    std::vector<Transform*> children = root.transform().children();
    for (Transform* child : children) ActivateTree(child->gameObject());
}

// awoken_ and started_ stay set, so a later activation brings OnEnable again but not a second
// Awake or Start.
void Engine::Deactivate(GameObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        // An inactive object runs no routines.
        c.StopAllRoutines();
        if (c.enableNotified_) {
            c.enableNotified_ = false;
            c.OnDisable();
        }
    }
}

void Engine::Destroy(GameObject* object) {
    if (!object || object->destroyRequested_) return;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Marking the whole subtree turns a later Destroy of a child into a no-op, as the child
        // goes with its ancestor.
        o->destroyRequested_ = true;
        for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
    }
    destroyQueue_.emplace_back(object);
}

void Engine::Destroy(Component* component) {
    if (component) componentDestroyQueue_.emplace_back(component);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Only a whole tree is kept: take the root.
    while (object->parentObject()) object = object->parentObject();
    if (object->scene_ == &scenes_->persistentScene()) return;
    if (object->scene_) object->scene_->RemoveRoot(object);
    object->scene_ = &scenes_->persistentScene();
    object->scene_->AddRoot(object);
}

GameObject* Engine::Find(std::string_view name) const {
    if (GameObject* found = scenes_->activeScene().Find(name)) return found;
    return scenes_->persistentScene().Find(name);
}

void Engine::ProcessDestroys() {
    // Destroying may queue more destroys (OnDestroy of a component): repeat until settled.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        // Callbacks may queue more while this batch runs, so they push into the emptied member
        // queue and not into the vector being walked.
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Ref<Component>& ref : components) {
            Component* c = ref.get();
            if (!c) continue;
            GameObject& owner = c->gameObject();
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
            c->dying_ = true;
            forgetPending_ = true;
            // The engine's lists must let go of the pointer before the erase below frees the
            // component.
            ForgetComponents();
            std::erase_if(owner.components_, [c](const auto& p) { return p.get() == c; });
        }
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (Ref<GameObject>& ref : objects) {
            if (GameObject* o = ref.get()) DestroyNow(*o);
        }
    }
}

void Engine::DestroyNow(GameObject& object) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        subtree.push_back(o);
        for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
    }
    // The whole subtree gets OnDisable before its first OnDestroy, and nothing is freed until both
    // passes are done.
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            if (c->awoken_) c->OnDestroy();
            c->dying_ = true;
        }
    }
    forgetPending_ = true;
    ForgetComponents();

    // Detach the root from its parent or scene, then free the subtree, children first.
    if (Transform* parent = object.transform().parent()) {
        std::erase(parent->children_, &object.transform());
    } else if (object.scene_) {
        object.scene_->RemoveRoot(&object);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        // Read afresh for each object, since an earlier removal may have moved it to another slot.
        const size_t index = o->storageIndex_;
        assert(objects_[index].get() == o);
        // Swap-remove keeps removal O(1).
        if (index != objects_.size() - 1) {
            // With five objects and index 1, the last moves from slot 4 to slot 1 and the
            // assignment frees the object that was there. The emptied slot 4 is then popped; if
            // the object was last, pop_back itself frees it.
            objects_[index] = std::move(objects_.back());
            objects_[index]->storageIndex_ = index;
        }
        objects_.pop_back();
    }
}

void Engine::DestroyScene(Scene& scene) {
    // A copy, because DestroyNow takes each root out of the scene's own list.
    std::vector<GameObject*> roots = scene.roots();
    for (GameObject* root : roots) DestroyNow(*root);
}

// Call after setting dying_ and before freeing; the flag makes repeated calls cheap.
void Engine::ForgetComponents() {
    if (!forgetPending_) return;
    forgetPending_ = false;
    auto dying = [](Component* c) { return c == nullptr || c->dying_; };
    std::erase_if(fixedUpdaters_, dying);
    std::erase_if(updaters_, dying);
    std::erase_if(lateUpdaters_, dying);
    std::erase_if(pendingStart_, dying);
    std::erase_if(routineOwners_, dying);
}

}  // namespace engine

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;

// A set of root objects that are loaded and unloaded together.
class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const std::vector<GameObject*>& roots() const { return roots_; }
    // The first active object of that name, depth first through the roots in order.
    GameObject* Find(std::string_view name) const;
    bool live() const { return live_; }

  private:
    friend class Engine;
    friend class SceneManager;
    friend class Transform;
    void AddRoot(GameObject* object);
    void RemoveRoot(GameObject* object);

    std::string name_;
    std::vector<GameObject*> roots_;
    bool live_ = false;  // false while a background load is still building it
};

// The context a scene builder gets. A builder may spread its work over frames by queuing
// further steps; a background load runs one step per frame and reports its progress.
class SceneBuild {
  public:
    explicit SceneBuild(Engine& engine) : engine_(engine) {}
    Engine& engine() const { return engine_; }
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

  private:
    friend class SceneManager;
    Engine& engine_;
    std::vector<std::function<void()>> steps_;
};

using SceneBuilder = std::function<void(SceneBuild&)>;

// A background scene load: progress runs from 0 to 0.9 while the scene is built, stays at 0.9
// while activation is held back, and becomes 1 with isDone once the scene has replaced the
// previous one.
class AsyncOperation {
  public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    // Set when the scene name is not registered: the load ends without a switch.
    bool failed() const { return failed_; }

  private:
    friend class SceneManager;
    float progress_ = 0.0f;
    bool done_ = false;
    bool allowActivation_ = true;
    bool failed_ = false;
};

}  // namespace engine

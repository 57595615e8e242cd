#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Engine;
class GameObject;

// Scenes by name: the registry of builders, the active scene, the scene of objects kept across
// loads, and loads in progress. A switch happens at the end of a frame.
class SceneManager {
  public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void Register(std::string name, SceneBuilder builder);
    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;

    // Builds the scene and replaces the active one at the end of this frame.
    void LoadScene(std::string_view name);
    // Builds the scene over the coming frames (one builder step per frame); the switch happens at
    // the end of the frame in which it is built and activation is allowed.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);

    Scene& activeScene() { return *active_; }
    const Scene& activeScene() const { return *active_; }
    Scene& persistentScene() { return persistent_; }
    // The scene that new root objects join: the one being built, else the active one.
    Scene& buildTarget() { return buildTarget_ ? *buildTarget_ : *active_; }
    bool loading() const { return !loads_.empty(); }

    // Called by the engine at the end of every frame.
    void EndOfFrame();

  private:
    struct Load {
        std::string name;
        bool background = false;
        std::shared_ptr<AsyncOperation> operation;
        std::unique_ptr<Scene> scene;
        std::unique_ptr<SceneBuild> build;
        size_t stepsDone = 0;
    };
    // Runs builder work for the load; background loads do one piece per call.
    void Advance(Load& load);
    void Activate(Load& load);

    Engine& engine_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::unique_ptr<Scene> active_;
    Scene persistent_{"DontDestroyOnLoad"};
    Scene* buildTarget_ = nullptr;
    std::deque<Load> loads_;
};

}  // namespace engine

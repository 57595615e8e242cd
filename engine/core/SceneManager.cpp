/*
 * Builds registered scenes and swaps them in at the end of a frame. LoadScene and LoadSceneAsync
 * only put a Load in a queue; EndOfFrame works on the front one, lets Advance run its builder and
 * queued steps, then hands the finished scene to Activate. Later loads wait for the front one,
 * also while its activation is held back. The caller of a background load follows it through a
 * shared AsyncOperation.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

SceneManager::SceneManager(Engine& engine) : engine_(engine), active_(std::make_unique<Scene>("")) {
    // The empty-named first scene is live from the start, so activeScene() has something to return
    // before the first load.
    active_->live_ = true;
    persistent_.live_ = true;
}

SceneManager::~SceneManager() = default;

// Registering a name again replaces its builder; a queued load looks its builder up when it first
// advances, so it gets the newer one.
void SceneManager::Register(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::Has(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

std::vector<std::string> SceneManager::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, builder] : builders_) names.push_back(name);
    return names;
}

void SceneManager::LoadScene(std::string_view name) {
    if (!Has(name)) {
        Log::Error("Scene '" + std::string(name) + "' is not registered");
        return;
    }
    Load load;
    load.name = std::string(name);
    load.operation = std::make_shared<AsyncOperation>();
    loads_.push_back(std::move(load));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto operation = std::make_shared<AsyncOperation>();
    if (!Has(name)) {
        Log::Error("Scene '" + std::string(name) + "' is not registered");
        // An unknown name never enters the queue: the caller gets an operation that is already
        // done, and progress stays 0.
        operation->failed_ = true;
        operation->done_ = true;
        return operation;
    }
    Load load;
    load.name = std::string(name);
    load.background = true;
    load.operation = operation;
    loads_.push_back(std::move(load));
    return operation;
}

void SceneManager::Advance(Load& load) {
    Scene* previousTarget = buildTarget_;
    ++engine_.buildDepth_;
    const bool firstPiece = !load.scene;
    if (firstPiece) {
        load.scene = std::make_unique<Scene>(load.name);
        load.build = std::make_unique<SceneBuild>(engine_);
    }
    // New root objects join this scene only while its pieces run. Between frames of a background
    // load the previous target is back, so objects made by the running game do not end up in the
    // unfinished scene.
    buildTarget_ = load.scene.get();
    auto& steps = load.build->steps_;
    // The lookup needs no check: names are tested before queuing and builders_ never loses an
    // entry.
    if (firstPiece) builders_.find(load.name)->second(*load.build);
    if (!load.background) {
        while (load.stepsDone < steps.size()) steps[load.stepsDone++]();
    } else if (!firstPiece && load.stepsDone < steps.size()) {
        // A background load runs one piece of work per frame: the builder, then each step.
        steps[load.stepsDone++]();
    }
    buildTarget_ = previousTarget;
    --engine_.buildDepth_;

    // The builder counts as the first piece. A built scene reads exactly 0.9, as loaders test.
    const size_t pieces = steps.size() + 1;
    // With two queued steps there are three pieces, so progress reads 0.3 after the builder, 0.6
    // after the first step and 0.9 after the second.
    load.operation->progress_ = load.stepsDone == steps.size()
                                    ? 0.9f
                                    : 0.9f * static_cast<float>(load.stepsDone + 1) / pieces;
}

void SceneManager::EndOfFrame() {
    if (loads_.empty()) return;
    // This reference outlives a builder that queues another load, since push_back on a deque
    // leaves references to its elements valid.
    Load& load = loads_.front();
    const bool wasBuilt = load.scene && load.stepsDone == load.build->steps_.size();
    if (!wasBuilt) {
        Advance(load);
        // A background load shows its progress for at least one frame before switching.
        if (load.background) return;
    }
    if (load.stepsDone < load.build->steps_.size()) return;
    if (!load.operation->allowActivation_) return;
    // Taken off the queue before activation, so an Awake that asks for another load queues it
    // behind the remaining ones and loading() no longer counts this one.
    Load finished = std::move(loads_.front());
    loads_.pop_front();
    Activate(finished);
}

void SceneManager::Activate(Load& load) {
    // The old scene's objects go while active_ still owns the scene; the assignment below then
    // frees the Scene itself.
    engine_.DestroyScene(*active_);
    active_ = std::move(load.scene);
    active_->live_ = true;
    // Reset before the tree wakes, so an Awake already reads the new scene's time.
    engine_.time_.timeSinceLevelLoad = 0.0;
    // Copy: an Awake may create more roots.
    std::vector<GameObject*> roots = active_->roots_;
    for (GameObject* root : roots) {
        engine_.ActivateTree(*root);
    }
    load.operation->progress_ = 1.0f;
    load.operation->done_ = true;
    engine_.NotifySceneActivated(*active_);
    Log::Info("Scene loaded: " + active_->name());
}

}  // namespace engine

#include "game/foundation/SceneFlow.h"

#include "engine/core/Engine.h"

std::string SceneNames::Track(int trackIndex) { return "track" + std::to_string(trackIndex + 1); }

engine::Routine LoadSceneWithProgress(engine::Engine& engine, std::string sceneName, float& percent,
                                      std::shared_ptr<engine::AsyncOperation>& async) {
    co_await engine::Seconds{0.1};
    async = engine.scenes().LoadSceneAsync(sceneName);
    async->SetAllowSceneActivation(true);
    while (!async->isDone()) {
        const float p = async->progress();
        if (p < 0.9f) {
            percent = p;
        } else {
            percent = p / 0.9f;
            async->SetAllowSceneActivation(true);
        }
        co_await engine::NextFrame{};
    }
}

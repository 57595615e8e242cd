/*
 * Turns track positions into scene names and scene names into list numbers, and runs the
 * background load behind a progress bar. The numberings differ: position 0 is "track1", which is
 * list number 3.
 */
#include "game/foundation/SceneFlow.h"

#include "engine/core/Engine.h"

std::string SceneNames::Track(int trackIndex) {
    return "track" + std::to_string(trackIndex + 1);
}

int SceneNames::ListIndex(std::string_view sceneName) {
    constexpr int kFirstTrack = 3;
    if (sceneName == boot) return 0;
    if (sceneName == garage) return 1;
    if (sceneName == multiplayer) return 2;
    constexpr std::string_view prefix = "track";
    if (sceneName.size() > prefix.size() && sceneName.substr(0, prefix.size()) == prefix) {
        int number = 0;
        for (char c : sceneName.substr(prefix.size())) {
            // The limit is tested before each digit is added, so number never passes 10009 and
            // cannot overflow.
            if (c < '0' || c > '9' || number > 1000) return -1;
            number = number * 10 + (c - '0');
        }
        if (number >= 1) return kFirstTrack + number - 1;
    }
    return -1;
}

// percent and async are references used across frames, so the caller's variables must outlive the
// routine; the name is held by value.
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
            // Below 0.9 the raw progress is copied; 0.9 itself gives 1.0.
            percent = p / 0.9f;
            async->SetAllowSceneActivation(true);
        }
        co_await engine::NextFrame{};
    }
}

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace engine {
class Engine;
}

// Names of the game's scenes.
namespace SceneNames {
inline constexpr const char* boot = "boot";
inline constexpr const char* garage = "garage";
inline constexpr const char* multiplayer = "multiplayer";
// The scene of the track at catalogue position trackIndex: "track" + (trackIndex + 1).
std::string Track(int trackIndex);
// A scene's place in the game's scene list, which settings name scenes by: boot 0, garage 1,
// multiplayer 2, then the tracks from 3 ("track1" is 3). -1 for any other name.
int ListIndex(std::string_view sceneName);
}  // namespace SceneNames

// The loader with a progress bar, shared by the boot scene and the garage: wait 0.1 s, start the
// background load, then each frame copy its progress into percent (scaled so that 0.9, where a
// load waits for activation, shows a full bar) until the scene has switched. piecesPerFrame: how
// much of the scene is built in each frame (see AsyncOperation).
engine::Routine LoadSceneWithProgress(engine::Engine& engine, std::string sceneName, float& percent,
                                      std::shared_ptr<engine::AsyncOperation>& async,
                                      int piecesPerFrame = 1);

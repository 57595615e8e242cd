#pragma once

namespace engine {
class Engine;
class SceneBuild;
}  // namespace engine

// Builders of the game's scenes.
void BuildBootScene(engine::SceneBuild& build);
void BuildGarageScene(engine::SceneBuild& build);
// The lobby "multiplayer": room list, room creation, room screen and chat.
void BuildLobbyScene(engine::SceneBuild& build);
// Registers the race scenes "track1".."track" + trackCount.
void RegisterTrackScenes(engine::Engine& engine, int trackCount);

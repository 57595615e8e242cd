#pragma once

namespace engine {
class Engine;
class SceneBuild;
}  // namespace engine

// Builders of the game's scenes.
void BuildBootScene(engine::SceneBuild& build);
void BuildGarageScene(engine::SceneBuild& build);
// Registers the race scenes "track1".."track" + trackCount.
void RegisterTrackScenes(engine::Engine& engine, int trackCount);

#pragma once

namespace engine {
class SceneBuild;
}

// Builders of the game's scenes.
void BuildBootScene(engine::SceneBuild& build);
void BuildGarageScene(engine::SceneBuild& build);

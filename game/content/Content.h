#pragma once

namespace engine {
class Engine;
}

// Registers every scene and object template of the game with the engine: what an editor's
// project would hold, built in code.
void RegisterGameContent(engine::Engine& engine);

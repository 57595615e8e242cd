#pragma once

class GameConstants;
namespace engine {
class Engine;
class PreferenceStore;
class SpriteLibrary;
}  // namespace engine

// Makes an engine ready to run the game: the input and UI systems, the game-wide services (the
// saved progress, the one catalogue of the run, the pictures) and every scene and template.
// The services must outlive the engine's use of them.
void InstallGame(engine::Engine& engine, engine::PreferenceStore& store, GameConstants& catalogue,
                 engine::SpriteLibrary& sprites);

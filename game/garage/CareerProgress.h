#pragma once

namespace engine {
class Engine;
}
class GameConstants;

// The career's progress in the store: copied into the catalogue's divisions and races at every
// garage start, and reset by a new game. Both do nothing without a catalogue.
void LoadCareerProgress(engine::Engine& engine, GameConstants* constants);
void ResetCareerProgress(engine::Engine& engine, const GameConstants* constants);

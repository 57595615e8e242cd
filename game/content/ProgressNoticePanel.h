#pragma once

namespace engine {
class Engine;
}

// Above the game's own screens (the race's pause and result panels included), below the test
// banner and advertisement.
inline constexpr int kProgressNoticeSortOrder = 28000;

// The notice about the saved progress (ProgressNotice), made once at start and kept across
// every scene load.
void BuildProgressNotice(engine::Engine& e);

#pragma once

namespace engine {
class AudioLibrary;
}

// The game's sounds, all made in code:
//   "music1" "music2" "music3"   music tracks of the three styles, for the garage's player
//   "engine" "squeal"            engine tone and tyre squeal loops of every car
//   "impactSoft" "impactHard"    collision thuds
//   "explosion" "glass" "click"  a car's death, a window breaking, a UI click
// The cars' sounds use the clip names the engine's vehicle sounds ask for.
namespace GameSounds {

inline constexpr const char* kMusic[] = {"music1", "music2", "music3"};
// The shortest length of each music track.
inline constexpr float kMusicSeconds = 90.0f;

// Defines every sound in library; nothing is built until it is asked for.
void Define(engine::AudioLibrary& library, float musicSeconds = kMusicSeconds);

}  // namespace GameSounds

#pragma once

#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Saves a clip as a 16-bit PCM WAV file (to listen to generated sounds outside the game).
// False with the reason in error when the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::string& path, std::string& error);

}  // namespace engine

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/musicScript.h"

using namespace engine;

namespace GarageParts {

void BuildMusicPlayer(Engine& e) {
    GameObject* player = e.CreateObject("MusicPlayer");
    auto* source = player->AddComponent<AudioSource>();
    source->volume = 0.02f;
    auto* music = player->AddComponent<musicScript>();
    music->musicClips = {"music1", "music2", "music3"};
}

}  // namespace GarageParts

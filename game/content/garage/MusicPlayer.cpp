/*
 * Creates the music object: an audio source kept quiet at volume 0.02 and, on the same object, the
 * script that is given the whole kMusic table as its clips.
 */
#include <iterator>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/content/GameSounds.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/musicScript.h"

using namespace engine;

namespace GarageParts {

void BuildMusicPlayer(Engine& e) {
    GameObject* player = e.CreateObject("MusicPlayer");
    auto* source = player->AddComponent<AudioSource>();
    source->volume = 0.02f;
    auto* music = player->AddComponent<musicScript>();
    music->musicClips.assign(std::begin(GameSounds::kMusic), std::end(GameSounds::kMusic));
}

}  // namespace GarageParts

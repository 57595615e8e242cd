/*
 * Registers the listener with the AudioSystem while it is enabled, and does nothing when there is
 * no such system.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

void AudioListener::OnEnable() {
    if (auto* audio = engine().Get<AudioSystem>()) audio->AddListener(this);
}

void AudioListener::OnDisable() {
    if (auto* audio = engine().Get<AudioSystem>()) audio->RemoveListener(this);
}

}  // namespace engine

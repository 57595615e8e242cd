/*
 * Owns the output device, moves it on by each frame's time and keeps the enabled listeners. When
 * no output can be opened it falls back to a silent device, so device_ is set either way.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <string>

#include "engine/audio/MixerAudioDevice.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::unique_ptr<AudioDevice> OpenDevice(AudioOutput output) {
    if (output == AudioOutput::Silent) return std::make_unique<SilentAudioDevice>();
    std::string error;
    if (auto mixer = MixerAudioDevice::Open(error)) return mixer;
    Log::Warning("Audio: no sound output (" + error + "), playing silently");
    return std::make_unique<SilentAudioDevice>();
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine, AudioOutput output)
    : engine_(engine), device_(OpenDevice(output)) {}

AudioSystem::~AudioSystem() = default;

AudioListener* AudioSystem::listener() const {
    return listeners_.empty() ? nullptr : listeners_.back();
}

void AudioSystem::AddListener(AudioListener* listener) {
    // Removing first avoids duplicates and makes the latest listener enabled the current one; when
    // it goes, the one before takes over.
    std::erase(listeners_, listener);
    listeners_.push_back(listener);
}

void AudioSystem::RemoveListener(AudioListener* listener) {
    std::erase(listeners_, listener);
}

void AudioSystem::OnInput() {
    device_->Advance(engine_.time().unscaledDeltaTime);
}

}  // namespace engine

#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioListener;

enum class AudioOutput {
    Automatic,  // the sound device when there is one, else silent
    Silent,     // never opens a device (tests, headless runs)
};

// Owns the audio device and keeps its voices in step with the frame: at the start of each
// frame every voice moves on by the real time that passed, so sounds keep playing while the
// game is paused. Components find it with engine().Get<AudioSystem>().
class AudioSystem : public EngineSystem {
  public:
    // When the sound device cannot be opened, one line is logged and the system plays silently.
    explicit AudioSystem(Engine& engine, AudioOutput output = AudioOutput::Automatic);
    ~AudioSystem() override;

    AudioDevice& device() { return *device_; }
    const AudioDevice& device() const { return *device_; }
    bool isSilent() const { return device_->isSilent(); }

    // 0..1, scales every sound.
    void SetMasterVolume(float volume) { device_->SetMasterVolume(volume); }
    float masterVolume() const { return device_->masterVolume(); }

    // The ear of 3D sounds: the most recently enabled listener, nullptr when there is none.
    AudioListener* listener() const;
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);

    void OnInput() override;

  private:
    Engine& engine_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioListener*> listeners_;
};

}  // namespace engine

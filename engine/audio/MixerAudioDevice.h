#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioDevice.h"

namespace engine {

// Plays voices through SDL_mixer: 44.1 kHz, 16-bit stereo, one mixer channel per voice.
// Each channel reads its clip itself (resampled on the fly by the voice's pitch, with volume
// and pan ramped over each mixing block so changes every frame do not crackle). Voices beyond
// the channel count keep time but are not heard.
// In a build without SDL_mixer, Open always fails.
class MixerAudioDevice : public AudioDevice {
  public:
    static constexpr int kChannelCount = 32;

    // Opens the default sound output; nullptr with the reason in error when there is none.
    static std::unique_ptr<MixerAudioDevice> Open(std::string& error);
    ~MixerAudioDevice() override;
    MixerAudioDevice(const MixerAudioDevice&) = delete;
    MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

    bool isSilent() const override { return false; }
    std::string_view name() const override { return "mixer"; }
    // Voices currently given a mixer channel.
    int audibleVoiceCount() const;

  protected:
    void OnVoiceStarted(const Voice& voice) override;
    void OnVoiceChanged(const Voice& voice) override;
    void OnVoicePaused(const Voice& voice, bool paused) override;
    void OnVoiceEnded(const Voice& voice) override;
    void OnMasterVolumeChanged(float volume) override;

  private:
    struct Channels;
    explicit MixerAudioDevice(std::unique_ptr<Channels> channels);

    std::unique_ptr<Channels> channels_;
};

}  // namespace engine

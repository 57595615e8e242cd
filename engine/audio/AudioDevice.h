#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Handle of one playing sound on a device; 0 is no voice.
using VoiceId = uint64_t;

// How one voice sounds. Values out of range are clamped: volume 0..1, pan -1 (left) .. 1
// (right), pitch 0..4 (1 is the clip's own speed and key; 2 is twice as fast, an octave up).
struct VoiceSettings {
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    bool loop = false;

    // The same settings within range; NaN volume or pan become 0, NaN pitch 1.
    VoiceSettings Clamped() const;
};

// Where a voice is in its clip. Every device moves its voices by the same rule, so time() and
// isPlaying() read the same whether the sound is heard or not.
struct VoiceClock {
    double position = 0.0;  // seconds into the clip
    bool playing = false;   // started and not yet at its end (paused voices stay playing)
    bool paused = false;

    // Moves on by realSeconds at the given pitch; a looping clip wraps, any other ends.
    void Advance(double realSeconds, float pitch, double length, bool loop);
};

// Plays clips. The base keeps every voice's clock; a device adds the output. Game thread only.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // Starts a voice at the start of the clip; 0 for a missing or empty clip.
    VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceSettings& settings);
    // Ends the voice at once (a few milliseconds of fade where it is heard). Unknown ids are
    // ignored.
    void Stop(VoiceId voice);
    void SetPaused(VoiceId voice, bool paused);
    void Change(VoiceId voice, const VoiceSettings& settings);

    // A voice exists from Play until it ends or is stopped.
    bool exists(VoiceId voice) const;
    // Exists and is not paused.
    bool isPlaying(VoiceId voice) const;
    bool isPaused(VoiceId voice) const;
    // Seconds into its clip; 0 for a voice that no longer exists.
    float time(VoiceId voice) const;
    int voiceCount() const { return static_cast<int>(voices_.size()); }

    // Moves every voice on by real (unscaled) seconds; voices that reach their end are removed.
    void Advance(float realSeconds);

    // Scales every voice, 0..1.
    void SetMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }

    // True for a device that plays nothing.
    virtual bool isSilent() const = 0;
    virtual std::string_view name() const = 0;

  protected:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        VoiceSettings settings;
        VoiceClock clock;
    };

    // Output hooks, called after the clock has changed.
    virtual void OnVoiceStarted(const Voice& /*voice*/) {}
    virtual void OnVoiceChanged(const Voice& /*voice*/) {}
    virtual void OnVoicePaused(const Voice& /*voice*/, bool /*paused*/) {}
    // The voice reached its end or was stopped; it is gone after this call.
    virtual void OnVoiceEnded(const Voice& /*voice*/) {}
    virtual void OnMasterVolumeChanged(float /*volume*/) {}

  private:
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;

    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float masterVolume_ = 1.0f;
};

// Plays nothing; only keeps time. Used headless, in tests and where there is no sound device.
class SilentAudioDevice : public AudioDevice {
  public:
    bool isSilent() const override { return true; }
    std::string_view name() const override { return "silent"; }
};

}  // namespace engine

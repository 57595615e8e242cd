#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSystem;

// Plays a clip from its object. Volume, pitch and loop may change at any time; the playing
// sound follows at the end of the frame. With spatialBlend above 0 the sound is placed in the
// world: quieter with distance from the AudioListener (full up to minDistance, then falling as
// minDistance / distance until maxDistance) and panned toward its side.
// Without an AudioSystem nothing is heard, but isPlaying() and time() run as if it were.
class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;   // plays whenever the source becomes active and enabled
    float spatialBlend = 0.0f;  // 0: the same everywhere, 1: fully placed in the world
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    ~AudioSource() override;

    // Starts the clip from its beginning (again, if it was playing).
    void Play();
    void Stop();
    // Holds the sound where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Plays another clip over this source's own sound, once, at volume × volumeScale. It ends
    // with the clip, or when the source is stopped, disabled or destroyed.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShotClip, float volumeScale = 1.0f);

    // Started and neither at its end, stopped nor paused.
    bool isPlaying() const;
    // Seconds into the playing clip; 0 when nothing plays.
    float time() const;

    // Volume and pan the source is heard with now, from its settings and the listener.
    VoiceSettings HeardSettings(float volumeScale = 1.0f) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    AudioSystem* system() const;
    // The device voice_ plays on; nullptr while the own clock runs. One-shots always play on
    // the system's device.
    AudioDevice* device() const;
    void StopOneShots();
    void SetPaused(bool paused);

    bool onDevice_ = false;
    VoiceId voice_ = 0;
    std::shared_ptr<const AudioClip> playing_;
    struct OneShot {
        VoiceId voice;
        float volumeScale;
    };
    std::vector<OneShot> oneShots_;
    // Keeps time when there is no AudioSystem; moves on from the frame after Play.
    VoiceClock ownClock_;
    int64_t ownClockFrame_ = 0;
};

}  // namespace engine

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

// The background music: plays clips picked at random, one after another, for the whole run.
// The first music player is kept across scene loads; any later one (each garage visit brings one)
// removes itself at once, so the music never restarts or doubles.
class musicScript : public engine::Component {
  public:
    // Names of the clips in the AudioLibrary, at least one.
    std::vector<std::string> musicClips;
    // The audio source it plays through, its own.
    engine::AudioSource* musicPlaying = nullptr;
    // Seconds of physics-step time since the current clip started.
    float timePlaying = 0.0f;
    // Only 1 plays music; a run whose sound is silent plays none either.
    int musicEnabled = 1;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    // The clip now playing; nullptr while its sound is still being built.
    const std::shared_ptr<engine::AudioClip>& currentClip() const { return clip_; }

  private:
    bool Heard() const;
    // Picks the clip to play next among all the clips, uniformly (the same one may come twice in
    // a row), and has its sound made in the background while the current one plays.
    void ChooseNextClip();
    void PlayNextClip();
    // Starts the chosen clip once its sound is ready, so no frame waits for it.
    void PlayWhenReady();

    std::string next_;
    bool waiting_ = false;
    std::shared_ptr<engine::AudioClip> clip_;
};

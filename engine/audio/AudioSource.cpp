/*
 * Drives one main voice and any number of one-shots from a component's settings. Play picks
 * between two modes: a voice on the system's device, or, without a system, the source's own clock,
 * which Update moves. onDevice_ records that choice, and device() turns it into a pointer for the
 * other methods. LateUpdate sends fresh volume, pan and pitch to the voices each frame, and Stop
 * clears both modes together with the one-shots.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

AudioSource::~AudioSource() = default;

AudioSystem* AudioSource::system() const {
    return engine().Get<AudioSystem>();
}

AudioDevice* AudioSource::device() const {
    if (!onDevice_) return nullptr;
    AudioSystem* audio = system();
    return audio ? &audio->device() : nullptr;
}

void AudioSource::Play() {
    if (AudioDevice* d = device()) d->Stop(voice_);
    voice_ = 0;
    ownClock_ = {};
    // A share of its own, so assigning another clip while this one plays does not change the
    // length Update measures against.
    playing_ = clip;
    if (!clip) return;
    if (AudioSystem* audio = system()) {
        onDevice_ = true;
        voice_ = audio->device().Play(clip, HeardSettings());
    } else {
        onDevice_ = false;
        ownClock_.playing = clip->frameCount() > 0;
        ownClockFrame_ = engine().time().frameCount;
    }
}

void AudioSource::Stop() {
    if (AudioDevice* d = device()) d->Stop(voice_);
    voice_ = 0;
    ownClock_ = {};
    playing_.reset();
    StopOneShots();
}

void AudioSource::Pause() {
    SetPaused(true);
}

void AudioSource::UnPause() {
    SetPaused(false);
}

void AudioSource::SetPaused(bool paused) {
    // A pause without a running clock is not remembered, so it cannot hold back a later Play.
    ownClock_.paused = paused && ownClock_.playing;
    if (AudioDevice* d = device()) d->SetPaused(voice_, paused);
    if (AudioSystem* audio = system()) {
        for (const OneShot& shot : oneShots_) audio->device().SetPaused(shot.voice, paused);
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShotClip, float volumeScale) {
    AudioSystem* audio = system();
    if (!oneShotClip || !audio) return;
    VoiceSettings settings = HeardSettings(volumeScale);
    settings.loop = false;
    // An empty clip gives id 0 and is not recorded.
    if (VoiceId id = audio->device().Play(std::move(oneShotClip), settings)) {
        oneShots_.push_back({id, volumeScale});
    }
}

bool AudioSource::isPlaying() const {
    if (const AudioDevice* d = device()) return d->isPlaying(voice_);
    return ownClock_.playing && !ownClock_.paused;
}

float AudioSource::time() const {
    if (const AudioDevice* d = device()) return d->time(voice_);
    return static_cast<float>(ownClock_.position);
}

VoiceSettings AudioSource::HeardSettings(float volumeScale) const {
    VoiceSettings settings{volume * volumeScale, 0.0f, pitch, loop};
    const float blend = Clamp01(spatialBlend);
    AudioSystem* audio = system();
    AudioListener* ear = audio ? audio->listener() : nullptr;
    if (blend <= 0.0f || !ear) return settings.Clamped();

    const Vector3 offset = transform().position() - ear->transform().position();
    const float distance = glm::length(offset);
    // The floor keeps the division below from becoming 0 / 0 when minDistance and the distance are
    // both zero.
    const float nearest = std::max(minDistance, 0.001f);
    // std::clamp needs its low bound no higher than its high one, so a maxDistance below
    // minDistance is raised.
    const float farthest = std::max(maxDistance, nearest);
    const float attenuation = nearest / std::clamp(distance, nearest, farthest);
    // With minDistance 1 and distance 4, attenuation is 0.25; a blend of 0.5 then scales the
    // volume by 1 - 0.75 * 0.5 = 0.625.
    settings.volume *= 1.0f + (attenuation - 1.0f) * blend;
    // At the listener's own position there is no direction to normalise, so the pan stays centred.
    if (distance > 1e-4f) {
        settings.pan = blend * glm::dot(offset / distance, ear->transform().right());
    }
    return settings.Clamped();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Update() {
    if (onDevice_ || !ownClock_.playing) return;
    // The frame of Play itself does not count: the sound starts at its end.
    if (engine().time().frameCount <= ownClockFrame_) return;
    // playing_ is set whenever the own clock runs: Play sets them together and Stop clears both.
    const double length = static_cast<double>(playing_->frameCount()) / playing_->sampleRate();
    VoiceSettings settings = VoiceSettings{volume, 0.0f, pitch, loop}.Clamped();
    ownClock_.Advance(engine().time().unscaledDeltaTime, settings.pitch, length, settings.loop);
}

void AudioSource::LateUpdate() {
    if (AudioDevice* d = device(); d && d->exists(voice_)) d->Change(voice_, HeardSettings());
    AudioSystem* audio = system();
    if (!audio) {
        oneShots_.clear();
        return;
    }
    AudioDevice& d = audio->device();
    // Voices that ended on the device are forgotten first, so the list does not grow with each
    // shot.
    std::erase_if(oneShots_, [&d](const OneShot& shot) { return !d.exists(shot.voice); });
    for (const OneShot& shot : oneShots_) {
        VoiceSettings settings = HeardSettings(shot.volumeScale);
        // HeardSettings copies the source's loop flag, which would keep a one-shot from ending.
        settings.loop = false;
        d.Change(shot.voice, settings);
    }
}

void AudioSource::StopOneShots() {
    if (AudioSystem* audio = system()) {
        for (const OneShot& shot : oneShots_) audio->device().Stop(shot.voice);
    }
    oneShots_.clear();
}

}  // namespace engine

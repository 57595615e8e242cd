/*
 * Keeps the list of voices and moves their clocks, while derived devices hear of each change
 * through the On... hooks. Play adds a voice and hands out its id, and the other calls look the
 * voice up by that id, doing nothing or answering false or 0 once it has gone. Advance is what
 * lets voices run out, so it has to be called regularly. Settings are clamped before they are
 * stored.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float ClampFinite(float value, float low, float high, float fallback) {
    // std::clamp would let NaN through, and infinities take the fallback too: an infinite volume
    // becomes 0, not 1.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

VoiceSettings VoiceSettings::Clamped() const {
    VoiceSettings s = *this;
    s.volume = ClampFinite(volume, 0.0f, 1.0f, 0.0f);
    s.pan = ClampFinite(pan, -1.0f, 1.0f, 0.0f);
    s.pitch = ClampFinite(pitch, 0.0f, 4.0f, 1.0f);
    return s;
}

void VoiceClock::Advance(double realSeconds, float pitch, double length, bool loop) {
    // Written as a negated test so that a NaN step is refused along with zero and negative ones.
    if (!playing || paused || !(realSeconds > 0.0)) return;
    position += realSeconds * pitch;
    if (position < length) return;
    if (loop && length > 0.0) {
        // Keeps the overshoot so loops stay in time: in a 2 s clip, 1.9 s plus a 0.5 s step lands
        // at 0.4 s.
        position = std::fmod(position, length);
    } else {
        position = 0.0;
        playing = false;
    }
}

VoiceId AudioDevice::Play(std::shared_ptr<const AudioClip> clip, const VoiceSettings& settings) {
    // Refusing empty clips means each voice has a length above zero.
    if (!clip || clip->frameCount() == 0) return 0;
    Voice voice;
    voice.id = nextId_++;
    voice.clip = std::move(clip);
    voice.settings = settings.Clamped();
    voice.clock.playing = true;
    voices_.push_back(std::move(voice));
    // Called once the voice is in the list, so the hook sees the stored voice and not the
    // moved-from local.
    OnVoiceStarted(voices_.back());
    return voices_.back().id;
}

void AudioDevice::Stop(VoiceId voice) {
    auto it = std::find_if(voices_.begin(), voices_.end(),
                           [voice](const Voice& v) { return v.id == voice; });
    if (it == voices_.end()) return;
    // The hook comes before the erase because its reference points into voices_.
    OnVoiceEnded(*it);
    voices_.erase(it);
}

void AudioDevice::SetPaused(VoiceId voice, bool paused) {
    Voice* v = Find(voice);
    if (!v || v->clock.paused == paused) return;
    v->clock.paused = paused;
    OnVoicePaused(*v, paused);
}

void AudioDevice::Change(VoiceId voice, const VoiceSettings& settings) {
    Voice* v = Find(voice);
    if (!v) return;
    v->settings = settings.Clamped();
    OnVoiceChanged(*v);
}

bool AudioDevice::exists(VoiceId voice) const {
    return Find(voice) != nullptr;
}

bool AudioDevice::isPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && !v->clock.paused;
}

bool AudioDevice::isPaused(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && v->clock.paused;
}

float AudioDevice::time(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? static_cast<float>(v->clock.position) : 0.0f;
}

void AudioDevice::Advance(float realSeconds) {
    for (Voice& v : voices_) {
        // Uses the clip's own rate: 22050 frames at 44100 Hz last 0.5 s.
        const double length = static_cast<double>(v.clip->frameCount()) / v.clip->sampleRate();
        v.clock.Advance(realSeconds, v.settings.pitch, length, v.settings.loop);
    }
    // Ended voices leave in a second pass: OnVoiceEnded may look at the others.
    for (size_t i = 0; i < voices_.size();) {
        if (voices_[i].clock.playing) {
            ++i;
            continue;
        }
        OnVoiceEnded(voices_[i]);
        // i stays put, since the next voice has moved into this slot.
        voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void AudioDevice::SetMasterVolume(float volume) {
    masterVolume_ = ClampFinite(volume, 0.0f, 1.0f, 0.0f);
    OnMasterVolumeChanged(masterVolume_);
}

AudioDevice::Voice* AudioDevice::Find(VoiceId voice) {
    for (Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

const AudioDevice::Voice* AudioDevice::Find(VoiceId voice) const {
    for (const Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

}  // namespace engine

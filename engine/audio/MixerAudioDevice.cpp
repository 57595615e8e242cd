#include "engine/audio/MixerAudioDevice.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#ifdef RUSTWING_HAS_MIXER
#include <SDL.h>
#include <SDL_mixer.h>
#endif
#ifdef RUSTWING_HAS_ALSA
#include <alsa/error.h>
#endif

namespace engine {

#ifdef RUSTWING_HAS_MIXER
namespace {

constexpr int kOutputRate = 44100;
constexpr int kBlockFrames = 1024;

// One mixer channel. The game thread fills the plain fields only while the channel is halted;
// the atomics it may change at any time. The rest belongs to the mixer thread.
struct Channel {
    std::shared_ptr<const AudioClip> clip;
    const std::atomic<float>* master = nullptr;
    std::atomic<bool> loop{false};
    std::atomic<float> pitch{1.0f};
    std::atomic<float> targetLeft{0.0f};
    std::atomic<float> targetRight{0.0f};
    std::atomic<bool> paused{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> faded{false};  // stopping and silent: safe to halt without a click

    // Mixer thread.
    double position = 0.0;  // frames into the clip
    float left = 0.0f;      // gains reached at the end of the last block
    float right = 0.0f;

    // Game thread.
    VoiceId voice = 0;       // the voice it plays; 0 when free or fading out
    bool releasing = false;  // fading out, to be halted once faded
};

float ClipSample(const AudioClip& clip, int64_t frame, int channel, bool loop) {
    const auto count = static_cast<int64_t>(clip.frameCount());
    if (loop) {
        frame %= count;
        if (frame < 0) frame += count;
    } else if (frame < 0 || frame >= count) {
        return 0.0f;
    }
    return clip.SampleAt(static_cast<size_t>(frame), channel);
}

// Four-point Hermite between frame and frame + 1: smooth enough for pitched engine tones, and
// exact at whole frames, so a voice at pitch 1 plays its samples unchanged.
float Interpolate(const AudioClip& clip, double position, int channel, bool loop) {
    const auto base = static_cast<int64_t>(std::floor(position));
    const auto t = static_cast<float>(position - static_cast<double>(base));
    const float y0 = ClipSample(clip, base - 1, channel, loop);
    const float y1 = ClipSample(clip, base, channel, loop);
    const float y2 = ClipSample(clip, base + 1, channel, loop);
    const float y3 = ClipSample(clip, base + 2, channel, loop);
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

#ifdef RUSTWING_HAS_ALSA
// alsa-lib prints every step of a failed device search to stderr; the game says in one line of
// its own when there is no sound output, so the library's lines are only noise.
void IgnoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                     const char* /*format*/, ...) {}
#endif

void QuietenSoundLibraries() {
#ifdef RUSTWING_HAS_ALSA
    snd_lib_error_set_handler(IgnoreAlsaError);
#endif
}

int16_t ToPcm(float value) {
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// The channel's sound for one block, written over the silent carrier chunk it plays.
void SDLCALL MixChannel(int /*channel*/, void* stream, int length, void* user) {
    Channel& ch = *static_cast<Channel*>(user);
    auto* out = static_cast<int16_t*>(stream);
    const int frames = length / static_cast<int>(2 * sizeof(int16_t));
    if (!ch.clip || frames <= 0) return;
    const AudioClip& clip = *ch.clip;

    const bool quiet = ch.paused.load() || ch.stopping.load();
    const float master = ch.master->load();
    const float endLeft = quiet ? 0.0f : ch.targetLeft.load() * master;
    const float endRight = quiet ? 0.0f : ch.targetRight.load() * master;
    const bool loop = ch.loop.load();
    const double step = ch.pitch.load() * clip.sampleRate() / kOutputRate;
    const auto count = static_cast<double>(clip.frameCount());
    // A paused voice holds its place once it has faded out.
    const bool moving = !ch.paused.load() || ch.left > 0.0f || ch.right > 0.0f;

    const float stepLeft = (endLeft - ch.left) / static_cast<float>(frames);
    const float stepRight = (endRight - ch.right) / static_cast<float>(frames);
    float gainLeft = ch.left;
    float gainRight = ch.right;
    const int rightChannel = clip.channels() == 2 ? 1 : 0;
    for (int i = 0; i < frames; ++i) {
        gainLeft += stepLeft;
        gainRight += stepRight;
        float l = 0.0f;
        float r = 0.0f;
        if (loop || ch.position < count) {
            l = Interpolate(clip, ch.position, 0, loop);
            r = rightChannel ? Interpolate(clip, ch.position, 1, loop) : l;
        }
        out[2 * i] = ToPcm(l * gainLeft);
        out[2 * i + 1] = ToPcm(r * gainRight);
        if (moving) {
            ch.position += step;
            if (loop && ch.position >= count) ch.position = std::fmod(ch.position, count);
        }
    }
    ch.left = endLeft;
    ch.right = endRight;
    // The frames behind the next block's first read make room for the stream's next ones.
    if (clip.isStreamed() && ch.position >= 2.0) clip.Release(static_cast<size_t>(ch.position) - 2);
    if (ch.stopping.load() && endLeft == 0.0f && endRight == 0.0f) ch.faded.store(true);
}

void SetTargets(Channel& ch, const VoiceSettings& settings) {
    // Balance: the far side fades out, the near side stays at full volume.
    ch.targetLeft.store(settings.volume * std::min(1.0f, 1.0f - settings.pan));
    ch.targetRight.store(settings.volume * std::min(1.0f, 1.0f + settings.pan));
    ch.pitch.store(settings.pitch);
    ch.loop.store(settings.loop);
}

}  // namespace

struct MixerAudioDevice::Channels {
    std::array<Channel, kChannelCount> channels;
    std::atomic<float> master{1.0f};
    std::vector<uint8_t> silence;
    Mix_Chunk* carrier = nullptr;

    Channel* Of(VoiceId voice) {
        for (Channel& ch : channels) {
            if (ch.voice == voice) return &ch;
        }
        return nullptr;
    }

    void Halt(int index) {
        Channel& ch = channels[static_cast<size_t>(index)];
        Mix_HaltChannel(index);  // the mixer is done with the channel when this returns
        ch.clip.reset();
        ch.voice = 0;
        ch.releasing = false;
    }

    // A free channel, reclaiming those that have faded out; when all are busy, the first that
    // is fading out is cut short. -1 when every channel plays a live voice.
    int Acquire() {
        int fallback = -1;
        for (int i = 0; i < kChannelCount; ++i) {
            Channel& ch = channels[static_cast<size_t>(i)];
            if (ch.releasing && ch.faded.load()) Halt(i);
            if (ch.voice == 0 && !ch.releasing) return i;
            if (ch.releasing && fallback < 0) fallback = i;
        }
        if (fallback >= 0) Halt(fallback);
        return fallback;
    }
};

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(std::string& error) {
    QuietenSoundLibraries();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudioDevice(kOutputRate, AUDIO_S16SYS, 2, kBlockFrames, nullptr, 0) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0;
    Uint16 format = 0;
    int outputChannels = 0;
    Mix_QuerySpec(&rate, &format, &outputChannels);
    if (rate != kOutputRate || format != AUDIO_S16SYS || outputChannels != 2) {
        error = "the sound device does not take 44.1 kHz 16-bit stereo";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannelCount);
    auto channels = std::make_unique<Channels>();
    // Every channel plays this silence on a loop; its effect writes the voice's sound over it.
    channels->silence.assign(kBlockFrames * 2 * sizeof(int16_t), 0);
    channels->carrier =
        Mix_QuickLoad_RAW(channels->silence.data(), static_cast<Uint32>(channels->silence.size()));
    if (!channels->carrier) {
        error = Mix_GetError();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    for (Channel& ch : channels->channels) ch.master = &channels->master;
    return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(std::move(channels)));
}

MixerAudioDevice::~MixerAudioDevice() {
    Mix_HaltChannel(-1);
    Mix_FreeChunk(channels_->carrier);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioDevice::OnVoiceStarted(const Voice& voice) {
    const int index = channels_->Acquire();
    if (index < 0) return;  // every channel is busy: this voice only keeps time
    Channel& ch = channels_->channels[static_cast<size_t>(index)];
    ch.clip = voice.clip;
    ch.voice = voice.id;
    ch.position = 0.0;
    ch.paused.store(false);
    ch.stopping.store(false);
    ch.faded.store(false);
    SetTargets(ch, voice.settings);
    // Full volume from the first sample: clips start from silence, and a fade-in would blunt
    // every hit.
    ch.left = ch.targetLeft.load() * channels_->master.load();
    ch.right = ch.targetRight.load() * channels_->master.load();
    if (Mix_RegisterEffect(index, MixChannel, nullptr, &ch) == 0 ||
        Mix_PlayChannel(index, channels_->carrier, -1) < 0) {
        channels_->Halt(index);
    }
}

void MixerAudioDevice::OnVoiceChanged(const Voice& voice) {
    if (Channel* ch = channels_->Of(voice.id)) SetTargets(*ch, voice.settings);
}

void MixerAudioDevice::OnVoicePaused(const Voice& voice, bool paused) {
    if (Channel* ch = channels_->Of(voice.id)) ch->paused.store(paused);
}

void MixerAudioDevice::OnVoiceEnded(const Voice& voice) {
    Channel* ch = channels_->Of(voice.id);
    if (!ch) return;
    // Fade out over one block; the channel is reclaimed when it is next needed.
    ch->stopping.store(true);
    ch->voice = 0;
    ch->releasing = true;
}

void MixerAudioDevice::OnMasterVolumeChanged(float volume) {
    channels_->master.store(volume);
}

int MixerAudioDevice::audibleVoiceCount() const {
    return static_cast<int>(std::count_if(channels_->channels.begin(), channels_->channels.end(),
                                          [](const Channel& ch) { return ch.voice != 0; }));
}

#else  // no SDL_mixer in this build

struct MixerAudioDevice::Channels {};

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(std::string& error) {
    error = "this build has no sound output";
    return nullptr;
}

MixerAudioDevice::~MixerAudioDevice() = default;
void MixerAudioDevice::OnVoiceStarted(const Voice&) {}
void MixerAudioDevice::OnVoiceChanged(const Voice&) {}
void MixerAudioDevice::OnVoicePaused(const Voice&, bool) {}
void MixerAudioDevice::OnVoiceEnded(const Voice&) {}
void MixerAudioDevice::OnMasterVolumeChanged(float) {}
int MixerAudioDevice::audibleVoiceCount() const {
    return 0;
}

#endif

MixerAudioDevice::MixerAudioDevice(std::unique_ptr<Channels> channels)
    : channels_(std::move(channels)) {}

}  // namespace engine

#include "game/garage/musicScript.h"

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace {

bool KeptPlayerOtherThan(engine::Engine& engine, const musicScript& self) {
    for (engine::GameObject* root : engine.scenes().persistentScene().roots()) {
        if (root->destroyRequested()) continue;
        for (musicScript* player : root->GetComponentsInChildren<musicScript>(true)) {
            if (player != &self) return true;
        }
    }
    return false;
}

}  // namespace

bool musicScript::Heard() const {
    // A run without a sound device (headless, or no card) would make the tracks for nobody:
    // each takes a second or so of a core while it plays.
    const auto* audio = engine().Get<engine::AudioSystem>();
    return musicEnabled == 1 && !(audio && audio->isSilent());
}

void musicScript::Awake() {
    if (KeptPlayerOtherThan(engine(), *this)) {
        // Switched off first, so nothing finds it before it is gone at the end of the frame.
        gameObject().SetActive(false);
        engine().Destroy(&gameObject());
        return;
    }
    engine().DontDestroyOnLoad(&gameObject());
    // The first clip's sound is made while the scene finishes starting. A silent run draws the
    // first clip all the same: the engine's random numbers that follow (the race's) stay the
    // same with sound and without.
    if (musicEnabled == 1) ChooseNextClip();
}

void musicScript::Start() {
    musicPlaying = GetComponent<engine::AudioSource>();
    if (Heard()) PlayNextClip();
}

void musicScript::FixedUpdate() {
    if (!Heard()) return;
    if (waiting_) {
        PlayWhenReady();
        return;
    }
    if (!clip_) return;
    timePlaying += engine().time().fixedDeltaTime;
    if (timePlaying >= clip_->length()) PlayNextClip();
}

void musicScript::ChooseNextClip() {
    next_.clear();
    if (musicClips.empty()) return;
    const int count = static_cast<int>(musicClips.size());
    next_ = musicClips[static_cast<size_t>(engine().random().Range(0, count))];
    if (!Heard()) return;
    if (auto* library = engine().Get<engine::AudioLibrary>()) library->Prepare(next_);
}

void musicScript::PlayNextClip() {
    if (next_.empty()) ChooseNextClip();
    waiting_ = true;
    PlayWhenReady();
}

void musicScript::PlayWhenReady() {
    auto* library = engine().Get<engine::AudioLibrary>();
    if (!library || !library->Knows(next_)) {
        waiting_ = false;
        clip_.reset();
        return;
    }
    if (!library->IsBuilt(next_)) return;
    clip_ = library->Get(next_);
    waiting_ = false;
    timePlaying = 0.0f;
    if (musicPlaying && clip_) {
        musicPlaying->clip = clip_;
        musicPlaying->Play();
    }
    ChooseNextClip();
}

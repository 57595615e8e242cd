#include "game/vehicle/GlassShatter.h"

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/graphics/MeshRenderer.h"

void GlassShatter::Shatter() {
    if (shattered_ || !gameObject().activeInHierarchy()) return;
    shattered_ = true;
    // The shards burst from the middle of the pane, which may sit anywhere on its object.
    engine::Vector3 at = transform().position();
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) at = renderer->worldBounds().center;
    PlayCrash();
    gameObject().SetActive(false);
    if (!shardsEffect.empty()) engine().Instantiate(shardsEffect, at, transform().rotation());
}

void GlassShatter::PrepareCrash() {
    auto* library = engine().Get<engine::AudioLibrary>();
    if (library && !crashSound.empty()) library->Prepare(crashSound);
}

void GlassShatter::PlayCrash() {
    auto* library = engine().Get<engine::AudioLibrary>();
    if (!library || crashSound.empty()) return;
    engine::AudioSource* source = sound.get();
    if (!source) source = SourceNearby();
    if (source && source->isActiveAndEnabled()) {
        source->PlayOneShot(library->Get(crashSound), crashVolume);
    }
}

// Any source of the object the piece belongs to (a car's engine or impact sound), but none on
// the piece itself, which goes dark with it.
engine::AudioSource* GlassShatter::SourceNearby() const {
    const engine::GameObject* root = &gameObject();
    while (root->parentObject()) root = root->parentObject();
    for (engine::AudioSource* source : root->GetComponentsInChildren<engine::AudioSource>()) {
        if (!source->transform().IsChildOf(transform())) return source;
    }
    return nullptr;
}

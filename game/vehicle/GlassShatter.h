#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
}

// A glass-like piece of a car (a window) that shatters on a hard impact: the piece goes, a
// burst of shards falls where it was, and the crash is heard when an audio source is at hand.
// It shatters once; a piece that is not shown does not shatter.
class GlassShatter : public engine::Component {
  public:
    std::string shardsEffect = "glassShards";  // effect template
    std::string crashSound = "glass";          // clip of the AudioLibrary
    float crashVolume = 0.6f;
    // Where the crash is heard from. Unset: the first audio source of the object the piece
    // belongs to, if it has one.
    engine::Ref<engine::AudioSource> sound;

    void Shatter();
    bool shattered() const { return shattered_; }
    // Has the crash clip built ahead on a worker thread (in a race, where panes break), so the
    // first pane that shatters does not stall its physics step building it.
    void PrepareCrash();

  private:
    void PlayCrash();
    engine::AudioSource* SourceNearby() const;

    bool shattered_ = false;
};

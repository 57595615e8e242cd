#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine {

// Sounds made in code, each the same every time for the same arguments.

// Music styles: 0 electro, 1 rock, 2 synth-driven retro; other numbers wrap around.
constexpr int kMusicStyleCount = 3;

// A stereo track of at least `seconds` (whole bars: intro, verses and choruses, a breakdown in
// longer tracks, an ending), with drums, bass, chords and a lead over a chord progression in a
// key. The seed picks the key, progressions, melodies and fills. About a quarter of a second
// per minute of music on one core. Once `stop` is set (another thread may set it), it gives up
// soon and returns nullptr.
std::shared_ptr<AudioClip> GenerateMusicTrack(int style, uint64_t seed, float seconds,
                                              const std::atomic<bool>* stop = nullptr);

// The same track made as it plays: a few seconds of it are held at a time, made ahead on a
// thread of the clip's own (the first seconds before it returns). Levelling needs the loudness of
// the whole track, which costs a silent run through it first; `loudness` (when given) keeps the
// gain it found, 0 until then, so the next stream of the same track skips that run. Once `stop`
// is set it gives up soon: nullptr, or a clip that falls silent.
std::shared_ptr<AudioClip> StreamMusicTrack(int style, uint64_t seed, float seconds,
                                            std::shared_ptr<const std::atomic<bool>> stop = {},
                                            std::atomic<float>* loudness = nullptr);

// One second of engine tone (firing pulses with harmonics) at about 50 firings a second that
// loops seamlessly; pitch it by revolutions.
std::shared_ptr<AudioClip> GenerateEngineLoop();
// A thud of a collision; strength 0 (a soft bump) .. 1 (a hard, metallic crash).
std::shared_ptr<AudioClip> GenerateImpact(float strength);
// A boom with a long rumbling tail.
std::shared_ptr<AudioClip> GenerateExplosion();
// Breaking glass: a crack, then shards tinkling down.
std::shared_ptr<AudioClip> GenerateGlassCrash();
// A tyre squeal that loops seamlessly.
std::shared_ptr<AudioClip> GenerateTyreSqueal();
// A short UI click.
std::shared_ptr<AudioClip> GenerateClick();

}  // namespace engine

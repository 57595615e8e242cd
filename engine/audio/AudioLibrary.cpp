#include "engine/audio/AudioLibrary.h"

#include <chrono>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Fixed seeds: the tracks are the same in every run.
constexpr uint64_t kMusicSeeds[kMusicStyleCount] = {0x5eed0001, 0x5eed0002, 0x5eed0003};

}  // namespace

AudioLibrary::AudioLibrary(float musicSeconds) {
    for (int style = 0; style < kMusicStyleCount; ++style) {
        // Each track's loudness is measured by its first stream and kept for the later ones.
        auto loudness = std::make_shared<std::atomic<float>>(0.0f);
        Define("music" + std::to_string(style + 1), [style, musicSeconds, stop = stop_, loudness] {
            return StreamMusicTrack(style, kMusicSeeds[style], musicSeconds, stop, loudness.get());
        });
    }
    Define("engine", [] { return GenerateEngineLoop(); });
    Define("impactSoft", [] { return GenerateImpact(0.25f); });
    Define("impactHard", [] { return GenerateImpact(1.0f); });
    Define("explosion", [] { return GenerateExplosion(); });
    Define("glass", [] { return GenerateGlassCrash(); });
    Define("squeal", [] { return GenerateTyreSqueal(); });
    Define("click", [] { return GenerateClick(); });
}

AudioLibrary::~AudioLibrary() {
    stop_->store(true, std::memory_order_relaxed);
    for (auto& [name, entry] : entries_) {
        if (entry.building.valid()) entry.building.wait();
    }
}

std::shared_ptr<AudioClip> AudioLibrary::Get(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        Log::Error("Audio: no sound named '" + std::string(name) + "'");
        return nullptr;
    }
    Entry& entry = it->second;
    if (entry.building.valid()) entry.clip = entry.building.get();
    if (!entry.clip && entry.builder) entry.clip = entry.builder();
    // A stream plays once: the next request gets a stream of its own.
    if (entry.clip && entry.clip->isStreamed()) return std::move(entry.clip);
    return entry.clip;
}

void AudioLibrary::Prepare(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    if (entry.clip || entry.building.valid() || !entry.builder) return;
    // The builders make sounds from their arguments alone, so they may run on any thread.
    entry.building = std::async(std::launch::async, entry.builder);
}

bool AudioLibrary::Knows(std::string_view name) const {
    return entries_.find(name) != entries_.end();
}

bool AudioLibrary::IsBuilt(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    const Entry& entry = it->second;
    if (entry.building.valid()) {
        return entry.building.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    return entry.clip != nullptr;
}

void AudioLibrary::Define(std::string name, Builder builder) {
    Entry& entry = entries_[std::move(name)];
    if (entry.building.valid()) entry.building.wait();  // a build in flight finishes first
    entry = Entry{std::move(builder), nullptr, {}};
}

std::vector<std::string> AudioLibrary::names() const {
    std::vector<std::string> all;
    for (const auto& [name, entry] : entries_) all.push_back(name);
    return all;
}

}  // namespace engine

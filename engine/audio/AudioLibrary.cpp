/*
 * Maps names to builders and keeps what they make. An entry goes from builder alone, perhaps
 * through a build running on another thread, to a finished clip; Get collects the result or builds
 * on the spot. Streamed clips are handed over rather than kept, which returns their entry to the
 * unbuilt state.
 */
#include "engine/audio/AudioLibrary.h"

#include <chrono>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

AudioLibrary::~AudioLibrary() {
    // Set before any waiting, so all stoppable builds wind down together instead of one after
    // another.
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
    // get() waits if needed and leaves the future invalid, so the result is collected once. An
    // exception from the builder comes out here.
    if (entry.building.valid()) entry.clip = entry.building.get();
    // Also runs when a prepared build gave nullptr, so a failed build is tried again at once.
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
        // A zero wait only polls. A finished build counts as ready even if it gave nullptr.
        return entry.building.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    return entry.clip != nullptr;
}

void AudioLibrary::Define(std::string name, Builder builder) {
    Entry& entry = entries_[std::move(name)];
    if (entry.building.valid()) entry.building.wait();  // a build in flight finishes first
    // Drops the old clip too; holders of it keep theirs through the shared_ptr.
    entry = Entry{std::move(builder), nullptr, {}};
}

void AudioLibrary::DefineStoppable(std::string name, StoppableBuilder builder) {
    // The lambda owns a share of the flag, so it stays valid for a builder that outlives the
    // library.
    Define(std::move(name),
           [builder = std::move(builder), stop = Stop(stop_)] { return builder(stop); });
}

std::vector<std::string> AudioLibrary::names() const {
    std::vector<std::string> all;
    for (const auto& [name, entry] : entries_) all.push_back(name);
    return all;
}

}  // namespace engine

#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Sounds by name, each built the first time it is asked for, so a run pays only for the sounds
// it plays. The game defines which sounds there are; it is provided as a service
// (engine.Provide<AudioLibrary>). Used from the game thread; only Prepare's builds run elsewhere.
class AudioLibrary {
  public:
    using Builder = std::function<std::shared_ptr<AudioClip>()>;
    // A long build (a music track) is handed a flag that is set when the library goes; it gives
    // up soon after, returning nullptr. A streamed clip keeps its share of the flag, since it
    // goes on making its sound after the build returns and may outlive the library.
    using Stop = std::shared_ptr<const std::atomic<bool>>;
    using StoppableBuilder = std::function<std::shared_ptr<AudioClip>(const Stop& stop)>;

    AudioLibrary() = default;
    // Stoppable builds still running are told to give up: quitting does not wait for a track
    // nobody will hear.
    ~AudioLibrary();
    AudioLibrary(const AudioLibrary&) = delete;
    AudioLibrary& operator=(const AudioLibrary&) = delete;

    // The clip of that name, built now if it is not yet (or waited for, if Prepare is building
    // it); nullptr (and an error logged) for a name it does not know. A streamed clip is handed
    // out once: the library forgets it, and the next request builds another.
    std::shared_ptr<AudioClip> Get(std::string_view name);
    // Starts building the clip on a worker thread, so a later Get does not stall the frame
    // (a music track's first stream takes about half a second: its loudness is measured). Unknown
    // names and built clips are ignored.
    void Prepare(std::string_view name);
    bool Knows(std::string_view name) const;
    // True once the clip is ready, without waiting.
    bool IsBuilt(std::string_view name) const;
    // Adds or replaces a sound; it is built on first request like the others.
    void Define(std::string name, Builder builder);
    void DefineStoppable(std::string name, StoppableBuilder builder);
    // Every name it can build, sorted.
    std::vector<std::string> names() const;

  private:
    struct Entry {
        Builder builder;
        std::shared_ptr<AudioClip> clip;
        std::future<std::shared_ptr<AudioClip>> building;  // valid while Prepare builds it
    };
    std::map<std::string, Entry, std::less<>> entries_;
    // Set when the library goes; the stoppable builders hold their own share of it.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace engine

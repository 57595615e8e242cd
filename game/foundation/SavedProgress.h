#pragma once

#include <string>
#include <string_view>

namespace engine {
class Engine;
class PreferenceStore;
}  // namespace engine

// The game's view of the preference store: reads that guard against values the game itself
// never writes (a store edited by other means), and the "write the default when missing" rule.
class SavedProgress {
public:
    explicit SavedProgress(engine::PreferenceStore& store) : store_(store) {}
    // The store of the running game.
    static SavedProgress Of(engine::Engine& engine);

    engine::PreferenceStore& store() const { return store_; }

    // Writes the default when the key was never written.
    void EnsureInt(std::string_view key, int defaultValue) const;
    void EnsureFloat(std::string_view key, float defaultValue) const;
    void EnsureString(std::string_view key, std::string_view defaultValue) const;

    // The stored whole number when it lies within min..max; otherwise (another type, or out of
    // range) the fallback, with one log line saying so. A missing key reads as 0, as always.
    int ReadInt(std::string_view key, int min, int max, int fallback) const;
    // An index into a list of count entries; fallback 0.
    int ReadIndex(std::string_view key, int count) const { return ReadInt(key, 0, count - 1, 0); }

private:
    engine::PreferenceStore& store_;
};

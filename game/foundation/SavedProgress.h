#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

namespace engine {
class Engine;
class PreferenceStore;
}  // namespace engine

// The lines SavedProgress has logged this run: a bad stored value read again and again (every
// car built reads its keys) is reported once.
struct SavedProgressWarnings {
    std::unordered_set<std::string> logged;
};

// The game's view of the preference store: reads that guard against values the game itself
// never writes (a store edited by other means), and the "write the default when missing" rule.
class SavedProgress {
  public:
    // Money and gold never go beyond this, nor below 0.
    static constexpr int kMaxAmount = std::numeric_limits<int>::max();
    // The longest player name the name field takes, in characters.
    static constexpr std::size_t kPlayerNameLimit = 16;

    // Without warnings, every bad read logs its line.
    explicit SavedProgress(engine::PreferenceStore& store,
                           SavedProgressWarnings* warnings = nullptr)
        : store_(store), warnings_(warnings) {}
    // The store of the running game; each bad value is logged once per run.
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
    // Money or gold: a negative amount reads as 0, another type as the default, each logged.
    int ReadAmount(std::string_view key, int defaultValue) const;
    // The stored text cut to maxCharacters (never inside a character); another type reads as
    // the fallback. Both are logged.
    std::string ReadText(std::string_view key, std::size_t maxCharacters,
                         std::string_view fallback) const;

  private:
    void Warn(const std::string& line) const;

    engine::PreferenceStore& store_;
    SavedProgressWarnings* warnings_;
};

// Money plus amount (which may be negative), kept within 0 .. kMaxAmount instead of wrapping.
int AddAmount(int money, int amount);

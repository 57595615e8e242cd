/*
 * Reads stored values with checks on their type and range, and fills in defaults for missing keys.
 * Each reader looks at the type first, then the value, and reports a bad one through Warn while
 * the store itself keeps it unchanged. Objects made by Of share one set of logged lines held by
 * the engine, so short-lived copies still avoid repeating a warning.
 */
#include "game/foundation/SavedProgress.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/prefs/PreferenceStore.h"

namespace {

// The run's warnings live as long as the engine does.
struct WarningsHolder : engine::EngineSystem {
    SavedProgressWarnings warnings;
};

}  // namespace

// The result only refers to the store and the warnings, so it must not outlive the engine. The
// first call adds the holder; later calls find it again.
SavedProgress SavedProgress::Of(engine::Engine& engine) {
    engine::PreferenceStore* store = engine.Get<engine::PreferenceStore>();
    assert(store && "the preference store is provided at start");
    auto* holder = engine.Get<WarningsHolder>();
    if (!holder) holder = &engine.AddSystem<WarningsHolder>();
    return SavedProgress(*store, &holder->warnings);
}

// insert reports false for a line already in the set. The whole line is compared, so a different
// bad value under the same key is logged again.
void SavedProgress::Warn(const std::string& line) const {
    if (warnings_ && !warnings_->logged.insert(line).second) return;
    engine::Log::Warning(line);
}

void SavedProgress::EnsureInt(std::string_view key, int defaultValue) const {
    if (!store_.HasKey(key)) store_.SetInt(key, defaultValue);
}

void SavedProgress::EnsureFloat(std::string_view key, float defaultValue) const {
    if (!store_.HasKey(key)) store_.SetFloat(key, defaultValue);
}

void SavedProgress::EnsureString(std::string_view key, std::string_view defaultValue) const {
    if (!store_.HasKey(key)) store_.SetString(key, defaultValue);
}

// A missing key passes the type check and reads as 0, which must still lie in the range: with min
// 1 it warns and gives the fallback. An empty list in ReadIndex makes the range 0..-1, so every
// value falls back to 0.
int SavedProgress::ReadInt(std::string_view key, int min, int max, int fallback) const {
    const engine::PrefType type = store_.TypeOf(key);
    if (type != engine::PrefType::Int && type != engine::PrefType::None) {
        Warn("Stored " + std::string(key) + " is not a whole number; using " +
             std::to_string(fallback));
        return fallback;
    }
    const int value = store_.GetInt(key);
    if (value < min || value > max) {
        Warn("Stored " + std::string(key) + " = " + std::to_string(value) + " is outside " +
             std::to_string(min) + ".." + std::to_string(max) + "; using " +
             std::to_string(fallback));
        return fallback;
    }
    return value;
}

// The default stands in only for a value of another type. A missing key gives 0, so a starting
// amount has to be written beforehand, as EnsureInt does.
int SavedProgress::ReadAmount(std::string_view key, int defaultValue) const {
    const engine::PrefType type = store_.TypeOf(key);
    if (type != engine::PrefType::Int && type != engine::PrefType::None) {
        Warn("Stored " + std::string(key) + " is not a whole number; using " +
             std::to_string(defaultValue));
        return defaultValue;
    }
    const int value = store_.GetInt(key);
    if (value < 0) {
        Warn("Stored " + std::string(key) + " = " + std::to_string(value) + " is below 0; using 0");
        return 0;
    }
    return value;
}

std::string SavedProgress::ReadText(std::string_view key, std::size_t maxCharacters,
                                    std::string_view fallback) const {
    const engine::PrefType type = store_.TypeOf(key);
    if (type != engine::PrefType::Text && type != engine::PrefType::None) {
        Warn("Stored " + std::string(key) + " is not a text; using \"" + std::string(fallback) +
             "\"");
        return std::string(fallback);
    }
    std::string text = store_.GetString(key);
    // Sizes here are in bytes while the limit is in characters: 20 two-byte letters cut to 16
    // shrink from 40 bytes to 32.
    const std::string_view kept = engine::utf8::TruncateCodePoints(text, maxCharacters);
    if (kept.size() < text.size()) {
        Warn("Stored " + std::string(key) + " is longer than " + std::to_string(maxCharacters) +
             " characters; using the first " + std::to_string(maxCharacters));
        text.resize(kept.size());
    }
    return text;
}

// The sum is made in 64 bits because the largest int plus 1 would overflow before it could be
// clamped. 5 plus -8 gives 0.
int AddAmount(int money, int amount) {
    const std::int64_t sum = std::int64_t{money} + amount;
    return static_cast<int>(std::clamp<std::int64_t>(sum, 0, SavedProgress::kMaxAmount));
}

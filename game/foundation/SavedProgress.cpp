#include "game/foundation/SavedProgress.h"

#include <cassert>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

SavedProgress SavedProgress::Of(engine::Engine& engine) {
    engine::PreferenceStore* store = engine.Get<engine::PreferenceStore>();
    assert(store && "the preference store is provided at start");
    return SavedProgress(*store);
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

int SavedProgress::ReadInt(std::string_view key, int min, int max, int fallback) const {
    const engine::PrefType type = store_.TypeOf(key);
    if (type != engine::PrefType::Int && type != engine::PrefType::None) {
        engine::Log::Warning("Stored " + std::string(key) + " is not a whole number; using " +
                             std::to_string(fallback));
        return fallback;
    }
    const int value = store_.GetInt(key);
    if (value < min || value > max) {
        engine::Log::Warning("Stored " + std::string(key) + " = " + std::to_string(value) +
                             " is outside " + std::to_string(min) + ".." + std::to_string(max) +
                             "; using " + std::to_string(fallback));
        return fallback;
    }
    return value;
}

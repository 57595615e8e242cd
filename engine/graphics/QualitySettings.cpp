/*
 * Holds the quality levels and the selected index, and raises version_ when the selection changes
 * or LevelsChanged is called. current() clamps the index on reading, so a list that shrank still
 * gives a valid entry before LevelsChanged corrects level_ itself.
 */
#include "engine/graphics/QualitySettings.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

QualitySettings::QualitySettings()
    : levels{
          {"Fastest", 1.0f, 0, 0, 0.25f, true},
          {"Fast", 1.0f, 0, 0, 0.5f, true},
          {"Good", 1.0f, 1024, 2, 0.75f, false},
          {"Beautiful", 1.0f, 2048, 4, 1.0f, false},
      },
      level_(2) {}

const QualitySettings::Level& QualitySettings::current() const {
    // Static because the function returns a reference to it.
    static const Level fallback{"Default", 1.0f, 0, 0, 1.0f};
    if (levels.empty()) return fallback;
    return levels[static_cast<size_t>(std::clamp(level_, 0, int(levels.size()) - 1))];
}

std::vector<std::string> QualitySettings::names() const {
    std::vector<std::string> result;
    for (const Level& l : levels) result.push_back(l.name);
    return result;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    if (levels.empty()) {
        Log::Warning("Quality level " + std::to_string(index) + " asked for, but none exists");
        return;
    }
    const int last = static_cast<int>(levels.size()) - 1;
    // With four levels, 7 becomes 3 and -1 becomes 0.
    if (index < 0 || index > last) {
        const int clamped = std::clamp(index, 0, last);
        Log::Warning("Quality level " + std::to_string(index) + " is out of range 0.." +
                     std::to_string(last) + "; using " + std::to_string(clamped));
        index = clamped;
    }
    // A repeated request leaves version_ alone, but the same level with another flag counts as a
    // change.
    if (index == level_ && applyExpensiveChanges == applyExpensive_) return;
    level_ = index;
    applyExpensive_ = applyExpensiveChanges;
    ++version_;
}

void QualitySettings::LevelsChanged() {
    if (!levels.empty()) level_ = std::clamp(level_, 0, static_cast<int>(levels.size()) - 1);
    // Raised even if level_ stayed, since the level's contents may differ.
    ++version_;
}

}  // namespace engine

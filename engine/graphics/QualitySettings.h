#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The graphics quality levels and the one in use, a service (engine.Provide / engine.Get).
// The renderer watches version() and re-reads current() when it changes; particle systems
// scale their emission by current().particleDensity.
class QualitySettings {
  public:
    struct Level {
        std::string name;
        float renderScale = 1.0f;  // fraction of the window's resolution drawn
        int shadowResolution = 0;  // shadow map size; 0 = no shadows
        int antiAliasing = 0;      // samples: 0, 2 or 4
        float particleDensity = 1.0f;
        // A cheap edge-smoothing pass over the finished picture instead of multisampling: one
        // full-screen pass, for levels that draw without samples.
        bool smoothEdges = false;
    };

    // Starts with "Fastest", "Fast", "Good", "Beautiful", at "Good". Every level draws at the
    // window's full resolution; the two lowest smooth their edges in one pass instead of
    // multisampling.
    QualitySettings();

    // Edit with care: call LevelsChanged afterwards.
    std::vector<Level> levels;

    int level() const { return level_; }
    const Level& current() const;
    std::vector<std::string> names() const;
    // Out of range logs a warning and takes the nearest level. applyExpensiveChanges false
    // asks the renderer to keep costly resources (multisampled targets, shadow maps) as they
    // are until a later change allows them; see expensiveChangesAllowed.
    void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    bool expensiveChangesAllowed() const { return applyExpensive_; }
    // Bumps version after `levels` was edited (and brings level() back into range).
    void LevelsChanged();
    // Bumps on every change of level, of the expensive-changes flag, or of the levels.
    uint64_t version() const { return version_; }

  private:
    int level_ = 0;
    bool applyExpensive_ = true;
    uint64_t version_ = 1;
};

}  // namespace engine

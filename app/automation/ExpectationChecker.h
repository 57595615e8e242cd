#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "engine/core/Math.h"

#include "app/automation/ScriptParser.h"

namespace engine {
class Engine;
class MemoryLogSink;
struct LogLine;
class PreferenceStore;
class Rigidbody;
}  // namespace engine

namespace automation {

class NetProbe;

struct CheckResult {
    bool holds = false;
    std::string actual;  // what was there, for the failure line
};

// How a physics body moves now, and how far it came since its mark.
struct BodyReading {
    double speed = 0, forward = 0, sideways = 0;  // km/h
    engine::Vector3 position{0.0f};
    double heading = 0;  // degrees clockwise from +z, seen from above
    bool marked = false;
    double moved = 0, turned = 0, gained = 0;  // metres, degrees, km/h since the mark
};

// Evaluates `expect` forms against the running game. Checking changes nothing; only
// MarkLogRead moves where `expect log` starts looking, and MarkBody where `body` measures from.
class ExpectationChecker {
  public:
    // net: the game's online connection as scripts see it; null in a game without one.
    ExpectationChecker(engine::Engine& engine, engine::PreferenceStore& prefs,
                       const engine::MemoryLogSink& log, const NetProbe* net = nullptr);

    CheckResult Check(const Expectation& expectation) const;
    // Called when an `expect log` holds: the next one looks only at lines logged after now.
    void MarkLogRead();
    // Notes where the body at the path is now, for moved, turned and gained; false with the
    // reason when there is none.
    bool MarkBody(const std::string& path, std::string& failure);
    // The body at the path, read now; false with the reason when there is none.
    bool ReadBody(const std::string& path, BodyReading& reading, std::string& failure) const;
    // The path that names the player's car.
    static constexpr const char* kPlayerCar = "@player";

  private:
    CheckResult CheckText(const Expectation& expectation) const;
    CheckResult CheckActive(const Expectation& expectation) const;
    CheckResult CheckInteractable(const Expectation& expectation) const;
    CheckResult CheckAlpha(const Expectation& expectation) const;
    CheckResult CheckPos(const Expectation& expectation) const;
    CheckResult CheckPref(const Expectation& expectation) const;
    CheckResult CheckNoPref(const Expectation& expectation) const;
    CheckResult CheckLog(const Expectation& expectation) const;
    CheckResult CheckBody(const Expectation& expectation) const;
    CheckResult CheckNear(const Expectation& expectation) const;
    CheckResult CheckSkin(const Expectation& expectation) const;
    engine::Rigidbody* BodyAt(const std::string& path, std::string& failure) const;

    struct Mark {
        engine::Vector3 position{0.0f};
        double heading = 0, speed = 0;
    };

    engine::Engine& engine_;
    engine::PreferenceStore& prefs_;
    const engine::MemoryLogSink& log_;
    const NetProbe* net_;
    size_t logStart_ = 0;
    std::map<std::string, Mark> marks_;
};

// Whether a comparison holds, given order < 0, 0 or > 0 as the value read is below, at or above
// the one wanted.
bool Holds(CompareOp op, int order);

// A stored value as the harness shows it: 5, 0.25, "text"; "" when the key is missing.
std::string PrefValueText(const engine::PreferenceStore& prefs, const std::string& key);
// "int", "float", "text" or "missing".
const char* PrefTypeName(const engine::PreferenceStore& prefs, const std::string& key);
// A log line as stderr shows it, with "warning: " or "error: " before it.
std::string LogLineText(const engine::LogLine& line);

}  // namespace automation

#pragma once

#include <cstddef>
#include <string>

#include "app/automation/ScriptParser.h"

namespace engine {
class Engine;
class MemoryLogSink;
struct LogLine;
class PreferenceStore;
}  // namespace engine

namespace automation {

struct CheckResult {
    bool holds = false;
    std::string actual;  // what was there, for the failure line
};

// Evaluates `expect` forms against the running game. Checking changes nothing; only
// MarkLogRead moves where `expect log` starts looking.
class ExpectationChecker {
public:
    ExpectationChecker(engine::Engine& engine, engine::PreferenceStore& prefs,
                       const engine::MemoryLogSink& log);

    CheckResult Check(const Expectation& expectation) const;
    // Called when an `expect log` holds: the next one looks only at lines logged after now.
    void MarkLogRead();

private:
    CheckResult CheckText(const Expectation& expectation) const;
    CheckResult CheckActive(const Expectation& expectation) const;
    CheckResult CheckInteractable(const Expectation& expectation) const;
    CheckResult CheckAlpha(const Expectation& expectation) const;
    CheckResult CheckPos(const Expectation& expectation) const;
    CheckResult CheckPref(const Expectation& expectation) const;
    CheckResult CheckNoPref(const Expectation& expectation) const;
    CheckResult CheckLog(const Expectation& expectation) const;

    engine::Engine& engine_;
    engine::PreferenceStore& prefs_;
    const engine::MemoryLogSink& log_;
    size_t logStart_ = 0;
};

// A stored value as the harness shows it: 5, 0.25, "text"; "" when the key is missing.
std::string PrefValueText(const engine::PreferenceStore& prefs, const std::string& key);
// "int", "float", "text" or "missing".
const char* PrefTypeName(const engine::PreferenceStore& prefs, const std::string& key);
// A log line as stderr shows it, with "warning: " or "error: " before it.
std::string LogLineText(const engine::LogLine& line);

}  // namespace automation

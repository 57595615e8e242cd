#include "app/automation/ExpectationChecker.h"

#include <cmath>

#include "app/automation/PathResolver.h"
#include "app/automation/ScriptFormat.h"
#include "app/automation/UiProbe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace automation {
namespace {

constexpr double kAlphaTolerance = 1e-4;
constexpr double kPositionTolerance = 1e-3;
constexpr double kPrefFloatTolerance = 1e-4;

CheckResult NoObject(const std::string& path) {
    return {false, "no object " + path};
}

CheckResult NoComponent(const char* what, const std::string& path) {
    return {false, std::string("no ") + what + " at " + path};
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

bool Near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

template <class T>
int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool Holds(CompareOp op, int order) {
    switch (op) {
        case CompareOp::Equal:
            return order == 0;
        case CompareOp::NotEqual:
            return order != 0;
        case CompareOp::Less:
            return order < 0;
        case CompareOp::LessEqual:
            return order <= 0;
        case CompareOp::Greater:
            return order > 0;
        case CompareOp::GreaterEqual:
            return order >= 0;
    }
    return false;
}

}  // namespace

std::string PrefValueText(const engine::PreferenceStore& prefs, const std::string& key) {
    switch (prefs.TypeOf(key)) {
        case engine::PrefType::Int:
            return std::to_string(prefs.GetInt(key));
        case engine::PrefType::Float:
            return FormatNumber(prefs.GetFloat(key));
        case engine::PrefType::Text:
            return QuoteText(prefs.GetString(key));
        case engine::PrefType::None:
            break;
    }
    return "";
}

const char* PrefTypeName(const engine::PreferenceStore& prefs, const std::string& key) {
    switch (prefs.TypeOf(key)) {
        case engine::PrefType::Int:
            return "int";
        case engine::PrefType::Float:
            return "float";
        case engine::PrefType::Text:
            return "text";
        case engine::PrefType::None:
            break;
    }
    return "missing";
}

std::string LogLineText(const engine::LogLine& line) {
    switch (line.level) {
        case engine::LogLevel::Warning:
            return "warning: " + line.text;
        case engine::LogLevel::Error:
            return "error: " + line.text;
        case engine::LogLevel::Info:
            break;
    }
    return line.text;
}

ExpectationChecker::ExpectationChecker(engine::Engine& engine, engine::PreferenceStore& prefs,
                                       const engine::MemoryLogSink& log)
    : engine_(engine), prefs_(prefs), log_(log) {}

void ExpectationChecker::MarkLogRead() {
    logStart_ = log_.lines.size();
}

CheckResult ExpectationChecker::Check(const Expectation& expectation) const {
    switch (expectation.kind) {
        case ExpectKind::Scene: {
            const std::string& name = engine_.scenes().activeScene().name();
            return {name == expectation.words[0], name};
        }
        case ExpectKind::Text:
        case ExpectKind::TextMatch:
            return CheckText(expectation);
        case ExpectKind::Active:
            return CheckActive(expectation);
        case ExpectKind::Interactable:
            return CheckInteractable(expectation);
        case ExpectKind::Alpha:
            return CheckAlpha(expectation);
        case ExpectKind::Pos:
            return CheckPos(expectation);
        case ExpectKind::Pref:
            return CheckPref(expectation);
        case ExpectKind::NoPref:
            return CheckNoPref(expectation);
        case ExpectKind::Log:
            return CheckLog(expectation);
    }
    return {false, "unknown expectation"};
}

CheckResult ExpectationChecker::CheckText(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    auto* text = FindComponentAt<engine::Text>(*object);
    if (!text) return NoComponent("text", path);
    bool holds = expectation.kind == ExpectKind::Text
                     ? text->text == expectation.words[1]
                     : std::regex_match(text->text, *expectation.pattern);
    return {holds, QuoteText(text->text)};
}

CheckResult ExpectationChecker::CheckActive(const Expectation& expectation) const {
    // Paths see active objects only, so an inactive object reads as missing: both are "no".
    engine::GameObject* object = ResolvePath(engine_, expectation.words[0]);
    bool active = object && object->activeInHierarchy();
    return {active == expectation.flag, YesNo(active)};
}

CheckResult ExpectationChecker::CheckInteractable(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    auto* control = FindComponentAt<engine::Selectable>(*object);
    if (!control) return NoComponent("control", path);
    bool takesInput = ProbeInput(engine_, *control).takesInput;
    return {takesInput == expectation.flag, YesNo(takesInput)};
}

CheckResult ExpectationChecker::CheckAlpha(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    auto* group = FindComponentAt<engine::FadeGroup>(*object);
    if (!group) return NoComponent("fade group", path);
    return {Near(group->alpha, expectation.numbers[0], kAlphaTolerance),
            FormatNumber(group->alpha)};
}

CheckResult ExpectationChecker::CheckPos(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    const engine::Vector3& p = object->transform().localPosition();
    const std::vector<double>& want = expectation.numbers;
    bool holds = Near(p.x, want[0], kPositionTolerance) && Near(p.y, want[1], kPositionTolerance) &&
                 Near(p.z, want[2], kPositionTolerance);
    return {holds, FormatNumber(p.x) + " " + FormatNumber(p.y) + " " + FormatNumber(p.z)};
}

CheckResult ExpectationChecker::CheckPref(const Expectation& expectation) const {
    const std::string& key = expectation.words[0];
    const std::string& wanted = expectation.words[1];
    std::string actual = PrefValueText(prefs_, key);
    auto notA = [&](const char* type) {
        return CheckResult{false, actual + " (" + type + "; " + QuoteText(wanted) + " is not one)"};
    };
    switch (prefs_.TypeOf(key)) {
        case engine::PrefType::None:
            return {false, "no pref " + key};
        case engine::PrefType::Int: {
            int value = 0;
            if (!ParseInt(wanted, value)) return notA("an int");
            return {Holds(expectation.op, Order(prefs_.GetInt(key), value)), actual};
        }
        case engine::PrefType::Float: {
            double value = 0;
            if (!ParseNumber(wanted, value)) return notA("a float");
            double stored = prefs_.GetFloat(key);
            int order = Near(stored, value, kPrefFloatTolerance) ? 0 : Order(stored, value);
            return {Holds(expectation.op, order), actual};
        }
        case engine::PrefType::Text:
            return {Holds(expectation.op, Order(prefs_.GetString(key), wanted)), actual};
    }
    return {false, actual};
}

CheckResult ExpectationChecker::CheckNoPref(const Expectation& expectation) const {
    const std::string& key = expectation.words[0];
    if (!prefs_.HasKey(key)) return {true, ""};
    return {false, std::string(PrefTypeName(prefs_, key)) + " " + PrefValueText(prefs_, key)};
}

CheckResult ExpectationChecker::CheckLog(const Expectation& expectation) const {
    const std::string& wanted = expectation.words[0];
    const std::vector<engine::LogLine>& lines = log_.lines;
    for (size_t i = logStart_; i < lines.size(); ++i) {
        // The bare text, or the line as stderr shows it with its level.
        if (lines[i].text == wanted || LogLineText(lines[i]) == wanted) return {true, ""};
    }
    if (logStart_ >= lines.size()) return {false, "nothing logged"};
    return {false, "not logged; last line " + QuoteText(LogLineText(lines.back()))};
}

}  // namespace automation

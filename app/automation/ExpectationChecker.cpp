/*
 * Answers a script's expectations by reading the running game and returning whether the form
 * holds, along with text for what was found. Check picks a reader by kind; most readers resolve a
 * path to an object, look for a component there, and fail naming whichever is missing. Ordered
 * comparisons are first reduced to a sign by Order, which Holds then judges against the operator.
 * Two things last between checks: the index where the log search starts and the body marks keyed
 * by path. The readers index words and numbers directly, so an expectation must arrive filled in
 * for its kind.
 */
#include "app/automation/ExpectationChecker.h"

#include <cmath>

#include "app/automation/NetProbe.h"
#include "app/automation/PathResolver.h"
#include "app/automation/ScriptFormat.h"
#include "app/automation/UiProbe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"

namespace automation {
namespace {

// How far a reading may lie from the wanted number and still count as equal; the limit itself is
// included.
constexpr double kAlphaTolerance = 1e-4;
constexpr double kPositionTolerance = 1e-3;
constexpr double kPrefFloatTolerance = 1e-4;
// Readings of motion are single-precision: equal within this.
constexpr double kBodyTolerance = 1e-3;

CheckResult NoObject(const std::string& path) {
    return {false, "no object " + path};
}

CheckResult NoComponent(const char* what, const std::string& path) {
    return {false, std::string("no ") + what + " at " + path};
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

constexpr double kKmhPerMetrePerSecond = 3.6;

// Degrees clockwise from +z about world up, of the nose laid flat.
double Heading(const engine::Quaternion& rotation) {
    // Turns the body's forward axis into world space and drops its height. A nose along +z gives
    // 0, along +x gives 90 and along -x gives -90, because x is passed to atan2 first.
    const engine::Vector3 nose = rotation * engine::Vector3(0, 0, 1);
    return glm::degrees(std::atan2(static_cast<double>(nose.x), static_cast<double>(nose.z)));
}

// The turn from one heading to another, brought into -180..180.
double Turn(double from, double to) {
    // From 170 to -170 the difference is -340, which is below -180 and becomes 20: a small
    // clockwise turn across the seam, not a long one back. Whole circles vanish, so a full spin
    // reads as 0.
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    return turn;
}

bool Near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

template <class T>
int Order(const T& a, const T& b) {
    // Needs only operator<, so it serves ints, doubles and strings alike.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Also used by NetProbe, so both checkers read the operators alike. With 3 read and 5 wanted the
// order is -1, and NotEqual, Less and LessEqual hold.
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

// Asks for the stored type first and then calls the getter for that type. Text is quoted, so the
// text 5 and the number 5 look different in a failure line.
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

// Info lines carry no prefix, so for them this form and the bare text are the same.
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
                                       const engine::MemoryLogSink& log, const NetProbe* net)
    : engine_(engine), prefs_(prefs), log_(log), net_(net) {}

void ExpectationChecker::MarkLogRead() {
    // An index rather than a copy: lines already in the log stay there but fall before the start
    // of the next search.
    logStart_ = log_.lines.size();
}

// The text in the result describes what was found whether or not the expectation holds, though a
// passing log or missing-pref check leaves it empty.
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
        case ExpectKind::Body:
            return CheckBody(expectation);
        case ExpectKind::Net:
            // A game without a connection fails the check instead of reading through a null probe.
            if (!net_) return {false, "no online session in this game"};
            return net_->Check(expectation);
        case ExpectKind::Near:
            return CheckNear(expectation);
        case ExpectKind::Skin:
            return CheckSkin(expectation);
    }
    return {false, "unknown expectation"};
}

CheckResult ExpectationChecker::CheckText(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    auto* text = FindComponentAt<engine::Text>(*object);
    if (!text) return NoComponent("text", path);
    // A plain form needs the exact text. The pattern form needs the pattern to cover the whole
    // text: "Lap" does not match "Lap 2", while "Lap .*" does. The pattern must be set for that
    // kind, as it is dereferenced here.
    bool holds = expectation.kind == ExpectKind::Text
                     ? text->text == expectation.words[1]
                     : std::regex_match(text->text, *expectation.pattern);
    return {holds, QuoteText(text->text)};
}

CheckResult ExpectationChecker::CheckActive(const Expectation& expectation) const {
    // Paths see active objects only, so an inactive object reads as missing: both are "no".
    engine::GameObject* object = ResolvePath(engine_, expectation.words[0]);
    // A missing object gives false here rather than the "no object" failure of the other readers,
    // so an expectation of "no" can pass after the object is gone.
    bool active = object && object->activeInHierarchy();
    return {active == expectation.flag, YesNo(active)};
}

CheckResult ExpectationChecker::CheckInteractable(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    auto* control = FindComponentAt<engine::Selectable>(*object);
    if (!control) return NoComponent("control", path);
    // Asks the probe whether input would be taken, rather than reading a flag from the control
    // itself.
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
    // The local position, so the wanted numbers are relative to the parent; CheckNear reads
    // position() instead. Each axis is compared alone, so an error on one cannot be hidden by the
    // others.
    const engine::Vector3& p = object->transform().localPosition();
    const std::vector<double>& want = expectation.numbers;
    bool holds = Near(p.x, want[0], kPositionTolerance) && Near(p.y, want[1], kPositionTolerance) &&
                 Near(p.z, want[2], kPositionTolerance);
    return {holds, FormatNumber(p.x) + " " + FormatNumber(p.y) + " " + FormatNumber(p.z)};
}

// Takes its target in one of two forms: three words (path, nickname, property key) for a point
// another player shares, or a point written as three numbers. The allowed distance is the last
// number in both.
CheckResult ExpectationChecker::CheckNear(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    engine::Vector3 point{0.0f};
    const std::vector<double>& n = expectation.numbers;
    if (expectation.words.size() == 3) {
        if (!net_) return {false, "no online session in this game"};
        std::string failure;
        // Fails with the probe's own reason, such as a player who is not in the room, so a lost
        // partner is not reported as a wrong distance.
        if (!net_->SharedPoint(expectation.words[1], expectation.words[2], point, failure)) {
            return {false, failure};
        }
    } else {
        point = engine::Vector3(static_cast<float>(n[0]), static_cast<float>(n[1]),
                                static_cast<float>(n[2]));
    }
    const engine::Vector3 p = object->transform().position();
    const double distance = glm::length(p - point);
    // The limit is included and no tolerance is added: an object at 3 0 4 measured from 0 0 0 is 5
    // m off, which holds for a limit of 5 and fails for 4.9.
    return {distance <= n.back(), FormatNumber(distance) + " m off, at " + FormatNumber(p.x) + " " +
                                      FormatNumber(p.y) + " " + FormatNumber(p.z)};
}

CheckResult ExpectationChecker::CheckSkin(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) return NoObject(path);
    for (const engine::MeshRenderer* renderer :
         object->GetComponentsInChildren<engine::MeshRenderer>(false)) {
        for (const std::shared_ptr<engine::Material>& material : renderer->sharedMaterials) {
            // The first material with "skin" in its name decides the result, and later ones are
            // not looked at. The search is case-sensitive, and empty material slots are passed
            // over.
            if (material && material->name.find("skin") != std::string::npos) {
                return {material->mainTexture == expectation.words[1],
                        QuoteText(material->mainTexture)};
            }
        }
    }
    return NoComponent("skin material", path);
}

// The stored type decides how the wanted word is read. A missing key, or a word that does not
// parse as that type, fails whatever the operator is, so even NotEqual cannot pass on a mismatch.
CheckResult ExpectationChecker::CheckPref(const Expectation& expectation) const {
    const std::string& key = expectation.words[0];
    const std::string& wanted = expectation.words[1];
    std::string actual = PrefValueText(prefs_, key);
    // Builds a failure that shows both sides: a stored 5 against the word abc reads as 5 (an int;
    // "abc" is not one).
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
            if (!ParseScriptNumber(wanted, value)) return notA("a float");
            double stored = prefs_.GetFloat(key);
            // Closeness is settled before order, so the operators agree with each other: 0.25005
            // against 0.25 is within 0.0001 and counts as equal, which makes LessEqual hold and
            // Less fail.
            int order = Near(stored, value, kPrefFloatTolerance) ? 0 : Order(stored, value);
            return {Holds(expectation.op, order), actual};
        }
        case engine::PrefType::Text:
            // Text is ordered character by character, not as numbers: "10" comes before "9".
            return {Holds(expectation.op, Order(prefs_.GetString(key), wanted)), actual};
    }
    return {false, actual};
}

CheckResult ExpectationChecker::CheckNoPref(const Expectation& expectation) const {
    const std::string& key = expectation.words[0];
    // Tests for the key itself, so a stored zero or empty text still counts as present. The
    // failure then names both type and value, such as int 5.
    if (!prefs_.HasKey(key)) return {true, ""};
    return {false, std::string(PrefTypeName(prefs_, key)) + " " + PrefValueText(prefs_, key)};
}

// Looks for a whole line, not a part of one, from logStart_ onwards. A warning with the text "low
// fuel" is found by "low fuel" and by "warning: low fuel". Moving the start after a match is left
// to the caller through MarkLogRead, so repeating this check gives the same answer until the log
// changes.
CheckResult ExpectationChecker::CheckLog(const Expectation& expectation) const {
    const std::string& wanted = expectation.words[0];
    const std::vector<engine::LogLine>& lines = log_.lines;
    for (size_t i = logStart_; i < lines.size(); ++i) {
        // The bare text, or the line as stderr shows it with its level.
        if (lines[i].text == wanted || LogLineText(lines[i]) == wanted) return {true, ""};
    }
    // Tells silence since the last mark apart from other lines having been logged. It also guards
    // lines.back() below, which needs at least one line.
    if (logStart_ >= lines.size()) return {false, "nothing logged"};
    return {false, "not logged; last line " + QuoteText(LogLineText(lines.back()))};
}

}  // namespace automation

namespace automation {

// Returns a borrowed body, or null with failure set. On success failure is left untouched, so
// callers must go by the pointer.
engine::Rigidbody* ExpectationChecker::BodyAt(const std::string& path, std::string& failure) const {
    // The player's car is found through the vehicle code, not by walking a path, so scripts need
    // not know where its object sits. A car without a body fails in the same way as no car.
    if (path == kPlayerCar) {
        engine::VehicleController* car = engine::VehicleController::FindPlayerCar(engine_);
        engine::Rigidbody* body = car ? car->rigidbody() : nullptr;
        if (!body) failure = "no player's car";
        return body;
    }
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) {
        failure = "no object " + path;
        return nullptr;
    }
    auto* body = FindComponentAt<engine::Rigidbody>(*object);
    if (!body) failure = "no physics body at " + path;
    return body;
}

// Fills the reading from the body as it is now, then adds the differences from its mark if the
// path has one. Without a mark, moved, turned and gained are not written and marked is false.
bool ExpectationChecker::ReadBody(const std::string& path, BodyReading& reading,
                                  std::string& failure) const {
    const engine::Rigidbody* body = BodyAt(path, failure);
    if (!body) return false;
    const engine::Quaternion rotation = body->rotation();
    const engine::Vector3 velocity = body->velocity();
    // The length of the full velocity, so falling counts too: 10 m/s in any direction reads as 36
    // km/h.
    reading.speed = glm::length(velocity) * kKmhPerMetrePerSecond;
    // The part of the velocity along the nose, negative when the body travels backwards. A body
    // rolling back at 5 m/s reads -18 here while its speed reads 18.
    reading.forward =
        glm::dot(velocity, rotation * engine::Vector3(0, 0, 1)) * kKmhPerMetrePerSecond;
    // The part along the body's own x axis, without its sign, so a slide to the left and one to
    // the right read alike.
    reading.sideways =
        std::fabs(glm::dot(velocity, rotation * engine::Vector3(1, 0, 0))) * kKmhPerMetrePerSecond;
    reading.position = body->position();
    reading.heading = Heading(rotation);
    // Marks are found by the path as written. A car marked as @player has no mark under the path
    // of its object, even though both lead to the same body.
    auto mark = marks_.find(path);
    reading.marked = mark != marks_.end();
    if (reading.marked) {
        // The straight line from the mark, not the distance driven: a lap that ends where it began
        // reads about 0.
        reading.moved = glm::length(reading.position - mark->second.position);
        reading.turned = Turn(mark->second.heading, reading.heading);
        // Negative when the body is slower now than at the mark.
        reading.gained = reading.speed - mark->second.speed;
    }
    return true;
}

bool ExpectationChecker::MarkBody(const std::string& path, std::string& failure) {
    BodyReading reading;
    // Reads first and writes after, so a failed attempt leaves an earlier mark as it was. A
    // successful one replaces it.
    if (!ReadBody(path, reading, failure)) return false;
    // The order follows the fields of Mark: position, heading, speed.
    marks_[path] = {reading.position, reading.heading, reading.speed};
    return true;
}

// Reads the whole body once, picks the quantity asked for with its unit, and compares it with the
// wanted number.
CheckResult ExpectationChecker::CheckBody(const Expectation& expectation) const {
    const std::string& path = expectation.words[0];
    BodyReading reading;
    std::string failure;
    if (!ReadBody(path, reading, failure)) return {false, failure};
    double value = 0;
    const char* unit = " km/h";
    switch (expectation.quantity) {
        case BodyQuantity::Speed:
            value = reading.speed;
            break;
        case BodyQuantity::Forward:
            value = reading.forward;
            break;
        case BodyQuantity::Sideways:
            value = reading.sideways;
            break;
        case BodyQuantity::Moved:
            value = reading.moved;
            unit = " m";
            break;
        case BodyQuantity::Turned:
            value = reading.turned;
            unit = " degrees";
            break;
        case BodyQuantity::Gained:
            value = reading.gained;
            break;
    }
    const bool sinceMark = expectation.quantity == BodyQuantity::Moved ||
                           expectation.quantity == BodyQuantity::Turned ||
                           expectation.quantity == BodyQuantity::Gained;
    // Without this stop an unmarked body would show the default 0, and an expectation such as
    // moved less than 1 would pass without anything being measured.
    if (sinceMark && !reading.marked) return {false, "no mark for " + path + " (mark it first)"};
    const double wanted = expectation.numbers[0];
    // A speed of 36.0005 against 36 lies within 0.001 and counts as equal, so Greater fails and
    // GreaterEqual holds.
    const int order = Near(value, wanted, kBodyTolerance) ? 0 : Order(value, wanted);
    return {Holds(expectation.op, order), FormatNumber(value) + unit};
}

}  // namespace automation

/*
 * Looks settings up in the environment first and then in settings.json. Load reads the file once,
 * while the environment is asked again on each call. The getters return nullopt both for a setting
 * that is absent and for one of the wrong kind, so the caller supplies the default. A variable
 * that is set but malformed does not fall back to the file.
 */
#include "game/foundation/GameSettings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace {

// An empty variable counts as not set, and a null name is allowed for a setting that has no
// variable.
const char* Variable(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    return value && *value ? value : nullptr;
}

}  // namespace

GameSettings GameSettings::Load(const std::filesystem::path& dataDirectory) {
    GameSettings settings;
    const std::filesystem::path file = dataDirectory / kFileName;
    settings.origin_ = file.string();
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // examined is treated like a missing file: no settings and no warning.
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return settings;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // The false turns exceptions off; broken JSON, or an empty file, comes back as a discarded
    // value and ends in the warning below.
    const nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::Log::Warning(settings.origin_ + " is not a JSON object; its settings are ignored");
        return settings;
    }
    settings.values_ = parsed;
    return settings;
}

namespace {

void WrongKind(const std::string& origin, const char* key, const char* kind) {
    engine::Log::Warning(origin + ": " + key + " is not " + kind + "; it is ignored");
}

}  // namespace

const nlohmann::json& GameSettings::FileValue(const char* key) const {
    // Static, because the function returns a reference that must outlive the call.
    static const nlohmann::json none;
    if (!values_.is_object()) return none;
    const auto found = values_.find(key);
    return found == values_.end() ? none : *found;
}

std::optional<std::string> GameSettings::Text(const char* key, const char* variable) const {
    if (const char* value = Variable(variable)) return std::string(value);
    const nlohmann::json& value = FileValue(key);
    // An explicit null in the file looks the same as a missing key and is not reported.
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        WrongKind(origin_, key, "a text");
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::optional<bool> GameSettings::Flag(const char* key, const char* variable) const {
    if (const char* value = Variable(variable)) {
        const std::string text(value);
        // The match is exact, so "TRUE" or "on" ends in the warning.
        if (text == "1" || text == "true" || text == "yes") return true;
        if (text == "0" || text == "false" || text == "no") return false;
        engine::Log::Warning(std::string(variable) + " is not on or off; it is ignored");
        return std::nullopt;
    }
    const nlohmann::json& value = FileValue(key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_boolean()) {
        WrongKind(origin_, key, "true or false");
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<std::vector<int>> GameSettings::Numbers(const char* key, const char* variable) const {
    if (const char* value = Variable(variable)) {
        std::string text(value);
        for (char& c : text) {
            // Commas become spaces so that the stream skips them: "1,2, 3" gives 1, 2 and 3.
            if (c == ',') c = ' ';
        }
        std::istringstream in(text);
        std::vector<int> numbers;
        int number = 0;
        while (in >> number) numbers.push_back(number);
        // Reading "1 2 x" stops at the x, short of the end, and the numbers already read are
        // dropped too. A value of separators alone reaches the end and gives an empty list, not
        // nullopt.
        if (!in.eof()) {
            engine::Log::Warning(std::string(variable) +
                                 " is not a list of whole numbers; it is ignored");
            return std::nullopt;
        }
        return numbers;
    }
    const nlohmann::json& value = FileValue(key);
    if (value.is_null()) return std::nullopt;
    std::vector<int> numbers;
    bool ok = value.is_array();
    if (ok) {
        for (const nlohmann::json& entry : value) {
            // One wrong entry, even 2.0, discards the whole list. An empty array is valid and
            // gives an empty list.
            if (!entry.is_number_integer()) {
                ok = false;
                break;
            }
            numbers.push_back(entry.get<int>());
        }
    }
    if (!ok) {
        WrongKind(origin_, key, "a list of whole numbers");
        return std::nullopt;
    }
    return numbers;
}

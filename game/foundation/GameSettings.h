#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Settings that live outside the game's saved progress: an environment variable first, else a
// key of settings.json in the data directory. A value of the wrong kind, or a file that is not a
// JSON object, is reported with one log line and counts as not set.
class GameSettings {
  public:
    static constexpr const char* kFileName = "settings.json";

    // Reads settings.json (when there is one) in the data directory.
    static GameSettings Load(const std::filesystem::path& dataDirectory);

    std::optional<std::string> Text(const char* key, const char* variable) const;
    // Variables read "1", "true" or "yes" for on and "0", "false" or "no" for off.
    std::optional<bool> Flag(const char* key, const char* variable) const;
    // Variables read as whole numbers separated by spaces or commas.
    std::optional<std::vector<int>> Numbers(const char* key, const char* variable) const;

  private:
    // The value of key in the file; null when the file or the key is not there.
    const nlohmann::json& FileValue(const char* key) const;

    nlohmann::json values_;  // the file's object, or null
    std::string origin_;
};

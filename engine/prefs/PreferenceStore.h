#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PrefType { None, Int, Float, Text };

class PreferenceStoreError : public std::runtime_error {
    using runtime_error::runtime_error;
};

// The player's saved values: one flat map from case-sensitive keys to a 32-bit int, a 32-bit float
// or a text, kept in one SQLite file.
//
// Reads are served from an in-memory copy loaded at open (some keys are read every physics step);
// every Set updates that copy and commits the value to the file at once, in its own transaction.
// A Set that cannot be committed keeps its value in memory for this run and says so through
// onError (one line naming the key and the reason); it never throws.
//
// Used from one thread. Several stores may read the same file (a second process, a tool), but
// only one should write to it.
class PreferenceStore {
public:
    using ErrorHandler = std::function<void(const std::string&)>;

    // How long a write waits for another connection that holds the file's write lock.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{1000};

    // Opens the store file, creating it and its folder when missing. Throws PreferenceStoreError
    // with one sentence naming the file and the reason when it cannot be opened or is not a store;
    // a file that is not ours is never written to. onError receives the lines about values that
    // could not be saved or loaded; without one they go to stderr.
    explicit PreferenceStore(const std::filesystem::path& file, ErrorHandler onError = {},
                             std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool HasKey(std::string_view key) const;
    PrefType TypeOf(std::string_view key) const;
    int GetInt(std::string_view key) const;             // 0 when missing or holding another type
    float GetFloat(std::string_view key) const;         // 0.0f likewise
    std::string GetString(std::string_view key) const;  // "" likewise
    void SetInt(std::string_view key, int value);       // replaces whatever the key held, any type
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    const std::filesystem::path& file() const { return file_; }
    std::vector<std::string> Keys() const;  // sorted, for diagnostics

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    void Open(std::chrono::milliseconds busyTimeout);
    void Set(std::string_view key, Value value);
    bool Save(std::string_view key, const Value& value, std::string& reason);
    void LoadAll();
    const Value* Find(std::string_view key) const;
    void ReportError(const std::string& line) const;
    [[noreturn]] void Fail(std::string_view reason) const;

    std::filesystem::path file_;
    ErrorHandler onError_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    ValueMap values_;
};

// $XDG_DATA_HOME/rustwing when XDG_DATA_HOME is set and absolute, else $HOME/.local/share/rustwing.
// Throws PreferenceStoreError when neither gives a folder.
std::filesystem::path DefaultDataDirectory();

inline constexpr const char* kPreferenceFileName = "prefs.sqlite3";

}  // namespace engine

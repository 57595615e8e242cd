#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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
// every Set updates that copy and commits the value to the file at once, in its own transaction,
// unless a Transaction is open: then the values set commit together when it ends.
//
// A commit that fails (the file read-only, the disk full) never throws: the values stay in memory
// for this run, are written again with the next commit, and saveProblem() says why in a few
// words. One line goes to onError when saving starts failing and one when it works again, not
// one per value.
//
// A store of ours that may be read but not written (the file or its folder read-only) opens with
// its values, and every commit fails as above.
//
// A damaged store of ours (SQLite finds it malformed, or it was cut short) is moved aside under a
// new name beside it, every row that can still be read is carried over into a fresh file, and
// recoveryNote() tells what happened in one line.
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
    // a file that is not ours is never written to, moved or renamed. onError receives the lines
    // about values that could not be saved or loaded; without one they are logged as warnings.
    explicit PreferenceStore(const std::filesystem::path& file, ErrorHandler onError = {},
                             std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Every Set made while one lives is committed with the others when the outermost one ends,
    // in one SQLite transaction: after a crash the file holds all of them or none, and no other
    // reader of the file ever sees some without the rest. One that ends by an exception (from
    // it or a nested one) writes nothing and puts the in-memory values back as they were.
    class Transaction {
      public:
        explicit Transaction(PreferenceStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

      private:
        PreferenceStore& store_;
        int exceptionsAtStart_;
    };

    bool HasKey(std::string_view key) const;
    PrefType TypeOf(std::string_view key) const;
    // 0 when missing or holding another type; another type is reported once a run per key.
    int GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;         // 0.0f likewise
    std::string GetString(std::string_view key) const;  // "" likewise
    void SetInt(std::string_view key, int value);       // replaces whatever the key held, any type
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    const std::filesystem::path& file() const { return file_; }
    std::vector<std::string> Keys() const;  // sorted, for diagnostics

    // Why the last commit failed, in words for the player ("the disk is full"); empty while
    // every value set is on file.
    const std::string& saveProblem() const { return saveProblem_; }
    // Values of this run that are not on file yet.
    bool hasUnsavedValues() const { return !unsaved_.empty(); }
    // Tries once more to write the values not on file yet; true when none is left unsaved.
    bool SaveUnsaved();

    // What opening did to a damaged store, in one line for the player; empty otherwise.
    const std::string& recoveryNote() const { return recoveryNote_; }

    // For tests: a point inside every commit and a way to make commits fail.
    struct TestHooks {
        // Runs after each value is handed to SQLite, before the commit that holds it ends.
        std::function<void(std::string_view key)> afterValueWritten;
        // Not 0: every commit fails with this SQLite result code, as if the file refused it.
        int failCommitsWith = 0;
    };
    void SetTestHooks(TestHooks hooks) { hooks_ = std::move(hooks); }

  private:
    using Value = std::variant<std::int32_t, float, std::string>;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using KeySet = std::set<std::string, std::less<>>;

    void OpenAndLoad();
    void Open();
    // The lines about rows that could not be read, for reporting once the file proves sound.
    std::vector<std::string> LoadAll();
    void CheckIntegrity();
    void Close();
    // The file is ours but SQLite cannot read it: set it aside and start from what it still holds.
    void RecoverDamaged(const std::string& damage);
    ValueMap SalvageRows(const std::filesystem::path& damaged) const;
    bool LooksLikeOurs() const;
    // The file is there and readable, but it or its folder may not be written to.
    bool MayNotWrite() const;
    // Loads a store of ours that cannot be written to; every commit then fails.
    void OpenForReadingOnly();

    void Set(std::string_view key, Value value);
    void BeginTransaction();
    void EndTransaction(bool abandoned);
    // Writes the unsaved values and `also` in one SQLite transaction.
    bool Commit(std::optional<std::string_view> also);
    bool WriteRow(std::string_view key, const Value& value);
    void NoteCommitFailed(int code, const std::string& detail, std::string_view key);
    void NoteCommitWorked();

    const Value* Find(std::string_view key) const;
    void ReportError(const std::string& line) const;
    void ReportWrongType(std::string_view key, std::string_view wanted,
                         std::string_view readAs) const;
    [[noreturn]] void Fail(std::string_view reason) const;
    // Fails on the connection's last error: a damaged file of ours goes to recovery instead.
    [[noreturn]] void FailOnLastError() const;

    std::filesystem::path file_;
    ErrorHandler onError_;
    std::chrono::milliseconds busyTimeout_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    ValueMap values_;

    // Keys whose in-memory value is not on file.
    KeySet unsaved_;
    std::string saveProblem_;

    int transactionDepth_ = 0;
    bool transactionAbandoned_ = false;
    KeySet transactionKeys_;
    // What each key of the open transaction held before it; nothing for a key it creates.
    std::vector<std::pair<std::string, std::optional<Value>>> transactionUndo_;

    std::string recoveryNote_;
    TestHooks hooks_;
    // Keys read as another type than they hold, already reported.
    mutable KeySet wrongTypeReported_;
};

// $XDG_DATA_HOME/rustwing when XDG_DATA_HOME is set and absolute, else $HOME/.local/share/rustwing.
// Throws PreferenceStoreError when neither gives a folder.
std::filesystem::path DefaultDataDirectory();

inline constexpr const char* kPreferenceFileName = "prefs.sqlite3";

}  // namespace engine

#include "engine/prefs/PreferenceStore.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace engine {

namespace {

// Marks the file as ours (PRAGMA application_id, "RWPF"), so a database of another program found
// at our path is refused instead of being written into.
constexpr int kApplicationId = 0x52575046;
// Layout of the prefs table (PRAGMA user_version). Raise it and add a migration step in Open()
// when the layout changes.
constexpr int kSchemaVersion = 1;

// The type column. Floats are stored as their 32-bit pattern in an integer, because SQLite
// turns a NaN into NULL and may write -0.0 as the integer 0; the pattern reads back bit for bit.
enum StoredType : int { kStoredInt = 1, kStoredFloat = 2, kStoredText = 3 };

constexpr const char* kCreateSchema = R"sql(
    CREATE TABLE prefs (
        key TEXT PRIMARY KEY NOT NULL,
        type INTEGER NOT NULL CHECK (type IN (1, 2, 3)),
        value NOT NULL
    ) WITHOUT ROWID;
)sql";

constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

// Keys and values are the caller's; keep a report on one line whatever they hold.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Binds a text without copying it; an empty view may have no data, which SQLite would take as NULL.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    return data != nullptr ? std::string(data, static_cast<size_t>(size)) : std::string();
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        status_ = sqlite3_prepare_v2(db, sql, -1, &raw_, nullptr);
    }
    ~Statement() { sqlite3_finalize(raw_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return status_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return raw_; }

private:
    sqlite3_stmt* raw_ = nullptr;
    int status_;
};

// What the file holds before we touch it.
struct FileIdentity {
    int applicationId = 0;
    int schemaVersion = 0;
    int schemaObjects = 0;

    bool empty() const { return applicationId == 0 && schemaVersion == 0 && schemaObjects == 0; }
    bool ours() const { return applicationId == kApplicationId; }
};

void DefaultErrorHandler(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

PreferenceStore::PreferenceStore(const std::filesystem::path& file, ErrorHandler onError,
                                 std::chrono::milliseconds busyTimeout)
    : file_(file), onError_(onError ? std::move(onError) : ErrorHandler(DefaultErrorHandler)) {
    try {
        Open(busyTimeout);
        LoadAll();
    } catch (...) {
        sqlite3_finalize(upsert_);
        sqlite3_close_v2(db_);
        throw;
    }
}

PreferenceStore::~PreferenceStore() {
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
}

void PreferenceStore::Fail(std::string_view reason) const {
    throw PreferenceStoreError("Cannot open the preference store " + Quoted(file_) + ": " +
                               std::string(reason) + ".");
}

void PreferenceStore::ReportError(const std::string& line) const {
    onError_(line);
}

void PreferenceStore::Open(std::chrono::milliseconds busyTimeout) {
    std::error_code error;
    auto status = std::filesystem::status(file_, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        Fail("it is not a regular file");
    }
    if (file_.has_parent_path()) {
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error) Fail("its folder cannot be created (" + error.message() + ")");
    }

    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Fail(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    }
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));

    auto readIdentity = [this] {
        FileIdentity identity;
        auto readInt = [this](const char* sql) {
            Statement query(db_, sql);
            if (!query.ok() || sqlite3_step(query.get()) != SQLITE_ROW) {
                if (sqlite3_errcode(db_) == SQLITE_NOTADB) {
                    Fail("it is not a preference store (" + std::string(sqlite3_errmsg(db_)) +
                         "), so it was left as it is");
                }
                Fail(sqlite3_errmsg(db_));
            }
            return sqlite3_column_int(query.get(), 0);
        };
        identity.applicationId = readInt("PRAGMA application_id");
        identity.schemaVersion = readInt("PRAGMA user_version");
        identity.schemaObjects = readInt("SELECT count(*) FROM sqlite_schema");
        return identity;
    };
    auto refuseForeign = [this](const FileIdentity& identity) {
        if (!identity.empty() && !identity.ours()) {
            Fail("it is a database of another program, so it was left as it is");
        }
        if (identity.schemaVersion > kSchemaVersion) {
            Fail("it was written by a newer version (store format " +
                 std::to_string(identity.schemaVersion) + ", this build reads up to " +
                 std::to_string(kSchemaVersion) + ")");
        }
    };
    auto exec = [this](const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string reason = message != nullptr ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            Fail(reason);
        }
    };

    // Look before writing anything: a file that is not ours must stay exactly as it was.
    refuseForeign(readIdentity());

    // WAL with synchronous=NORMAL: a commit is complete once its frames are handed to the OS, so a
    // value whose Set has returned survives the process being killed at any moment (only a power
    // cut can lose the last commits). There is no fsync per Set, which matters because a slider
    // may set a value every frame. Readers in other processes never block the writer.
    {
        Statement journal(db_, "PRAGMA journal_mode=WAL");
        int step = journal.ok() ? sqlite3_step(journal.get()) : SQLITE_ERROR;
        std::string mode = step == SQLITE_ROW ? ColumnText(journal.get(), 0) : std::string();
        if (mode != "wal") {
            ReportError("The preference store " + Quoted(file_) +
                        " cannot use write-ahead logging (" +
                        (step == SQLITE_ROW ? "journal mode " + mode : sqlite3_errmsg(db_)) +
                        "); each value is still saved when it is set, only more slowly.");
        }
    }
    exec("PRAGMA synchronous=NORMAL");

    if (readIdentity().schemaVersion < kSchemaVersion) {
        // Another process may be creating the same store: decide again under the write lock.
        exec("BEGIN IMMEDIATE");
        FileIdentity identity = readIdentity();
        refuseForeign(identity);
        if (identity.empty()) {
            exec(kCreateSchema);
            exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
            exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        }
        // Later layouts migrate here, one version step at a time.
        exec("COMMIT");
    }

    if (sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) !=
        SQLITE_OK) {
        Fail(sqlite3_errmsg(db_));
    }
}

void PreferenceStore::LoadAll() {
    Statement select(db_, kSelectAll);
    if (!select.ok()) Fail(sqlite3_errmsg(db_));
    sqlite3_stmt* row = select.get();
    int step;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        std::string key = ColumnText(row, 0);
        int type = sqlite3_column_int(row, 1);
        bool isInteger = sqlite3_column_type(row, 2) == SQLITE_INTEGER;
        sqlite3_int64 number = sqlite3_column_int64(row, 2);
        if (type == kStoredInt && isInteger && number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max()) {
            values_.insert_or_assign(std::move(key), static_cast<std::int32_t>(number));
        } else if (type == kStoredFloat && isInteger && number >= 0 &&
                   number <= std::numeric_limits<std::uint32_t>::max()) {
            float value = std::bit_cast<float>(static_cast<std::uint32_t>(number));
            values_.insert_or_assign(std::move(key), value);
        } else if (type == kStoredText && sqlite3_column_type(row, 2) == SQLITE_TEXT) {
            values_.insert_or_assign(std::move(key), ColumnText(row, 2));
        } else {
            // Only an edit by other means gets here; keep the other values and read this as
            // missing.
            ReportError("Preference " + Printable(key) + " in " + Quoted(file_) +
                        " holds a value of the wrong type and is read as missing.");
        }
    }
    if (step != SQLITE_DONE) Fail(sqlite3_errmsg(db_));
}

const PreferenceStore::Value* PreferenceStore::Find(std::string_view key) const {
    auto found = values_.find(key);
    return found != values_.end() ? &found->second : nullptr;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

PrefType PreferenceStore::TypeOf(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) return PrefType::None;
    if (std::holds_alternative<std::int32_t>(*value)) return PrefType::Int;
    if (std::holds_alternative<float>(*value)) return PrefType::Float;
    return PrefType::Text;
}

int PreferenceStore::GetInt(std::string_view key) const {
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return number != nullptr ? *number : 0;
}

float PreferenceStore::GetFloat(std::string_view key) const {
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<float>(value) : nullptr;
    return number != nullptr ? *number : 0.0f;
}

std::string PreferenceStore::GetString(std::string_view key) const {
    const Value* value = Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : std::string();
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    Set(key, static_cast<std::int32_t>(value));
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void PreferenceStore::Set(std::string_view key, Value value) {
    auto found = values_.find(key);
    if (found == values_.end()) found = values_.emplace(std::string(key), Value()).first;
    found->second = std::move(value);

    std::string reason;
    if (!Save(found->first, found->second, reason)) {
        ReportError("Preference " + Printable(key) + " was not saved to " + Quoted(file_) + " (" +
                    reason + "); it keeps the new value for this run only.");
    }
}

bool PreferenceStore::Save(std::string_view key, const Value& value, std::string& reason) {
    // One statement in autocommit mode: it is its own transaction, committed before step returns.
    int bound = BindText(upsert_, 1, key);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        if (bound == SQLITE_OK) bound = sqlite3_bind_int(upsert_, 2, kStoredInt);
        if (bound == SQLITE_OK) bound = sqlite3_bind_int(upsert_, 3, *number);
    } else if (const auto* real = std::get_if<float>(&value)) {
        if (bound == SQLITE_OK) bound = sqlite3_bind_int(upsert_, 2, kStoredFloat);
        if (bound == SQLITE_OK) {
            bound = sqlite3_bind_int64(upsert_, 3, std::bit_cast<std::uint32_t>(*real));
        }
    } else {
        if (bound == SQLITE_OK) bound = sqlite3_bind_int(upsert_, 2, kStoredText);
        if (bound == SQLITE_OK) bound = BindText(upsert_, 3, std::get<std::string>(value));
    }

    int step = bound == SQLITE_OK ? sqlite3_step(upsert_) : bound;
    if (step != SQLITE_DONE) reason = sqlite3_errmsg(db_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return step == SQLITE_DONE;
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::filesystem::path DefaultDataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && std::filesystem::path(dataHome).is_absolute()) {
        return std::filesystem::path(dataHome) / "rustwing";
    }
    std::filesystem::path home;
    if (const char* homeVariable = std::getenv("HOME"); homeVariable != nullptr) {
        home = homeVariable;
    }
    if (home.empty()) {
        // No HOME in the environment (started by a service): ask the account database.
        if (const passwd* account = getpwuid(getuid()); account != nullptr) home = account->pw_dir;
    }
    if (home.empty()) {
        throw PreferenceStoreError(
            "Cannot find the data folder: neither XDG_DATA_HOME nor HOME is set.");
    }
    return home / ".local" / "share" / "rustwing";
}

}  // namespace engine

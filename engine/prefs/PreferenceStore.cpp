#include "engine/prefs/PreferenceStore.h"

#include "engine/core/Log.h"
#include "engine/prefs/PageSalvage.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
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
    Log::Warning(line);
}

// Thrown inside opening when the file is ours but SQLite cannot read it; opening then recovers.
class DamagedStore : public std::runtime_error {
    using runtime_error::runtime_error;
};

// A failed write in words for the player.
std::string ProblemFor(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
            return "the save file or its folder is read-only";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "another program is writing to the save file";
        case SQLITE_IOERR:
            return "the disk could not be written to";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "the save file is damaged";
        case SQLITE_CANTOPEN:
            return "the save file cannot be opened";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "the game may not write to the save file";
        default:
            return sqlite3_errstr(code);
    }
}

// The statement as SQLite keeps it in the schema: from CREATE to the closing parenthesis.
std::string_view SchemaStatement() {
    std::string_view sql = kCreateSchema;
    sql.remove_prefix(sql.find("CREATE"));
    return sql.substr(0, sql.rfind(';'));
}

// A row value as the table holds it, checked against its type column.
std::optional<std::variant<std::int32_t, float, std::string>> DecodeRow(
    std::int64_t type, const std::optional<std::int64_t>& number, const std::string* text) {
    if (type == kStoredInt && number && *number >= std::numeric_limits<std::int32_t>::min() &&
        *number <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(*number);
    }
    if (type == kStoredFloat && number && *number >= 0 &&
        *number <= std::numeric_limits<std::uint32_t>::max()) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(*number));
    }
    if (type == kStoredText && text != nullptr) return *text;
    return std::nullopt;
}

// Texts the store was given are UTF-8 without NUL; a row read from damaged bytes that breaks
// this is made up of the damage, not of anything once saved.
bool PlausibleText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return false;
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xe  ? 3
                              : (lead >> 3) == 0x1e ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

bool PlausibleRow(std::string_view key,
                  const std::variant<std::int32_t, float, std::string>& value) {
    const auto* text = std::get_if<std::string>(&value);
    return PlausibleText(key) && (text == nullptr || PlausibleText(*text));
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, std::string_view suffix) {
    std::filesystem::path out = file;
    out += std::string(suffix);
    return out;
}

// prefs.sqlite3.damaged-20250102-030405 (UTC), with -2, -3... when that name is taken.
std::filesystem::path NameForDamaged(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::filesystem::path base = WithSuffix(file, std::string(".damaged-") + stamp);
    std::filesystem::path name = base;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(name, error) ||
                    std::filesystem::exists(WithSuffix(name, "-wal"), error);
         ++n) {
        name = WithSuffix(base, "-" + std::to_string(n));
    }
    return name;
}

// Opens a kept damaged file for reading without leaving anything beside it: with its own log
// SQLite needs an index file next to both, which the log's move brought along; without one it
// is read as it lies, and no log or index file is made.
std::string ReadOnlyUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (const char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    std::error_code error;
    if (!std::filesystem::exists(WithSuffix(file, "-wal"), error)) uri += "?immutable=1";
    return uri;
}

}  // namespace

PreferenceStore::Transaction::Transaction(PreferenceStore& store)
    : store_(store), exceptionsAtStart_(std::uncaught_exceptions()) {
    store_.BeginTransaction();
}

PreferenceStore::Transaction::~Transaction() {
    store_.EndTransaction(std::uncaught_exceptions() > exceptionsAtStart_);
}

PreferenceStore::PreferenceStore(const std::filesystem::path& file, ErrorHandler onError,
                                 std::chrono::milliseconds busyTimeout)
    : file_(file),
      onError_(onError ? std::move(onError) : ErrorHandler(DefaultErrorHandler)),
      busyTimeout_(busyTimeout) {
    std::error_code error;
    const bool hadLog = std::filesystem::exists(WithSuffix(file_, "-wal"), error);
    try {
        try {
            OpenAndLoad();
        } catch (const DamagedStore& damage) {
            // Closing would copy a log left by the last run into the damaged file and delete
            // it: both are kept as they are. A log this opening made is empty and goes.
            if (db_ != nullptr && hadLog) {
                sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            }
            Close();
            RecoverDamaged(damage.what());
        }
    } catch (const PreferenceStoreError&) {
        Close();
        // A store of ours that the game may read but not write (its file or folder read-only)
        // is played from as it stands; every save then fails and says so.
        if (!MayNotWrite()) throw;
        values_.clear();
        try {
            OpenForReadingOnly();
        } catch (...) {
            Close();
            throw;
        }
    } catch (...) {
        Close();
        throw;
    }
}

bool PreferenceStore::MayNotWrite() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error)) return false;
    const std::filesystem::path folder =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    return access(file_.c_str(), R_OK) == 0 &&
           (access(file_.c_str(), W_OK) != 0 || access(folder.c_str(), W_OK) != 0);
}

void PreferenceStore::OpenForReadingOnly() {
    if (sqlite3_open_v2(ReadOnlyUri(file_).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        Fail(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    }
    sqlite3_extended_result_codes(db_, 1);
    auto readInt = [this](const char* sql) {
        Statement query(db_, sql);
        if (!query.ok() || sqlite3_step(query.get()) != SQLITE_ROW) Fail(sqlite3_errmsg(db_));
        return sqlite3_column_int(query.get(), 0);
    };
    if (readInt("PRAGMA application_id") != kApplicationId ||
        readInt("PRAGMA user_version") != kSchemaVersion) {
        Fail("it cannot be written to, and it is not a preference store this build can read");
    }
    auto prepare = [this](const char* sql, sqlite3_stmt** statement) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
            SQLITE_OK) {
            Fail(sqlite3_errmsg(db_));
        }
    };
    prepare(kUpsert, &upsert_);
    prepare("BEGIN IMMEDIATE", &begin_);
    prepare("COMMIT", &commit_);
    prepare("ROLLBACK", &rollback_);
    try {
        for (const std::string& line : LoadAll()) ReportError(line);
        CheckIntegrity();
    } catch (const DamagedStore& damage) {
        Fail(std::string("it is damaged (") + damage.what() + ") and cannot be written to");
    }
}

PreferenceStore::~PreferenceStore() {
    Close();
}

void PreferenceStore::Close() {
    for (sqlite3_stmt** statement : {&upsert_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void PreferenceStore::Fail(std::string_view reason) const {
    throw PreferenceStoreError("Cannot open the preference store " + Quoted(file_) + ": " +
                               std::string(reason) + ".");
}

void PreferenceStore::FailOnLastError() const {
    const int code = sqlite3_errcode(db_) & 0xff;
    const std::string message = sqlite3_errmsg(db_);
    if ((code == SQLITE_CORRUPT || code == SQLITE_NOTADB) && LooksLikeOurs()) {
        throw DamagedStore(message);
    }
    if (code == SQLITE_NOTADB) {
        Fail("it is not a preference store (" + message + "), so it was left as it is");
    }
    Fail(message);
}

void PreferenceStore::ReportError(const std::string& line) const {
    onError_(line);
}

// Ours when the header still carries our mark, or the first page our table's statement: a file
// of someone else's that SQLite cannot read is refused, not recovered.
bool PreferenceStore::LooksLikeOurs() const {
    std::ifstream in(file_, std::ios::binary);
    std::string start(65536, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    if (start.size() >= 72) {
        const auto* header = reinterpret_cast<const unsigned char*>(start.data());
        const auto mark =
            static_cast<int>((std::uint32_t{header[68]} << 24) | (std::uint32_t{header[69]} << 16) |
                             (std::uint32_t{header[70]} << 8) | header[71]);
        if (mark == kApplicationId) return true;
    }
    return start.find(SchemaStatement()) != std::string::npos;
}

void PreferenceStore::OpenAndLoad() {
    Open();
    const std::vector<std::string> unreadable = LoadAll();
    CheckIntegrity();
    // Only now: the rows of a damaged file are not the player's, and recovery says it in one line.
    for (const std::string& line : unreadable) ReportError(line);
}

void PreferenceStore::Open() {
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
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));

    auto readIdentity = [this] {
        FileIdentity identity;
        auto readInt = [this](const char* sql) {
            Statement query(db_, sql);
            if (!query.ok() || sqlite3_step(query.get()) != SQLITE_ROW) FailOnLastError();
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
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const int code = sqlite3_errcode(db_);
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            if ((code & 0xff) == SQLITE_CORRUPT && LooksLikeOurs()) throw DamagedStore(message);
            Fail(message);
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

    auto prepare = [this](const char* sql, sqlite3_stmt** statement) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
            SQLITE_OK) {
            FailOnLastError();
        }
    };
    prepare(kUpsert, &upsert_);
    // IMMEDIATE: the write lock is taken (or waited for) at the start, not halfway through.
    prepare("BEGIN IMMEDIATE", &begin_);
    prepare("COMMIT", &commit_);
    prepare("ROLLBACK", &rollback_);
}

std::vector<std::string> PreferenceStore::LoadAll() {
    std::vector<std::string> unreadable;
    Statement select(db_, kSelectAll);
    if (!select.ok()) FailOnLastError();
    sqlite3_stmt* row = select.get();
    int step;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        std::string key = ColumnText(row, 0);
        std::optional<std::int64_t> number;
        if (sqlite3_column_type(row, 2) == SQLITE_INTEGER) number = sqlite3_column_int64(row, 2);
        std::optional<std::string> text;
        if (sqlite3_column_type(row, 2) == SQLITE_TEXT) text = ColumnText(row, 2);
        if (auto value = DecodeRow(sqlite3_column_int(row, 1), number, text ? &*text : nullptr)) {
            values_.insert_or_assign(std::move(key), std::move(*value));
        } else {
            // Only an edit by other means gets here; keep the other values and read this as
            // missing.
            unreadable.push_back("Preference " + Printable(key) + " in " + Quoted(file_) +
                                 " holds a value of the wrong type and is read as missing.");
        }
    }
    if (step != SQLITE_DONE) FailOnLastError();
    return unreadable;
}

// Damage the reading did not pass through (a free page, the b-tree's own bookkeeping) would
// only show when a later write trips on it, and then on every start: look for it now.
void PreferenceStore::CheckIntegrity() {
    Statement check(db_, "PRAGMA quick_check");
    if (!check.ok() || sqlite3_step(check.get()) != SQLITE_ROW) FailOnLastError();
    const std::string verdict = ColumnText(check.get(), 0);
    // The verdict lists what is wrong page by page, over several lines: the player is told
    // the one thing that matters.
    if (verdict != "ok") throw DamagedStore(sqlite3_errstr(SQLITE_CORRUPT));
}

void PreferenceStore::RecoverDamaged(const std::string& damage) {
    const std::filesystem::path kept = NameForDamaged(file_);
    std::error_code error;
    std::filesystem::rename(file_, kept, error);
    if (error) {
        Fail("it is damaged (" + damage + ") and cannot be moved aside (" + error.message() + ")");
    }
    // Its log and index go with it: a log left behind would be read into the fresh file.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path part = WithSuffix(file_, suffix);
        if (!std::filesystem::exists(part, error)) continue;
        std::filesystem::rename(part, WithSuffix(kept, suffix), error);
        if (error) {
            std::error_code ignored;
            std::filesystem::rename(kept, file_, ignored);
            Fail("it is damaged (" + damage + ") and its " + suffix +
                 " file cannot be moved aside (" + error.message() + ")");
        }
    }

    values_ = SalvageRows(kept);
    try {
        Open();
    } catch (const DamagedStore& fresh) {
        Fail(std::string("a fresh store cannot be made in place of the damaged one (") +
             fresh.what() + ")");
    }
    for (const auto& entry : values_) unsaved_.insert(entry.first);
    Commit(std::nullopt);

    recoveryNote_ = "The save file was damaged (" + damage +
                    "): " + std::to_string(values_.size()) +
                    " saved values were carried over into a fresh one, and the damaged file "
                    "was kept as " +
                    Quoted(kept) + ".";
    ReportError(recoveryNote_);
}

// Rows SQLite still reads come first: they are the file's latest state, the log included. The
// pages read one by one then give the rows SQLite stopped short of.
PreferenceStore::ValueMap PreferenceStore::SalvageRows(const std::filesystem::path& damaged) const {
    ValueMap rows;
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(ReadOnlyUri(damaged).c_str(), &reader,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        Statement select(reader, kSelectAll);
        while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) {
            sqlite3_stmt* row = select.get();
            std::optional<std::int64_t> number;
            if (sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
                number = sqlite3_column_int64(row, 2);
            }
            std::optional<std::string> text;
            if (sqlite3_column_type(row, 2) == SQLITE_TEXT) text = ColumnText(row, 2);
            auto value = DecodeRow(sqlite3_column_int(row, 1), number, text ? &*text : nullptr);
            std::string key = ColumnText(row, 0);
            if (value && PlausibleRow(key, *value)) rows.insert_or_assign(key, std::move(*value));
        }
    }
    sqlite3_close_v2(reader);

    for (const SalvagedRecord& record : SalvageIndexRecords(damaged)) {
        if (record.size() != 3) continue;
        const auto* key = std::get_if<std::string>(&record[0]);
        const auto* type = std::get_if<std::int64_t>(&record[1]);
        if (key == nullptr || type == nullptr || rows.contains(*key)) continue;
        std::optional<std::int64_t> number;
        if (const auto* n = std::get_if<std::int64_t>(&record[2])) number = *n;
        auto value = DecodeRow(*type, number, std::get_if<std::string>(&record[2]));
        if (value && PlausibleRow(*key, *value)) rows.emplace(*key, std::move(*value));
    }
    return rows;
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
    if (value != nullptr && number == nullptr) ReportWrongType(key, "a whole number", "0");
    return number != nullptr ? *number : 0;
}

float PreferenceStore::GetFloat(std::string_view key) const {
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<float>(value) : nullptr;
    if (value != nullptr && number == nullptr) ReportWrongType(key, "a number", "0");
    return number != nullptr ? *number : 0.0f;
}

std::string PreferenceStore::GetString(std::string_view key) const {
    const Value* value = Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    if (value != nullptr && text == nullptr) ReportWrongType(key, "a text", "\"\"");
    return text != nullptr ? *text : std::string();
}

// Some keys are read every step: the line goes out once a run for each key.
void PreferenceStore::ReportWrongType(std::string_view key, std::string_view wanted,
                                      std::string_view readAs) const {
    if (!wrongTypeReported_.emplace(key).second) return;
    ReportError("Preference " + Printable(key) + " is not " + std::string(wanted) +
                " and is read as " + std::string(readAs) + ".");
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
    if (transactionDepth_ > 0 && !transactionKeys_.contains(key)) {
        transactionUndo_.emplace_back(std::string(key), found != values_.end()
                                                            ? std::optional<Value>(found->second)
                                                            : std::nullopt);
        transactionKeys_.emplace(key);
    }
    if (found == values_.end()) found = values_.emplace(std::string(key), Value()).first;
    found->second = std::move(value);
    if (transactionDepth_ == 0) Commit(found->first);
}

void PreferenceStore::BeginTransaction() {
    ++transactionDepth_;
}

void PreferenceStore::EndTransaction(bool abandoned) {
    transactionAbandoned_ = transactionAbandoned_ || abandoned;
    if (--transactionDepth_ > 0) return;
    if (transactionAbandoned_) {
        for (auto& [key, before] : transactionUndo_) {
            if (before) {
                values_.insert_or_assign(key, std::move(*before));
            } else {
                values_.erase(key);
            }
        }
    } else {
        unsaved_.merge(transactionKeys_);
        Commit(std::nullopt);
    }
    transactionKeys_.clear();
    transactionUndo_.clear();
    transactionAbandoned_ = false;
}

bool PreferenceStore::SaveUnsaved() {
    return unsaved_.empty() || Commit(std::nullopt);
}

bool PreferenceStore::WriteRow(std::string_view key, const Value& value) {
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
    const int step = bound == SQLITE_OK ? sqlite3_step(upsert_) : bound;
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    return step == SQLITE_DONE;
}

bool PreferenceStore::Commit(std::optional<std::string_view> also) {
    if (unsaved_.empty() && !also) return true;
    auto stepped = [this](sqlite3_stmt* statement) {
        const int step = sqlite3_step(statement);
        sqlite3_reset(statement);
        return step == SQLITE_DONE;
    };
    bool ok = stepped(begin_);
    std::string_view failedKey;
    auto write = [&](std::string_view key) {
        if (!ok) return;
        const Value* value = Find(key);
        if (value == nullptr) return;
        ok = WriteRow(key, *value);
        if (!ok) {
            failedKey = key;
        } else if (hooks_.afterValueWritten) {
            hooks_.afterValueWritten(key);
        }
    };
    for (const std::string& key : unsaved_) write(key);
    if (also && !unsaved_.contains(*also)) write(*also);

    int code = SQLITE_OK;
    std::string detail;
    if (!ok) {
        code = sqlite3_extended_errcode(db_);
        detail = sqlite3_errmsg(db_);
    } else if (hooks_.failCommitsWith != 0) {
        ok = false;
        code = hooks_.failCommitsWith;
        detail = sqlite3_errstr(code);
    } else if (!stepped(commit_)) {
        ok = false;
        code = sqlite3_extended_errcode(db_);
        detail = sqlite3_errmsg(db_);
    }
    if (ok) {
        unsaved_.clear();
        NoteCommitWorked();
        return true;
    }
    // Nothing of it is on file: the values wait in memory for the next commit.
    if (sqlite3_get_autocommit(db_) == 0) stepped(rollback_);
    if (also && !unsaved_.contains(*also)) {
        if (failedKey.empty()) failedKey = *also;
        unsaved_.emplace(*also);
    }
    if (failedKey.empty() && !unsaved_.empty()) failedKey = *unsaved_.begin();
    NoteCommitFailed(code, detail, failedKey);
    return false;
}

void PreferenceStore::NoteCommitFailed(int code, const std::string& detail, std::string_view key) {
    const bool first = saveProblem_.empty();
    saveProblem_ = ProblemFor(code);
    if (!first) return;
    // While the file refuses, a write does not wait for a lock: the game must not stall on
    // every value it sets.
    sqlite3_busy_timeout(db_, 0);
    ReportError("Progress cannot be saved to " + Quoted(file_) + ": " + saveProblem_ + " (" +
                detail + ", setting " + Printable(key) +
                "). The changes are kept for this run and saved as soon as the file takes them.");
}

void PreferenceStore::NoteCommitWorked() {
    if (saveProblem_.empty()) return;
    saveProblem_.clear();
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    ReportError("Progress is saved to " + Quoted(file_) + " again.");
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

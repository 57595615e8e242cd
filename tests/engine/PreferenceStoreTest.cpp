#include "engine/prefs/PreferenceStore.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::PreferenceStore;
using engine::PreferenceStoreError;
using engine::PrefType;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("rustwing-prefs") {}
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// A plain SQLite connection beside the store, to look at or tamper with the file.
class RawDatabase {
  public:
    explicit RawDatabase(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (message != nullptr ? message : "?");
        }
        sqlite3_free(message);
    }

  private:
    sqlite3* db_ = nullptr;
};

class PreferenceStoreTest : public ::testing::Test {
  protected:
    fs::path StoreFile() const { return dir_.path() / engine::kPreferenceFileName; }

    std::unique_ptr<PreferenceStore> Open(
        std::chrono::milliseconds busyTimeout = PreferenceStore::kDefaultBusyTimeout) {
        return std::make_unique<PreferenceStore>(
            StoreFile(), [this](const std::string& line) { errors_.push_back(line); }, busyTimeout);
    }

    // Runs open and returns the message it threw, or nothing when it opened.
    std::optional<std::string> OpenError(const fs::path& file) {
        try {
            PreferenceStore store(file,
                                  [this](const std::string& line) { errors_.push_back(line); });
        } catch (const PreferenceStoreError& error) {
            return error.what();
        }
        return std::nullopt;
    }

    TempDir dir_;
    std::vector<std::string> errors_;
};

TEST_F(PreferenceStoreTest, ValuesSurviveClosingAndReopening) {
    {
        auto store = Open();
        store->SetInt("money", 10000);
        store->SetFloat("volume", 0.02f);
        store->SetString("name", "Player12345");
        store->SetInt("zero", 0);
        store->SetInt("money", 11000);  // the last write wins
    }
    auto store = Open();
    EXPECT_EQ(store->GetInt("money"), 11000);
    EXPECT_EQ(store->GetFloat("volume"), 0.02f);
    EXPECT_EQ(store->GetString("name"), "Player12345");
    EXPECT_TRUE(store->HasKey("zero"));
    EXPECT_EQ(store->TypeOf("zero"), PrefType::Int);
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"money", "name", "volume", "zero"}));
    EXPECT_EQ(store->file(), StoreFile());
    EXPECT_THAT(errors_, ::testing::IsEmpty());
}

TEST_F(PreferenceStoreTest, IntsKeepTheirFullRangeAcrossReopening) {
    const std::vector<int> values = {0, 1, -1, std::numeric_limits<int>::max(),
                                     std::numeric_limits<int>::min()};
    {
        auto store = Open();
        for (size_t i = 0; i < values.size(); ++i)
            store->SetInt("i" + std::to_string(i), values[i]);
    }
    auto store = Open();
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(store->GetInt("i" + std::to_string(i)), values[i]) << "value " << values[i];
    }
}

TEST_F(PreferenceStoreTest, MissingKeysReadAsZeroValues) {
    {
        auto store = Open();
        store->SetInt("Score", 5);
    }
    auto store = Open();
    for (std::string_view key : {"never", "score", "SCORE", "Score ", ""}) {
        SCOPED_TRACE(std::string(key));
        EXPECT_FALSE(store->HasKey(key));
        EXPECT_EQ(store->TypeOf(key), PrefType::None);
        EXPECT_EQ(store->GetInt(key), 0);
        EXPECT_EQ(store->GetFloat(key), 0.0f);
        EXPECT_EQ(store->GetString(key), "");
    }
    EXPECT_EQ(store->GetInt("Score"), 5);
}

TEST_F(PreferenceStoreTest, SetReplacesWhateverTypeTheKeyHeld) {
    struct Step {
        PrefType type;
        int intValue;
        float floatValue;
        const char* textValue;
    };
    const std::vector<Step> steps = {
        {PrefType::Int, 7, 0.0f, ""},     {PrefType::Text, 0, 0.0f, "seven"},
        {PrefType::Float, 0, 7.5f, ""},   {PrefType::Int, -3, 0.0f, ""},
        {PrefType::Float, 0, -0.25f, ""}, {PrefType::Text, 0, 0.0f, "last"},
    };
    auto expectHolds = [](const PreferenceStore& store, const Step& step) {
        EXPECT_EQ(store.TypeOf("shared"), step.type);
        EXPECT_EQ(store.GetInt("shared"), step.intValue);
        EXPECT_EQ(store.GetFloat("shared"), step.floatValue);
        EXPECT_EQ(store.GetString("shared"), step.textValue);
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        {
            auto store = Open();
            if (step.type == PrefType::Int) store->SetInt("shared", step.intValue);
            if (step.type == PrefType::Float) store->SetFloat("shared", step.floatValue);
            if (step.type == PrefType::Text) store->SetString("shared", step.textValue);
            expectHolds(*store, step);
        }
        expectHolds(*Open(), step);
    }
    EXPECT_EQ(Open()->Keys(), std::vector<std::string>{"shared"});
}

// A value read as another type than it holds (a store edited by other means) reads as that
// type's zero and is reported once, however often it is read: some keys are read every step.
TEST_F(PreferenceStoreTest, AValueReadAsAnotherTypeIsReportedOncePerKey) {
    auto store = Open();
    store->SetString("flag", "yes");
    store->SetFloat("volume", 0.5f);
    store->SetInt("count", 3);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(store->GetInt("flag"), 0);
        EXPECT_EQ(store->GetString("volume"), "");
        EXPECT_EQ(store->GetFloat("count"), 0.0f);
    }
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(errors_, (std::vector<std::string>{
                           "Preference \"flag\" is not a whole number and is read as 0.",
                           "Preference \"volume\" is not a text and is read as \"\".",
                           "Preference \"count\" is not a number and is read as 0.",
                       }));
}

TEST_F(PreferenceStoreTest, FloatsRoundTripBitForBit) {
    const std::vector<float> values = {
        0.0f,
        -0.0f,
        1.0f,
        -1.5f,
        0.02f,
        800.0f,
        1e-38f,
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        std::bit_cast<float>(std::uint32_t{0xffc12345}),  // negative NaN with a payload
        std::nextafter(1.0f, 2.0f),
    };
    auto key = [](size_t i) { return "f" + std::to_string(i); };
    auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    {
        auto store = Open();
        for (size_t i = 0; i < values.size(); ++i) {
            store->SetFloat(key(i), values[i]);
            EXPECT_EQ(bits(store->GetFloat(key(i))), bits(values[i])) << "in memory, " << key(i);
        }
    }
    auto store = Open();
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(store->TypeOf(key(i)), PrefType::Float) << key(i);
        EXPECT_EQ(bits(store->GetFloat(key(i))), bits(values[i])) << "reopened, " << key(i);
    }
}

// Keys and texts are bound as values, never spliced into SQL: whatever they hold is stored as is
// and nothing else in the file changes.
TEST_F(PreferenceStoreTest, TextsAndKeysAreStoredAsPlainValues) {
    const std::vector<std::string> texts = {
        "",
        "O'Brien",
        "\"double\" and 'single' quotes",
        "a;b;c;",
        "'); DROP TABLE prefs; --",
        "x' OR '1'='1",
        "?1 :name @var $var %s",
        "Игрок 東京 🚗 éà ß",
        "line one\nline two\ttab",
        std::string(100000, 'x'),
    };
    {
        auto store = Open();
        store->SetInt("before", 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            store->SetString("text" + std::to_string(i), texts[i]);
            store->SetInt(texts[i] + "#key", static_cast<int>(i));
        }
        store->SetInt("after", 2);
    }
    auto store = Open();
    EXPECT_EQ(store->GetInt("before"), 1);
    EXPECT_EQ(store->GetInt("after"), 2);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        EXPECT_EQ(store->GetString("text" + std::to_string(i)), texts[i]);
        EXPECT_EQ(store->TypeOf("text" + std::to_string(i)), PrefType::Text);
        EXPECT_EQ(store->GetInt(texts[i] + "#key"), static_cast<int>(i));
    }
    EXPECT_EQ(store->Keys().size(), 2 + 2 * texts.size());
}

TEST_F(PreferenceStoreTest, KeysAreListedSorted) {
    auto store = Open();
    for (const char* key : {"b", "B", "a", "a2", "a10"}) store->SetInt(key, 1);
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"B", "a", "a10", "a2", "b"}));
}

TEST_F(PreferenceStoreTest, CreatesMissingFolders) {
    fs::path file = dir_.path() / "deep" / "er" / engine::kPreferenceFileName;
    {
        PreferenceStore store(file);
        store.SetInt("k", 3);
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(PreferenceStore(file).GetInt("k"), 3);
}

TEST_F(PreferenceStoreTest, FolderThatCannotBeCreatedIsReported) {
    WriteBytes(dir_.path() / "plain-file", "not a folder");
    fs::path file = dir_.path() / "plain-file" / engine::kPreferenceFileName;
    auto message = OpenError(file);
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, HasSubstr(file.string()));
    EXPECT_EQ(ReadBytes(dir_.path() / "plain-file"), "not a folder");
}

TEST_F(PreferenceStoreTest, FolderAtTheFilePathIsReported) {
    fs::create_directories(StoreFile());
    auto message = OpenError(StoreFile());
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, HasSubstr(StoreFile().string()));
    EXPECT_TRUE(fs::is_directory(StoreFile()));
}

// Whatever sits at the store's path and is not a store is the player's (or another program's):
// opening refuses it and leaves every byte where it was.
TEST_F(PreferenceStoreTest, FileThatIsNotAStoreIsRefusedAndLeftUnchanged) {
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string badHeader = std::string("SQLite format 3", 16) + noise.substr(0, 4080);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"short text", "hello"},
        {"text file", std::string(3000, 'a') + "\nsettings=1\n"},
        {"random bytes", noise},
        {"database header with garbage after it", badHeader},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WriteBytes(StoreFile(), testCase.bytes);
        auto message = OpenError(StoreFile());
        ASSERT_TRUE(message.has_value());
        EXPECT_THAT(*message, HasSubstr(StoreFile().string()));
        EXPECT_EQ(message->find('\n'), std::string::npos) << *message;
        EXPECT_EQ(ReadBytes(StoreFile()), testCase.bytes);
    }
}

TEST_F(PreferenceStoreTest, DatabaseOfAnotherProgramIsRefusedAndLeftUnchanged) {
    {
        RawDatabase other(StoreFile());
        other.Exec("CREATE TABLE scores (name TEXT, points INTEGER)");
        other.Exec("INSERT INTO scores VALUES ('someone', 10)");
    }
    std::string before = ReadBytes(StoreFile());
    auto message = OpenError(StoreFile());
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, HasSubstr(StoreFile().string()));
    EXPECT_EQ(ReadBytes(StoreFile()), before);
}

TEST_F(PreferenceStoreTest, StoreOfANewerFormatIsRefusedAndLeftUnchanged) {
    Open()->SetInt("kept", 1);
    RawDatabase(StoreFile()).Exec("PRAGMA user_version = 99");
    std::string before = ReadBytes(StoreFile());
    auto message = OpenError(StoreFile());
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, HasSubstr(StoreFile().string()));
    EXPECT_THAT(*message, HasSubstr("newer"));
    EXPECT_EQ(ReadBytes(StoreFile()), before);
}

TEST_F(PreferenceStoreTest, EmptyFileBecomesAStore) {
    WriteBytes(StoreFile(), "");
    Open()->SetInt("k", 4);
    EXPECT_EQ(Open()->GetInt("k"), 4);
}

// A store big enough to span many pages: kRows numbered keys and one text long enough to need
// overflow pages of its own.
constexpr int kRows = 3000;
std::string RowKey(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "key%05d", i);
    return key;
}
std::string LongText() {
    std::string text;
    for (int i = 0; text.size() < 20000; ++i) text += std::to_string(i) + ",";
    return text;
}
void FillManyRows(PreferenceStore& store) {
    PreferenceStore::Transaction fill(store);
    for (int i = 0; i < kRows; ++i) store.SetInt(RowKey(i), i * 7);
    store.SetString("long", LongText());
    store.SetFloat("volume", 0.25f);
}

// The files beside the store that opening set aside, without their log and index.
std::vector<fs::path> DamagedFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos && !name.ends_with("-shm") &&
            !name.ends_with("-wal")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// A damaged store of ours is moved aside untouched, what it still holds is carried into a
// fresh store, the player is told in one line, and the game starts.
TEST_F(PreferenceStoreTest, ADamagedStoreIsSetAsideAndWhatItStillHoldsIsCarriedOver) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        // Rows 0..before-1 lie before the damage and must all come back.
        int before;
        bool everythingBack;
        // A store of a few rows on one page, as the game's own is, instead of many pages.
        bool small = false;
    };
    const std::vector<Case> cases = {
        {"truncated to half", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, 300,
         false},
        {"pages overwritten in the middle",
         [](std::string& bytes) {
             bytes.replace(bytes.size() / 2 - 4096, 8192, std::string(8192, '\xab'));
         },
         300, false},
        {"header's format string overwritten",
         [](std::string& bytes) { bytes.replace(0, 16, "not a database!!"); }, kRows, true},
        {"whole header zeroed", [](std::string& bytes) { bytes.replace(0, 100, 100, '\0'); }, kRows,
         true},
        // SQLite reads the cut page's missing end as rows of zeros before it finds the damage.
        {"its only page of rows cut short", [](std::string& bytes) { bytes.resize(6000); }, 0,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        errors_.clear();
        if (c.small) {
            auto fresh = Open();
            PreferenceStore::Transaction fill(*fresh);
            for (int i = 0; i < 120; ++i) fresh->SetInt(RowKey(i), i * 7);
        } else {
            FillManyRows(*Open());
        }
        std::string bytes = ReadBytes(StoreFile());
        ASSERT_GT(bytes.size(), 6000u);
        c.damage(bytes);
        WriteBytes(StoreFile(), bytes);

        auto store = Open();
        const std::vector<fs::path> kept = DamagedFiles(dir_.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadBytes(kept[0]), bytes) << "the damaged file is kept as it was";
        // Reading it leaves nothing beside it: no log or index file of its own.
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(entry.path() == kept[0] || name.find(".damaged-") == std::string::npos)
                << name;
        }
        EXPECT_THAT(kept[0].filename().string(),
                    ::testing::MatchesRegex("prefs\\.sqlite3\\.damaged-[0-9]{8}-[0-9]{6}"));
        const std::string& note = store->recoveryNote();
        EXPECT_THAT(note, HasSubstr("damaged"));
        EXPECT_THAT(note, HasSubstr(kept[0].string()));
        EXPECT_EQ(note.find('\n'), std::string::npos);
        EXPECT_EQ(errors_, std::vector<std::string>{note});

        int back = 0;
        for (int i = 0; i < kRows; ++i) {
            if (!store->HasKey(RowKey(i))) continue;
            ++back;
            EXPECT_EQ(store->GetInt(RowKey(i)), i * 7) << RowKey(i);
        }
        for (int i = 0; i < c.before; ++i) EXPECT_TRUE(store->HasKey(RowKey(i))) << RowKey(i);
        if (c.everythingBack) {
            EXPECT_EQ(back, kRows);
            EXPECT_EQ(store->GetString("long"), LongText());
            EXPECT_EQ(store->GetFloat("volume"), 0.25f);
        }
        // Nothing made up from the damaged bytes comes back.
        for (const std::string& key : store->Keys()) {
            EXPECT_TRUE(key.starts_with("key") || key == "long" || key == "volume")
                << ::testing::PrintToString(key);
        }
        EXPECT_THAT(note, HasSubstr(std::to_string(store->Keys().size()) + " saved values"));

        // The fresh store is an ordinary one: it saves, and opens next time without a word.
        std::vector<std::string> keys = store->Keys();
        store->SetInt("after", 1);
        EXPECT_EQ(store->saveProblem(), "");
        store.reset();
        errors_.clear();
        auto reopened = Open();
        EXPECT_EQ(reopened->recoveryNote(), "");
        keys.push_back("after");
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(reopened->Keys(), keys);
        EXPECT_THAT(errors_, ::testing::IsEmpty());
    }
}

// A second damage in the same second gets a name of its own: no kept file is replaced.
TEST_F(PreferenceStoreTest, EachDamagedStoreIsKeptUnderANameOfItsOwn) {
    for (int round = 0; round < 2; ++round) {
        FillManyRows(*Open());
        std::string bytes = ReadBytes(StoreFile());
        bytes.resize(bytes.size() / 3);
        WriteBytes(StoreFile(), bytes);
        EXPECT_THAT(Open()->recoveryNote(), HasSubstr("damaged"));
    }
    EXPECT_EQ(DamagedFiles(dir_.path()).size(), 2u);
}

// A row changed by other means (a tool, a hand edit) must not stop the rest from loading.
TEST_F(PreferenceStoreTest, RowOfTheWrongTypeIsReadAsMissingAndReported) {
    Open()->SetInt("good", 1);
    {
        RawDatabase raw(StoreFile());
        raw.Exec("INSERT INTO prefs (key, type, value) VALUES ('bad int', 1, 'text')");
        raw.Exec("INSERT INTO prefs (key, type, value) VALUES ('big int', 1, 5000000000)");
        raw.Exec("INSERT INTO prefs (key, type, value) VALUES ('bad float', 2, 1.5)");
        raw.Exec("INSERT INTO prefs (key, type, value) VALUES ('bad text', 3, 12)");
    }
    auto store = Open();
    EXPECT_EQ(store->GetInt("good"), 1);
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"good"});
    ASSERT_EQ(errors_.size(), 4u);
    EXPECT_THAT(errors_, ::testing::Contains(HasSubstr("\"bad int\"")));

    store->SetInt("bad int", 9);  // a Set repairs the row
    EXPECT_EQ(Open()->GetInt("bad int"), 9);
}

// A commit that fails (here: another connection holds the write lock) is not passed off as saved:
// it is reported once, the value stays for this run, and it goes on file with the next commit
// that works, so the file never misses it while holding what came after.
TEST_F(PreferenceStoreTest, SetThatCannotBeCommittedIsReportedOnceAndSavedByTheNextCommit) {
    auto store = Open(std::chrono::milliseconds(20));
    store->SetInt("locked", 1);
    {
        RawDatabase other(StoreFile());
        other.Exec("BEGIN IMMEDIATE");
        store->SetInt("locked", 7);
        EXPECT_EQ(store->GetInt("locked"), 7);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_THAT(errors_[0], HasSubstr("\"locked\""));
        EXPECT_THAT(errors_[0], HasSubstr(StoreFile().string()));
        EXPECT_THAT(errors_[0], HasSubstr("database is locked"));
        EXPECT_EQ(errors_[0].find('\n'), std::string::npos);
        EXPECT_EQ(store->saveProblem(), "another program is writing to the save file");
        EXPECT_TRUE(store->hasUnsavedValues());
        // Every later write fails too, without another line.
        store->SetInt("also locked", 8);
        store->SetString("name", "x");
        EXPECT_EQ(errors_.size(), 1u);
        EXPECT_EQ(Open()->GetInt("locked"), 1);  // nothing of it is on file
        EXPECT_FALSE(Open()->HasKey("also locked"));
        other.Exec("ROLLBACK");
    }
    store->SetInt("unlocked", 2);
    EXPECT_EQ(store->saveProblem(), "");
    EXPECT_FALSE(store->hasUnsavedValues());
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_THAT(errors_[1], HasSubstr("saved to"));
    EXPECT_THAT(errors_[1], HasSubstr("again"));
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("locked"), 7);
    EXPECT_EQ(reopened->GetInt("also locked"), 8);
    EXPECT_EQ(reopened->GetString("name"), "x");
    EXPECT_EQ(reopened->GetInt("unlocked"), 2);
}

// What the player is told for each way a file refuses a commit.
TEST_F(PreferenceStoreTest, AFailedCommitIsNamedInThePlayersWords) {
    struct Case {
        int code;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {SQLITE_READONLY, "the save file or its folder is read-only"},
        {SQLITE_READONLY_DIRECTORY, "the save file or its folder is read-only"},
        {SQLITE_FULL, "the disk is full"},
        {SQLITE_IOERR_WRITE, "the disk could not be written to"},
        {SQLITE_BUSY, "another program is writing to the save file"},
        {SQLITE_CORRUPT, "the save file is damaged"},
        {SQLITE_CANTOPEN, "the save file cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        errors_.clear();
        auto store = Open();
        store->SetTestHooks({nullptr, c.code});
        store->SetInt("k", 1);
        EXPECT_EQ(store->saveProblem(), c.problem);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_THAT(errors_[0], HasSubstr(c.problem));
        EXPECT_THAT(errors_[0], HasSubstr(sqlite3_errstr(c.code)));
        EXPECT_FALSE(store->SaveUnsaved());
        store->SetTestHooks({});
        EXPECT_TRUE(store->SaveUnsaved());
        EXPECT_EQ(store->saveProblem(), "");
        EXPECT_EQ(Open()->GetInt("k"), 1);
    }
}

// Sets made inside a transaction reach the file together when it ends, never one by one.
TEST_F(PreferenceStoreTest, ATransactionCommitsItsValuesTogetherWhenItEnds) {
    auto store = Open();
    store->SetInt("money", 10000);
    {
        PreferenceStore::Transaction purchase(*store);
        store->SetInt("money", 5000);
        {
            PreferenceStore::Transaction nested(*store);
            store->SetInt("car1", 1);
        }
        store->SetString("note", "bought");
        // This run reads the new values at once; the file holds none of them yet.
        EXPECT_EQ(store->GetInt("money"), 5000);
        EXPECT_EQ(store->GetInt("car1"), 1);
        auto reader = Open(std::chrono::milliseconds(0));
        EXPECT_EQ(reader->GetInt("money"), 10000);
        EXPECT_FALSE(reader->HasKey("car1"));
        EXPECT_FALSE(reader->HasKey("note"));
    }
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("money"), 5000);
    EXPECT_EQ(reopened->GetInt("car1"), 1);
    EXPECT_EQ(reopened->GetString("note"), "bought");
    EXPECT_THAT(errors_, ::testing::IsEmpty());
}

// Another reader of the file never sees part of a transaction, even while its rows are being
// written.
TEST_F(PreferenceStoreTest, AReaderInTheMiddleOfACommitSeesNoneOfIt) {
    auto store = Open();
    store->SetInt("money", 10000);
    std::vector<std::pair<int, bool>> seen;  // money, car1 present, as another reader saw them
    store->SetTestHooks({[&](std::string_view) {
        auto reader = Open(std::chrono::milliseconds(0));
        seen.emplace_back(reader->GetInt("money"), reader->HasKey("car1"));
    }});
    {
        PreferenceStore::Transaction purchase(*store);
        store->SetInt("money", 5000);
        store->SetInt("car1", 1);
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [money, owned] : seen) {
        EXPECT_EQ(money, 10000);
        EXPECT_FALSE(owned);
    }
    EXPECT_EQ(Open()->GetInt("car1"), 1);
}

// A transaction left by an exception is taken back whole: in memory and on file.
TEST_F(PreferenceStoreTest, ATransactionEndedByAnExceptionLeavesEverythingAsItWas) {
    auto store = Open();
    store->SetInt("money", 10000);
    store->SetString("name", "Ann");
    try {
        PreferenceStore::Transaction purchase(*store);
        store->SetInt("money", 5000);
        store->SetInt("car1", 1);
        {
            PreferenceStore::Transaction nested(*store);
            store->SetString("name", "Bob");
            throw std::runtime_error("the purchase went wrong");
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store->GetInt("money"), 10000);
    EXPECT_EQ(store->GetString("name"), "Ann");
    EXPECT_FALSE(store->HasKey("car1"));
    // The next transaction starts clean and commits.
    {
        PreferenceStore::Transaction next(*store);
        store->SetInt("car2", 1);
    }
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("money"), 10000);
    EXPECT_FALSE(reopened->HasKey("car1"));
    EXPECT_EQ(reopened->GetInt("car2"), 1);
}

// A transaction whose commit fails keeps all of it for this run, none of it on file, and the
// next commit that works writes all of it: the file never holds half of one.
TEST_F(PreferenceStoreTest, AFailedTransactionIsWrittenWholeByTheNextCommit) {
    auto store = Open();
    store->SetInt("money", 10000);
    store->SetTestHooks({nullptr, SQLITE_FULL});
    {
        PreferenceStore::Transaction purchase(*store);
        store->SetInt("money", 5000);
        store->SetInt("car1", 1);
    }
    EXPECT_EQ(store->GetInt("money"), 5000);
    EXPECT_EQ(store->GetInt("car1"), 1);
    EXPECT_EQ(store->saveProblem(), "the disk is full");
    EXPECT_EQ(Open()->GetInt("money"), 10000);
    EXPECT_FALSE(Open()->HasKey("car1"));
    EXPECT_EQ(errors_.size(), 1u);

    store->SetTestHooks({});
    store->SetInt("wheel", 3);
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("money"), 5000);
    EXPECT_EQ(reopened->GetInt("car1"), 1);
    EXPECT_EQ(reopened->GetInt("wheel"), 3);
}

// Another connection (a second process, a tool) holding the write lock for a moment only delays
// a Set: the store waits for the lock instead of failing at once.
TEST_F(PreferenceStoreTest, SetWaitsForAWriteLockHeldBriefly) {
    auto store = Open();
    std::promise<void> locked;
    std::thread holder([&] {
        RawDatabase other(StoreFile());
        other.Exec("BEGIN IMMEDIATE");
        other.Exec("INSERT INTO prefs (key, type, value) VALUES ('other', 1, 8)");
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.Exec("COMMIT");
    });
    locked.get_future().wait();
    store->SetInt("mine", 3);
    holder.join();
    EXPECT_THAT(errors_, ::testing::IsEmpty());
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("mine"), 3);
    EXPECT_EQ(reopened->GetInt("other"), 8);
}

// Reading the file from a second connection must not fail while the game is writing to it.
TEST_F(PreferenceStoreTest, SecondStoreOpensWhileAWriteIsInProgress) {
    Open()->SetInt("committed", 5);
    RawDatabase writer(StoreFile());
    writer.Exec("BEGIN IMMEDIATE");
    writer.Exec("INSERT INTO prefs (key, type, value) VALUES ('pending', 1, 6)");
    auto reader = Open(std::chrono::milliseconds(0));
    EXPECT_EQ(reader->GetInt("committed"), 5);
    EXPECT_FALSE(reader->HasKey("pending"));
    writer.Exec("COMMIT");
}

// Runs `sets` in a child process that signals the parent through a pipe after each returns, then
// kills the child with SIGKILL once `killAfter` signals have arrived. Returns the last signal.
int RunAndKill(const fs::path& file, int killAfter, void (*sets)(PreferenceStore&, int ackFd)) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(fds[0]);
        try {
            PreferenceStore store(file);
            sets(store, fds[1]);
        } catch (...) {
            _exit(1);
        }
        for (;;) pause();
    }
    close(fds[1]);
    int last = -1;
    for (int received = 0; received < killAfter; ++received) {
        int value = 0;
        if (read(fds[0], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) break;
        last = value;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exited on its own";
    return last;
}

void Acknowledge(int fd, int value) {
    if (write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(2);
}

TEST_F(PreferenceStoreTest, ValueSetRightBeforeTheProcessIsKilledSurvives) {
    Open()->SetInt("overwritten", 1);
    int last = RunAndKill(StoreFile(), 1, [](PreferenceStore& store, int ackFd) {
        store.SetInt("overwritten", 2);
        store.SetFloat("volume", 0.3f);
        store.SetString("name", "Ärger 🚗");
        store.SetInt("money", 12345);
        Acknowledge(ackFd, 0);
    });
    ASSERT_EQ(last, 0);
    auto store = Open();
    EXPECT_EQ(store->GetInt("overwritten"), 2);
    EXPECT_EQ(store->GetFloat("volume"), 0.3f);
    EXPECT_EQ(store->GetString("name"), "Ärger 🚗");
    EXPECT_EQ(store->GetInt("money"), 12345);
}

// The kill lands while the child keeps setting (as a dragged slider does): every acknowledged
// value is on file and the store is intact.
TEST_F(PreferenceStoreTest, KillDuringAStreamOfSetsLosesNoAcknowledgedValue) {
    constexpr int kAcknowledged = 300;
    int last = RunAndKill(StoreFile(), kAcknowledged, [](PreferenceStore& store, int ackFd) {
        for (int i = 0;; ++i) {
            store.SetInt("counter", i);
            store.SetString("text" + std::to_string(i % 50), std::to_string(i));
            Acknowledge(ackFd, i);
        }
    });
    ASSERT_EQ(last, kAcknowledged - 1);
    auto store = Open();
    EXPECT_GE(store->GetInt("counter"), last);
    for (int i = last - 49; i <= last; ++i) {
        EXPECT_GE(std::stoi(store->GetString("text" + std::to_string(i % 50))), i) << "text " << i;
    }
    EXPECT_THAT(errors_, ::testing::IsEmpty());
}

// Runs `writes` on the store in a child process that kills itself with SIGKILL once
// `killAfterValues` values have been handed to SQLite (inside their commit), or, for 0, right
// after `writes` returns.
void RunAndCrash(const fs::path& file, int killAfterValues, void (*writes)(PreferenceStore&)) {
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            PreferenceStore store(file);
            int written = 0;
            store.SetTestHooks({[&written, killAfterValues](std::string_view) {
                if (++written == killAfterValues) raise(SIGKILL);
            }});
            writes(store);
        } catch (...) {
            _exit(1);
        }
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exited on its own";
}

// A purchase is a charge and an item: a crash between their writes must leave the file with
// both or neither.
TEST_F(PreferenceStoreTest, ACrashInsideATransactionLeavesAllOfItOrNone) {
    struct Case {
        int killAfterValues;
        bool expectWritten;
    };
    const std::vector<Case> cases = {{1, false}, {2, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("killed after value " + std::to_string(c.killAfterValues));
        {
            auto store = Open();
            store->SetInt("money", 10000);
            store->SetInt("car1", 0);
        }
        RunAndCrash(StoreFile(), c.killAfterValues, [](PreferenceStore& store) {
            PreferenceStore::Transaction purchase(store);
            store.SetInt("money", 5000);
            store.SetInt("car1", 1);
        });
        auto store = Open();
        EXPECT_EQ(store->GetInt("money"), c.expectWritten ? 5000 : 10000);
        EXPECT_EQ(store->GetInt("car1"), c.expectWritten ? 1 : 0);
    }
}

// A store the game may read but not write, its file or its folder read-only: it opens with its
// values, the game's changes stay for the run, and every save fails in the player's words with
// one line reported. Run in a child, as nobody when the tests run as root (whom modes do not stop).
TEST_F(PreferenceStoreTest, AStoreThatMayNotBeWrittenOpensWithItsValues) {
    enum Outcome { kOk, kNoUser, kValues, kInMemory, kProblem, kLines, kSaved, kThrew };
    constexpr uid_t kNobody = 65534;
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder read-only" : "file read-only");
        const fs::path sub = dir_.path() / (folder ? "folder" : "file");
        const fs::path file = sub / "prefs.sqlite3";
        {
            PreferenceStore store(file);
            store.SetInt("money", 5000);
            store.SetString("name", "Ann");
        }
        const bool root = geteuid() == 0;
        if (root) {
            // The test folder is the test's own (0700): nobody may pass through it.
            ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
            ASSERT_EQ(chown(sub.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(chmod(folder ? sub.c_str() : file.c_str(), folder ? 0555 : 0444), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(kNoUser);
            try {
                std::vector<std::string> lines;
                PreferenceStore store(file, [&lines](const std::string& l) { lines.push_back(l); });
                if (store.GetInt("money") != 5000 || store.GetString("name") != "Ann") {
                    _exit(kValues);
                }
                {
                    PreferenceStore::Transaction purchase(store);
                    store.SetInt("money", 4000);
                    store.SetInt("car", 1);
                }
                store.SetString("name", "Bo");
                if (store.GetInt("money") != 4000 || store.GetInt("car") != 1) _exit(kInMemory);
                if (store.saveProblem() != "the save file or its folder is read-only") {
                    _exit(kProblem);
                }
                if (lines.size() != 1) _exit(kLines);
                if (store.SaveUnsaved() || !store.hasUnsavedValues()) _exit(kSaved);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(kThrew);
            }
            _exit(kOk);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kOk)
            << "1 no user, 2 values, 3 in memory, 4 problem, 5 lines, 6 saved, 7 threw";
        ASSERT_EQ(chmod(folder ? sub.c_str() : file.c_str(), folder ? 0755 : 0644), 0);
        // Nothing reached the file, and nothing was made beside it.
        PreferenceStore reopened(file);
        EXPECT_EQ(reopened.GetInt("money"), 5000);
        EXPECT_FALSE(reopened.HasKey("car"));
    }
}

// Values a killed game left in the write-ahead log, not yet in the file, come back as well.
TEST_F(PreferenceStoreTest, ADamagedStoreGivesUpTheValuesItsLogStillHolds) {
    FillManyRows(*Open());
    int last = RunAndKill(StoreFile(), 1, [](PreferenceStore& store, int ackFd) {
        store.SetInt("key00000", -1);
        store.SetString("latest", "only in the log");
        Acknowledge(ackFd, 0);
    });
    ASSERT_EQ(last, 0);
    ASSERT_TRUE(fs::exists(StoreFile().string() + "-wal"));
    std::string bytes = ReadBytes(StoreFile());
    bytes.replace(bytes.size() / 2, 4096, std::string(4096, '\0'));
    WriteBytes(StoreFile(), bytes);
    const std::string log = ReadBytes(StoreFile().string() + "-wal");

    auto store = Open();
    ASSERT_EQ(DamagedFiles(dir_.path()).size(), 1u);
    // Neither the file nor its log is changed: the log is not copied into the file on the way.
    EXPECT_TRUE(ReadBytes(DamagedFiles(dir_.path())[0]) == bytes) << "the file was changed";
    EXPECT_TRUE(ReadBytes(DamagedFiles(dir_.path())[0].string() + "-wal") == log)
        << "the log was changed";
    EXPECT_EQ(store->GetString("latest"), "only in the log");
    EXPECT_EQ(store->GetInt("key00000"), -1);
    EXPECT_EQ(store->GetString("long"), LongText());
    // The log went with the damaged file, so the fresh store did not take it in.
    EXPECT_TRUE(fs::exists(DamagedFiles(dir_.path())[0].string() + "-wal"));
}

// Sets an environment variable (or removes it, for nullptr) and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDirectoryTest, HonoursXdgDataHomeAndFallsBackToHome) {
    struct Case {
        const char* xdgDataHome;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"/data/home", "/data/home/rustwing"},
        {"/data/home/", "/data/home/rustwing"},
        {"relative/data", "/home/tester/.local/share/rustwing"},
        {"", "/home/tester/.local/share/rustwing"},
        {nullptr, "/home/tester/.local/share/rustwing"},
    };
    ScopedEnv home("HOME", "/home/tester");
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.xdgDataHome != nullptr ? testCase.xdgDataHome : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", testCase.xdgDataHome);
        EXPECT_EQ(engine::DefaultDataDirectory().lexically_normal(),
                  fs::path(testCase.expected).lexically_normal());
    }
}

TEST(DefaultDataDirectoryTest, WithoutHomeUsesTheAccountsHomeFolder) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    fs::path folder = engine::DefaultDataDirectory();
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(folder.string().ends_with(".local/share/rustwing")) << folder;
}

}  // namespace

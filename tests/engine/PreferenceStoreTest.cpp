#include "engine/prefs/PreferenceStore.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A commit that fails (here: another connection holds the write lock) is not passed off as saved.
TEST_F(PreferenceStoreTest, SetThatCannotBeCommittedIsReportedAndKeptForThisRun) {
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
        EXPECT_EQ(errors_[0].find('\n'), std::string::npos);
        other.Exec("ROLLBACK");
    }
    store->SetInt("unlocked", 2);
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(Open()->GetInt("locked"), 1);  // the failed value was not saved
    EXPECT_EQ(Open()->GetInt("unlocked"), 2);

    store->SetInt("locked", 7);  // setting it again once the file is free saves it
    EXPECT_EQ(Open()->GetInt("locked"), 7);
    EXPECT_EQ(errors_.size(), 1u);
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

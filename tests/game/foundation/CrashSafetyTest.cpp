// A purchase or a reward reaches the save file whole. Each case runs in a child process on a
// fresh save file, which is killed (SIGKILL) right after the store hands its nth value of the
// purchase to SQLite, for every n; the file is then read as the next start would: the
// purchase's keys hold all their old values or all their new ones, never some of each.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/GameSetup.h"
#include "game/foundation/PrefKeys.h"
#include "game/garage/garageScript.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "game/tuning/TuningPrices.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kEmptyScene = "crash-test-empty";

// The whole game on the save file at `file`.
struct GameOn {
    explicit GameOn(const std::filesystem::path& file) : store(file), engine(7) {
        Log::SetStderrEnabled(false);
        testsupport::LoadGameServices(services);
        InstallGame(engine, store, services);
        engine.scenes().Register(kEmptyScene, [](SceneBuild&) {});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    garageScript& Garage() {
        store.SetInt(PrefKeys::menuIndex, 2);
        engine.scenes().LoadScene("garage");
        Frames(14);
        return *engine.Find("MainObject")->GetComponent<garageScript>();
    }

    PreferenceStore store;
    GameServices services;
    Engine engine;
};

using Values = std::map<std::string, std::optional<int>>;

struct Case {
    const char* what;
    // Runs before the crash is armed: the values the purchase starts from and the screen it is
    // made on. Returns the purchase itself.
    std::function<std::function<void()>(GameOn&)> prepare;
    // Every key the purchase writes, with the value it writes.
    Values written;
};

// What came of one child run.
struct ChildRun {
    bool killed = false;
    std::vector<std::string> keysWritten;  // in order, when it ran to the end
};

// killAt 0: killed once prepared, before the purchase; -1: not killed during the purchase,
// only right after it, before anything else could save.
ChildRun RunChild(const Case& c, const std::filesystem::path& dir, int killAt) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<std::string> keys;
        GameOn game(dir / "prefs.sqlite3");
        std::function<void()> purchase = c.prepare(game);
        if (killAt == 0) raise(SIGKILL);
        PreferenceStore::TestHooks hooks;
        hooks.afterValueWritten = [&keys, killAt](std::string_view key) {
            keys.emplace_back(key);
            if (static_cast<int>(keys.size()) == killAt) raise(SIGKILL);
        };
        game.store.SetTestHooks(hooks);
        purchase();
        std::ofstream out(dir / "written.txt");
        for (const std::string& key : keys) out << key << "\n";
        out.close();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!run.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        ADD_FAILURE() << "the child ended with status " << status;
    }
    std::ifstream in(dir / "written.txt");
    for (std::string key; std::getline(in, key);) run.keysWritten.push_back(key);
    return run;
}

// The values as the next start reads them.
Values Read(const std::filesystem::path& dir, const Values& keys) {
    PreferenceStore store(dir / "prefs.sqlite3");
    Values out;
    for (const auto& entry : keys) {
        out[entry.first] = store.HasKey(entry.first) ? std::optional<int>(store.GetInt(entry.first))
                                                     : std::nullopt;
    }
    return out;
}

std::string Describe(const Values& values) {
    std::string out;
    for (const auto& [key, value] : values) {
        out += key + "=" + (value ? std::to_string(*value) : std::string("missing")) + " ";
    }
    return out;
}

// The garage with car 1 owned and on show, and the money and gold given.
std::function<void(GameOn&)> OwnedCar(int money, int gold, Values extra = {}) {
    return [=](GameOn& game) {
        game.store.SetInt(PrefKeys::CarTemplate(1), 1);
        game.store.SetInt(PrefKeys::playerMoney, money);
        game.store.SetInt(PrefKeys::playerGold, gold);
        for (const auto& [key, value] : extra) game.store.SetInt(key, *value);
    };
}

// Buying level `level` of `type` for car 1 in the garage of OwnedCar(money, gold, extra); where
// the purchase takes the level from the garage's choice, `chosen` is set to it first.
std::function<std::function<void()>(GameOn&)> Tuning(int type, int level, int money, int gold,
                                                     int& (*chosen)(garageScript&) = nullptr,
                                                     Values extra = {}) {
    return [=](GameOn& game) {
        OwnedCar(money, gold, extra)(game);
        garageScript* g = &game.Garage();
        return std::function<void()>([g, type, level, chosen] {
            if (chosen) chosen(*g) = level;
            g->BuyTuning(type, level);
        });
    };
}

// An empty scene with a race controller on the catalogue, as a race ends in.
raceControllerScript* RaceIn(GameOn& game) {
    game.engine.scenes().LoadScene(kEmptyScene);
    game.Frames(1);
    auto* race = game.engine.CreateObject("RaceController")->AddComponent<raceControllerScript>();
    race->constants = &game.services.catalogue;
    race->placeBonus = {6000, 4000, 2500, 1500, 800};
    return race;
}

const Case kCases[] = {
    {"car",
     [](GameOn& game) {
         OwnedCar(20000, 0)(game);
         garageScript* g = &game.Garage();
         return [g] {
             g->carShopCarIndex = 1;
             g->BuyCar();
         };
     },
     {{"playerMoney", 8000}, {"car2prefab", 1}}},
    {"engine level",
     Tuning(TuningType::Engine, 3, 9000, 0, nullptr, {{"car1engineTuningIndex", 2}}),
     {{"playerMoney", 0}, {"car1engineTuningIndex", 3}}},
    {"front bumper in gold",
     Tuning(TuningType::FrontBumper, 12, 500, 6,
            [](garageScript& g) -> int& { return g.frontBumperIndex; }),
     {{"playerGold", 2}, {"car1frontBumperIndex", 12}}},
    {"paint",
     Tuning(TuningType::Paint, 3, 1500, 0,
            [](garageScript& g) -> int& { return g.bodyTextureIndex; }),
     {{"playerMoney", 500}, {"car1bodyTextureIndex", 3}}},
    {"hood",
     [](GameOn& game) {
         OwnedCar(2000, 0)(game);
         garageScript* g = &game.Garage();
         // The garage fits every part when it opens; one lost since is bought back.
         game.store.SetInt("car1hoodIndex", 0);
         return [g] { g->BuyTuning(TuningType::Hood, 1); };
     },
     {{"playerMoney", 500}, {"car1hoodIndex", 1}}},
    {"career win completing a division",
     [](GameOn& game) {
         const int lastRace =
             static_cast<int>(game.services.catalogue.divisions[0].races.size()) - 1;
         OwnedCar(1000, 1,
                  {{"isCarrier", 1},
                   {"menuIndex", 0},
                   {"currentCarrierDivision", 0},
                   {"currentCarrierRace", lastRace},
                   {"trackIndex", 0},
                   {"division0status", 1}})(game);
         raceControllerScript* race = RaceIn(game);
         game.Frames(1);
         return [race] { race->RaceOver(1); };
     },
     // What it writes follows the catalogue's rewards: the keys are those an uninterrupted
     // run writes, each checked to change.
     {}},
    {"doubled exit from a race",
     [](GameOn& game) {
         OwnedCar(1000, 0, {{"isCarrier", 0}, {"menuIndex", 0}, {"trackIndex", 0}})(game);
         raceControllerScript* race = RaceIn(game);
         auto* scene = game.engine.CreateObject("mainSceneScript")->AddComponent<mainSceneScript>();
         scene->constants = &game.services.catalogue;
         for (int i = 0; i < 6; ++i) {
             GameObject* point = game.engine.CreateObject("Respawn" + std::to_string(i));
             point->transform().SetPosition({static_cast<float>(i) * 10.0f, 0.0f, 0.0f});
             scene->respawns.emplace_back(&point->transform());
         }
         game.Frames(1);
         race->playerPlace = 2;
         return [scene] { scene->OnPauseExitClick(true); };
     },
     {{"playerMoney", 5000}, {"menuIndex", 2}}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

struct CrashSafetyTest : ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(CrashSafetyTest, AKillAtAnyWriteLeavesAllOfThePurchaseOrNoneOfIt) {
    const Case& c = GetParam();
    testsupport::TempDir root("rustwing-crash");
    auto fresh = [&root](const std::string& name) {
        std::filesystem::path dir = root.path() / name;
        std::filesystem::create_directories(dir);
        return dir;
    };

    // Right after the purchase, before anything else could save, the file holds all of it.
    const std::filesystem::path whole = fresh("whole");
    const ChildRun run = RunChild(c, whole, -1);
    ASSERT_FALSE(run.killed);
    Values keys = c.written;
    if (keys.empty()) {
        for (const std::string& key : run.keysWritten) keys[key] = std::nullopt;
    }
    const Values after = Read(whole, keys);
    if (!c.written.empty()) {
        EXPECT_EQ(after, c.written) << Describe(after);
        // Nothing but the purchase's own keys is written, each once.
        std::vector<std::string> sorted = run.keysWritten;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::string> expected;
        for (const auto& entry : c.written) expected.push_back(entry.first);
        EXPECT_EQ(sorted, expected);
    }
    ASSERT_FALSE(run.keysWritten.empty());

    const std::filesystem::path unbought = fresh("before");
    ASSERT_TRUE(RunChild(c, unbought, 0).killed);
    const Values before = Read(unbought, keys);
    for (const auto& [key, value] : after) {
        EXPECT_NE(value, before.at(key)) << key << " is not changed by the purchase";
    }

    for (int n = 1; n <= static_cast<int>(run.keysWritten.size()); ++n) {
        SCOPED_TRACE("killed after write " + std::to_string(n) + " of " +
                     std::to_string(run.keysWritten.size()));
        const std::filesystem::path dir = fresh("kill" + std::to_string(n));
        ASSERT_TRUE(RunChild(c, dir, n).killed);
        const Values found = Read(dir, keys);
        EXPECT_TRUE(found == before || found == after)
            << "found " << Describe(found) << "\nbefore " << Describe(before) << "\nafter "
            << Describe(after);
    }
}

INSTANTIATE_TEST_SUITE_P(Purchases, CrashSafetyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

/*
 * Drives musicScript through an Engine frame by frame and watches which clip it plays, how its
 * clock runs and how many players survive a scene load. Clips are described to an AudioLibrary as
 * builder functions, and a player holds only their names; currentClip() stays null until it has a
 * finished clip to play. Tests configure a player before its first frame, then advance in steps of
 * 0.02 s. The clips last 0.1 s, so one is over in about five frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "game/garage/musicScript.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 50.0f;  // one physics step a frame

std::shared_ptr<AudioClip> Clip(const std::string& name, double seconds) {
    // Rounding keeps a product such as 0.1 times the sample rate from losing a sample to
    // floating-point error.
    const auto frames = static_cast<size_t>(std::llround(seconds * AudioClip::kSampleRate));
    return std::make_shared<AudioClip>(name, 1, std::vector<int16_t>(frames, 100));
}

struct MusicScriptTest : ::testing::Test {
    Engine engine{3};
    AudioLibrary library;

    void SetUp() override {
        engine.Provide<AudioLibrary>(&library);
        // Built before the test, so the clips are ready whenever the player asks.
        for (const char* name : {"a", "b", "c"}) {
            // The lambda copies only the pointer, which stays valid however late the build runs
            // because it points to a string literal.
            library.Define(name, [name] { return Clip(name, 0.1); });
            library.Get(name);
        }
        // Each load of this scene creates another player, which is what puts the duplicate
        // handling to the test.
        engine.scenes().Register("room", [this](SceneBuild&) { MakePlayer({"a", "b"}); });
    }
    musicScript* MakePlayer(std::vector<std::string> clips) {
        GameObject* object = engine.CreateObject("MusicPlayer");
        object->AddComponent<AudioSource>();
        auto* music = object->AddComponent<musicScript>();
        music->musicClips = std::move(clips);
        return music;
    }
    // Frames until the player has a clip playing.
    void RunUntilPlaying(const musicScript& music) {
        for (int i = 0; i < 5 && !music.currentClip(); ++i) engine.Frame(kFrame);
        ASSERT_TRUE(music.currentClip());
    }
    std::vector<musicScript*> Players() {
        std::vector<musicScript*> players;
        // The kept player outlives its scene while a new copy starts in the active one, so
        // counting players means searching both.
        for (Scene* scene : {&engine.scenes().activeScene(), &engine.scenes().persistentScene()}) {
            for (GameObject* root : scene->roots()) {
                for (musicScript* m : root->GetComponentsInChildren<musicScript>(true)) {
                    players.push_back(m);
                }
            }
        }
        return players;
    }
    // The names of the clips played over `switches` clip changes.
    std::multiset<std::string> Played(musicScript& music, int switches) {
        std::multiset<std::string> played;
        RunUntilPlaying(music);
        std::shared_ptr<AudioClip> last;
        // Only a change to a different clip counts, so the same clip twice in a row adds one
        // entry. The frame limit ends the loop when no change comes: for 30 switches it is 1200
        // frames, or 24 s of game time, and the result then holds fewer names than asked for.
        for (int i = 0; i < switches * 40 && static_cast<int>(played.size()) < switches; ++i) {
            if (music.currentClip() != last && music.currentClip()) {
                last = music.currentClip();
                played.insert(last->name());
            }
            engine.Frame(kFrame);
        }
        return played;
    }
};

}  // namespace

TEST_F(MusicScriptTest, TheFirstPlayerIsKeptAndLaterOnesRemoveThemselves) {
    engine.scenes().LoadScene("room");
    engine.Frame(kFrame);
    ASSERT_EQ(Players().size(), 1u);
    musicScript* first = Players().front();
    RunUntilPlaying(*first);
    const float playedBefore = first->musicPlaying->time();

    engine.scenes().LoadScene("room");
    // Two frames add 0.04 s to a 0.1 s clip that has only just begun, so the position can be
    // compared before the clip comes round again.
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    ASSERT_EQ(Players().size(), 1u);
    EXPECT_EQ(Players().front(), first);
    // The music went on: not restarted by the second garage.
    EXPECT_GT(first->musicPlaying->time(), playedBefore);
    // Nothing finds the copy while it waits to be removed.
    engine.scenes().LoadScene("room");
    engine.Frame(kFrame);
    EXPECT_EQ(engine.Find("MusicPlayer"), &first->gameObject());
}

TEST_F(MusicScriptTest, EveryClipOfTheListComesUp) {
    musicScript* music = MakePlayer({"a", "b"});
    const std::multiset<std::string> played = Played(*music, 30);
    EXPECT_GT(played.count("a"), 0u);
    // The last clip of the list is chosen too.
    EXPECT_GT(played.count("b"), 0u);
}

TEST_F(MusicScriptTest, OneClipRepeats) {
    musicScript* music = MakePlayer({"c"});
    RunUntilPlaying(*music);
    // Three and a half times the clip's 0.1 s: it has started over three times.
    for (int i = 0; i < 18; ++i) {
        engine.Frame(kFrame);
        EXPECT_TRUE(music->musicPlaying->isPlaying()) << "frame " << i;
    }
    EXPECT_EQ(music->currentClip()->name(), "c");
    // After 18 frames, 0.36 s have passed, so a value below 0.1 shows that the clock restarts with
    // each repeat.
    EXPECT_LT(music->timePlaying, 0.1f);
}

TEST_F(MusicScriptTest, TheMusicClockStopsWhileTheGameIsPaused) {
    musicScript* music = MakePlayer({"a"});
    RunUntilPlaying(*music);
    const float counted = music->timePlaying;
    engine.time().timeScale = 0.0f;
    // Ten frames would be 0.2 s at normal speed, twice the clip's length, so a clock that ignored
    // timeScale would show it. Nothing may be added, hence the exact comparison.
    for (int i = 0; i < 10; ++i) engine.Frame(kFrame);
    EXPECT_EQ(music->timePlaying, counted);
}

TEST_F(MusicScriptTest, MusicSwitchedOffPlaysNothing) {
    musicScript* music = MakePlayer({"a"});
    // Set before the first frame, so the player never gets to start. Clip "a" was requested in
    // SetUp, so silence here is not for want of a request.
    music->musicEnabled = 0;
    for (int i = 0; i < 20; ++i) engine.Frame(kFrame);
    EXPECT_FALSE(music->currentClip());
    EXPECT_FALSE(music->musicPlaying->isPlaying());
}

TEST_F(MusicScriptTest, ASilentRunMakesNoMusic) {
    // The tracks cost a core and a few hundred megabytes each: nobody hears a silent run's.
    engine.AddSystem<AudioSystem>(engine, AudioOutput::Silent);
    // Atomic because a builder can run on another thread. Unlike the clips in SetUp, "track" is
    // not requested here, so the count rises only if the player asks for it.
    std::atomic<int> made{0};
    library.Define("track", [&made] {
        ++made;
        return Clip("track", 0.1);
    });
    musicScript* music = MakePlayer({"track"});
    for (int i = 0; i < 20; ++i) engine.Frame(kFrame);
    EXPECT_EQ(made.load(), 0);
    EXPECT_FALSE(music->currentClip());
    EXPECT_FALSE(music->musicPlaying->isPlaying());
}

TEST_F(MusicScriptTest, AClipStillBeingMadeDoesNotHoldUpTheFrames) {
    std::promise<void> release;
    // The builder blocks on this until release is set. A shared_future can be copied, so the
    // lambda holding it can be copied too.
    std::shared_future<void> released = release.get_future().share();
    library.Define("slow", [released] {
        released.wait();
        return Clip("slow", 0.1);
    });
    musicScript* music = MakePlayer({"slow"});
    for (int i = 0; i < 10; ++i) engine.Frame(kFrame);  // would hang if a frame waited
    EXPECT_FALSE(music->currentClip());
    release.set_value();
    // The build finishes in real time, not game time, so each pass sleeps 1 ms; the loop allows at
    // least two seconds before giving up.
    for (int i = 0; i < 2000 && !music->currentClip(); ++i) {
        engine.Frame(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(music->currentClip());
    EXPECT_EQ(music->currentClip()->name(), "slow");
    EXPECT_TRUE(music->musicPlaying->isPlaying());
}

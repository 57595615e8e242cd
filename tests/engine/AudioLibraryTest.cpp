/*
 * Checks the store of named sounds, whose clips are built by functions registered in advance.
 * Define only keeps the function, Get runs it on the first request and shares the clip from then
 * on, and Prepare starts the build in the background so that a later Get waits for that one. A
 * stoppable build also receives a flag that is raised when the library is destroyed. Counters and
 * flags set inside the build functions show when and how often they run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioLibrary.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

std::shared_ptr<AudioClip> Tone(const std::string& name) {
    return AudioClip::FromFloat(name, 1, {0.0f, 0.5f, 0.0f});
}

TEST(AudioLibraryTest, KnowsWhatIsDefinedAndBuildsEachOnFirstRequest) {
    AudioLibrary library;
    EXPECT_TRUE(library.names().empty());
    int builds = 0;
    for (const char* name : {"tick", "boom", "hum"}) {
        // The name is captured by value, because the build runs after the loop has moved on to
        // other names.
        library.Define(name, [name, &builds] {
            ++builds;
            return Tone(name);
        });
    }
    // Names come back in alphabetical order, not in the order they were defined.
    EXPECT_EQ(library.names(), (std::vector<std::string>{"boom", "hum", "tick"}));
    for (const char* name : {"tick", "boom", "hum"}) EXPECT_FALSE(library.IsBuilt(name)) << name;
    EXPECT_EQ(builds, 0);

    auto tick = library.Get("tick");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->name(), "tick");
    EXPECT_TRUE(library.IsBuilt("tick"));
    EXPECT_EQ(library.Get("tick"), tick);  // built once, shared after
    EXPECT_FALSE(library.IsBuilt("boom"));
    EXPECT_EQ(builds, 1);
}

TEST(AudioLibraryTest, UnknownNameGivesNothingAndSaysSo) {
    // The sink has to exist before the request so that it receives the line.
    MemoryLogSink log;
    AudioLibrary library;
    EXPECT_EQ(library.Get("music4"), nullptr);
    EXPECT_FALSE(library.Knows("music4"));
    EXPECT_TRUE(log.Contains("Audio: no sound named 'music4'"));
}

TEST(AudioLibraryTest, ADefinitionReplacesAnEarlierOneOfTheSameName) {
    AudioLibrary library;
    library.Define("click", [] { return Tone("first"); });
    int builds = 0;
    library.Define("click", [&builds] {
        ++builds;
        return AudioClip::FromFloat("custom", 1, {0.0f, 0.5f, 0.0f});
    });
    EXPECT_EQ(builds, 0);
    // A clip keeps the name it was built with, which need not be the name it is stored under.
    EXPECT_EQ(library.Get("click")->name(), "custom");
    library.Get("click");
    EXPECT_EQ(builds, 1);
}

TEST(AudioLibraryTest, PreparedSoundIsBuiltOnceInTheBackground) {
    AudioLibrary library;
    int builds = 0;
    library.Define("beep", [&builds] {
        ++builds;  // read only after Get has waited for the build
        return AudioClip::FromFloat("beep", 1, {0.0f, 0.25f, 0.0f});
    });
    library.Prepare("beep");
    library.Prepare("beep");     // already on its way
    library.Prepare("unknown");  // ignored
    auto clip = library.Get("beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(library.IsBuilt("beep"));
    EXPECT_EQ(library.Get("beep"), clip);
    EXPECT_EQ(builds, 1);
}

TEST(AudioLibraryTest, AStoppableBuildStillRunningIsToldToStopWhenTheLibraryGoes) {
    // Both flags are atomic because the build sets them on another thread, and they stand outside
    // the block so that they outlive the library.
    std::atomic<bool> started{false};
    std::atomic<bool> sawStop{false};
    {
        AudioLibrary library;
        library.DefineStoppable("long", [&](const AudioLibrary::Stop& stop) {
            started = true;
            // Without the flag this build would never end, and neither would the test.
            while (!stop->load()) std::this_thread::yield();
            sawStop = true;
            return std::shared_ptr<AudioClip>();
        });
        library.Prepare("long");
        while (!started.load()) std::this_thread::yield();
        // Asking must not wait for the build: this one ends only when the library goes, so a
        // waiting IsBuilt would hang here.
        EXPECT_FALSE(library.IsBuilt("long"));
    }
    // Read straight after the block, so the library's destructor must wait for the build to finish
    // and not just raise the flag.
    EXPECT_TRUE(sawStop.load());
}

TEST(AudioLibraryTest, AStoppableBuildLeftAloneBuildsItsClip) {
    AudioLibrary library;
    library.DefineStoppable("long", [](const AudioLibrary::Stop& stop) {
        // The flag is there and lowered even when Get alone starts the build.
        return stop->load() ? nullptr : Tone("long");
    });
    auto clip = library.Get("long");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "long");
}

}  // namespace

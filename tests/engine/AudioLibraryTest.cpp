#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioLibrary.h"
#include "engine/core/Log.h"

using namespace engine;

TEST(AudioLibraryTest, KnowsTheGamesSoundsAndBuildsEachOnFirstRequest) {
    AudioLibrary library;
    const std::vector<std::string> expected = {"click",      "engine",     "explosion", "glass",
                                               "impactHard", "impactSoft", "music1",    "music2",
                                               "music3",     "squeal"};
    EXPECT_EQ(library.names(), expected);
    for (const std::string& name : expected) EXPECT_FALSE(library.IsBuilt(name)) << name;

    auto click = library.Get("click");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(library.IsBuilt("click"));
    EXPECT_EQ(library.Get("click"), click);  // built once, shared after
    EXPECT_FALSE(library.IsBuilt("music1"));
}

TEST(AudioLibraryTest, UnknownNameGivesNothingAndSaysSo) {
    MemoryLogSink log;
    AudioLibrary library;
    EXPECT_EQ(library.Get("music4"), nullptr);
    EXPECT_FALSE(library.Knows("music4"));
    EXPECT_TRUE(log.Contains("Audio: no sound named 'music4'"));
}

TEST(AudioLibraryTest, DefinedSoundReplacesTheBuiltIn) {
    AudioLibrary library;
    int builds = 0;
    library.Define("click", [&builds] {
        ++builds;
        return AudioClip::FromFloat("custom", 1, {0.0f, 0.5f, 0.0f});
    });
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(library.Get("click")->name(), "custom");
    library.Get("click");
    EXPECT_EQ(builds, 1);
}

// Music is streamed, and a stream plays once: every request gets one of its own.
TEST(AudioLibraryTest, MusicLastsAtLeastTheLengthAskedAndEachRequestGetsItsOwnStream) {
    AudioLibrary library(60.0f);
    const auto first = library.Get("music2");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isStreamed());
    EXPECT_GE(first->length(), 60.0f);
    EXPECT_EQ(first->channels(), 2);
    EXPECT_FALSE(library.IsBuilt("music2"));
    library.Prepare("music2");
    const auto second = library.Get("music2");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->frameCount(), first->frameCount());
    EXPECT_EQ(second->SampleAt(44100, 0), first->SampleAt(44100, 0));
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

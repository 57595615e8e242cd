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

TEST(AudioLibraryTest, MusicLastsAtLeastTheLengthAsked) {
    AudioLibrary library(60.0f);
    EXPECT_GE(library.Get("music2")->length(), 60.0f);
    EXPECT_EQ(library.Get("music2")->channels(), 2);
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

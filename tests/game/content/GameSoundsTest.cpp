/*
 * Defines the game's sounds in an empty library and looks at when clips come into being. Defining
 * a sound only records its name; an ordinary clip is built on the first Get, while music is handed
 * out as a new stream on each request and never counts as built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioLibrary.h"
#include "game/content/GameSounds.h"
#include "game/vehicle/GlassShatter.h"

using namespace engine;

namespace {

TEST(GameSoundsTest, DefinesEverySoundTheGameAndTheCarsAskForAndBuildsNoneUntilAsked) {
    AudioLibrary library;
    GameSounds::Define(library);
    const std::vector<std::string> expected = {"click",      "engine",     "explosion", "glass",
                                               "impactHard", "impactSoft", "music1",    "music2",
                                               "music3",     "squeal"};
    // The comparison includes order, so names() has to return them alphabetically, as listed
    // above.
    EXPECT_EQ(library.names(), expected);
    for (const std::string& name : expected) EXPECT_FALSE(library.IsBuilt(name)) << name;
    // The clips the engine's vehicle sounds and the car windows play.
    for (const char* name : {"engine", "squeal", "impactSoft", "impactHard"}) {
        EXPECT_TRUE(library.Knows(name)) << name;
    }
    EXPECT_TRUE(library.Knows(GlassShatter().crashSound));

    auto click = library.Get("click");
    ASSERT_NE(click, nullptr);
    EXPECT_GT(click->length(), 0.0f);
    // Asking for one clip must not build the others.
    EXPECT_FALSE(library.IsBuilt("music1"));
}

// Music is streamed, and a stream plays once: every request gets one of its own, the same
// track from its start.
TEST(GameSoundsTest, MusicIsStereoLastsAtLeastTheLengthAskedAndEachRequestGetsItsOwnStream) {
    AudioLibrary library;
    GameSounds::Define(library, 60.0f);
    const auto first = library.Get(GameSounds::kMusic[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isStreamed());
    EXPECT_GE(first->length(), 60.0f);
    EXPECT_EQ(first->channels(), 2);
    EXPECT_FALSE(library.IsBuilt(GameSounds::kMusic[1]));
    // Preparing a track must not make later requests share one stream, as the comparison of
    // pointers below shows.
    library.Prepare(GameSounds::kMusic[1]);
    const auto second = library.Get(GameSounds::kMusic[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->frameCount(), first->frameCount());
    // Equal length and an equal sample at the same position show that the second stream is the
    // same track, not a continuation of the first.
    EXPECT_EQ(second->SampleAt(44100, 0), first->SampleAt(44100, 0));
}

}  // namespace

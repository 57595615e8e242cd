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
    EXPECT_FALSE(library.IsBuilt("music1"));
}

TEST(GameSoundsTest, MusicIsStereoAndLastsAtLeastTheLengthAsked) {
    AudioLibrary library;
    GameSounds::Define(library, 60.0f);
    auto track = library.Get(GameSounds::kMusic[1]);
    ASSERT_NE(track, nullptr);
    EXPECT_GE(track->length(), 60.0f);
    EXPECT_EQ(track->channels(), 2);
}

}  // namespace

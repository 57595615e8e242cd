#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"

namespace {

// "o" an open track, "x" a closed one.
std::vector<track> Tracks(const std::string& pattern) {
    std::vector<track> tracks(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) tracks[i].isOpen = pattern[i] == 'o';
    return tracks;
}

}  // namespace

TEST(TrackSearchTest, StepsToTheNextOpenTrackWrappingRoundTheList) {
    const struct {
        const char* tracks;
        int from;
        int step;
        int expected;
    } cases[] = {
        {"oooo", 0, 1, 1},  {"oooo", 3, 1, 0},   // the last wraps to the first
        {"oooo", 0, -1, 3}, {"oooo", 2, -1, 1},  // the first wraps to the last
        {"oxxo", 0, 1, 3},  {"oxxo", 3, 1, 0},   // closed tracks are skipped
        {"oxxo", 0, -1, 3}, {"xoxx", 1, -1, 1},  // the only open track stays chosen
        {"xoxo", 0, 1, 1},  {"xoxo", 0, -1, 3},  // from a closed track (a stored choice)
        {"xxxx", 2, 1, 2},  {"xxxx", 2, -1, 2},  // nothing open: the search ends, no change
        {"oooo", 1, 0, 1},                       // no direction, no change
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextOpenTrack(Tracks(c.tracks), c.from, c.step), c.expected)
            << c.tracks << " from " << c.from << " step " << c.step;
    }
}

TEST(TrackSearchTest, AnEmptyListKeepsTheChoice) {
    EXPECT_EQ(NextOpenTrack({}, 0, 1), 0);
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/MipLevel.h"

namespace engine {
namespace {

std::vector<uint8_t> Grey(std::initializer_list<int> values) {
    std::vector<uint8_t> rgba;
    for (int v : values) rgba.insert(rgba.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 255});
    return rgba;
}

uint8_t RedAt(const Bitmap& b, int x, int y) {
    return b.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
}

TEST(MipLevelTest, HalvesEachSideDownToOneTexel) {
    struct Case {
        int width, height, nextWidth, nextHeight;
    } cases[] = {{8, 4, 4, 2}, {7, 5, 3, 2}, {1, 6, 1, 3},
                 {5, 1, 2, 1}, {1, 1, 1, 1}, {3, 3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 4, 9);
        const Bitmap next = NextMipLevel(pixels.data(), c.width, c.height);
        EXPECT_EQ(next.width, c.nextWidth);
        EXPECT_EQ(next.height, c.nextHeight);
        ASSERT_EQ(next.rgba.size(), static_cast<size_t>(c.nextWidth) * c.nextHeight * 4);
        // The shares of every source texel add up to one: an even colour stays the same.
        for (uint8_t value : next.rgba) EXPECT_EQ(value, 9);
    }
}

TEST(MipLevelTest, EvenSidesTakeTheRoundedMeanOfEachBlock) {
    // 4×2: blocks (10, 20, 30, 40) and (0, 1, 1, 1); 25 and 0.75 round to 25 and 1.
    const std::vector<uint8_t> pixels = Grey({10, 20, 0, 1, 30, 40, 1, 1});
    const Bitmap next = NextMipLevel(pixels.data(), 4, 2);
    ASSERT_EQ(next.width, 2);
    EXPECT_EQ(RedAt(next, 0, 0), 25);
    EXPECT_EQ(RedAt(next, 1, 0), 1);
    EXPECT_EQ(next.rgba[3], 255);
}

TEST(MipLevelTest, OddSidesShareTheMiddleTexel) {
    // 3 texels into 1: each counts a third; 5 into 2: the middle one half to each side.
    const std::vector<uint8_t> three = Grey({0, 30, 90});
    EXPECT_EQ(RedAt(NextMipLevel(three.data(), 3, 1), 0, 0), 40);
    const std::vector<uint8_t> five = Grey({0, 100, 50, 200, 250});
    const Bitmap next = NextMipLevel(five.data(), 5, 1);
    ASSERT_EQ(next.width, 2);
    EXPECT_EQ(RedAt(next, 0, 0), 50);   // (0 + 100 + 25) / 2.5
    EXPECT_EQ(RedAt(next, 1, 0), 190);  // (25 + 200 + 250) / 2.5
}

TEST(MipLevelTest, ReadsRowsApartByTheGivenPitch) {
    // A 2×2 picture inside rows of 3 pixels: the third column is not part of it.
    const std::vector<uint8_t> pixels = Grey({10, 20, 255, 30, 40, 255});
    const Bitmap next = NextMipLevel(pixels.data(), 2, 2, 3);
    ASSERT_EQ(next.width, 1);
    EXPECT_EQ(RedAt(next, 0, 0), 25);
}

TEST(MipLevelTest, NothingToHalveGivesNothing) {
    EXPECT_TRUE(NextMipLevel(nullptr, 4, 4).rgba.empty());
    const std::vector<uint8_t> pixels(16, 0);
    EXPECT_TRUE(NextMipLevel(pixels.data(), 0, 4).rgba.empty());
}

}  // namespace
}  // namespace engine

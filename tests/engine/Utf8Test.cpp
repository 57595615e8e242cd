/*
 * Checks the UTF-8 helpers on whole, broken and truncated text through tables of byte strings. The
 * first test counts code points, drops the last one and truncates to a number of them. The second
 * holds the validity check and the sanitizer to the same verdict on each row.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf8.h"

namespace engine {
namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    size_t codePoints;
    std::string afterPop;
};

// In broken text each byte that belongs to no whole sequence counts as one code point. So
// "a\xE2\x82" counts 3, and a pop takes off just the \x82.
TEST(Utf8Test, CountsAndPopsCodePointsEvenInBrokenText) {
    const Utf8Case cases[] = {
        {"empty", "", 0, ""},
        {"ascii", "abc", 3, "ab"},
        {"two-byte last", "a\xC3\xA9", 2, "a"},
        {"four-byte last", "a\xF0\x9F\x98\x80", 2, "a"},
        {"stray continuation last", "a\xC3\xA9\x80", 3, "a\xC3\xA9"},
        {"cut-off sequence last", "a\xE2\x82", 3, "a\xE2"},
        {"lone lead byte", "\xF0", 1, ""},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::CodePointCount(c.text), c.codePoints);
        std::string popped = c.text;
        utf8::PopBackCodePoint(popped);
        EXPECT_EQ(popped, c.afterPop);
    }
    // The "b" is joined on separately because a hex escape takes in all hex digits after it:
    // "\x80b" would be read as a single escape.
    const std::string smileThenB = std::string("a\xF0\x9F\x98\x80") + "b";
    EXPECT_EQ(utf8::TruncateCodePoints(smileThenB, 2), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::TruncateCodePoints("ab", 10), "ab");
}

// The protocol refuses what the input field would drop: one notion of well-formed for both.
TEST(Utf8Test, ValidityAndSanitizingAgreeOnEveryKindOfBrokenSequence) {
    const struct {
        const char* name;
        std::string text;
        bool valid;
        size_t badOffset;
    } cases[] = {
        {"long ascii", "abcdefghijklmnopq", true, 0},
        {"every length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, 0},
        {"overlong two-byte", "ok\xC0\xAF", false, 2},
        {"overlong three-byte", "\xE0\x80\xAF", false, 0},
        {"surrogate after ascii run", "abcdefghi\xED\xA0\x80", false, 9},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"cut short", "a\xE2\x82", false, 1},
        {"stray continuation", "\x80", false, 0},
        {"lead byte F5", "x\xF5\x80\x80\x80", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 999 matches no row's offset, so a failed check that leaves the offset unwritten is
        // caught.
        size_t bad = 999;
        EXPECT_EQ(utf8::IsValid(c.text, &bad), c.valid);
        if (!c.valid) {
            EXPECT_EQ(bad, c.badOffset);
        }
        // Sanitizing must leave valid text as it is and change broken text.
        EXPECT_EQ(utf8::Sanitize(c.text) == c.text, c.valid);
        EXPECT_TRUE(utf8::IsValid(utf8::Sanitize(c.text)));
    }
}

}  // namespace
}  // namespace engine

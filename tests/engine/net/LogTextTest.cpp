/*
 * Checks how EscapeForLog rewrites control characters and backslashes while leaving other text,
 * including non-ASCII letters, as it was.
 */
#include <gtest/gtest.h>

#include "engine/net/LogText.h"

namespace engine::net {
namespace {

TEST(LogTextTest, EveryControlCharacterIsWrittenOutAndNothingElseChanges) {
    // The NUL case passes its length, 5, since a string made from the bare literal would end after
    // three characters.
    const std::pair<std::string, std::string> cases[] = {
        {"plain Åsa \u2713", "plain Åsa \u2713"},
        {"a\nb", "a\\nb"},
        {"a\rb", "a\\rb"},
        {"a\x1b[2Jb", "a\\e[2Jb"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},  // so a written-out \n cannot be forged
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009B2J"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
    };
    for (const auto& [text, escaped] : cases) {
        SCOPED_TRACE(escaped);
        EXPECT_EQ(EscapeForLog(text), escaped);
    }
}

}  // namespace
}  // namespace engine::net

/*
 * Opens links with and without a handler and reads the outcome back from an in-memory log, which
 * is created before Open so that it can catch the line.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"

using namespace engine;

TEST(OpenUrlTest, WithoutAHandlerTheLinkIsOnlyLogged) {
    MemoryLogSink log;
    OpenUrl opener;
    opener.Open("https://example.org/rustwing");
    EXPECT_TRUE(log.Contains("Open URL https://example.org/rustwing"));
}

TEST(OpenUrlTest, TheHandlerGetsTheLinkAndAFailureIsReported) {
    MemoryLogSink log;
    OpenUrl opener;
    std::string opened;
    opener.handler = [&](const std::string& url, std::string& error) {
        opened = url;
        error = "no browser";
        return false;
    };
    opener.Open("https://example.org/a");
    EXPECT_EQ(opened, "https://example.org/a");
    // An ASSERT, because calling back() on an empty container is undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().level, LogLevel::Warning);
    EXPECT_EQ(log.lines.back().text, "Could not open https://example.org/a: no browser");
}

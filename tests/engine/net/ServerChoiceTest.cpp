/*
 * Feeds a table of server addresses to ParseServerChoice and checks that each one gives the
 * expected host and port, or is refused with an error text that is not empty.
 */
#include <gtest/gtest.h>

#include "engine/net/ServerChoice.h"

namespace engine::net {
namespace {

TEST(ServerChoiceTest, ReadsHostAndPortOrRefusesWithAReason) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Port 1 is still accepted, while 0 and 65536, one past what uint16_t can hold, are refused.
    const Case cases[] = {
        {"192.168.1.20:27961", true, "192.168.1.20", 27961},
        {"games.example.org", true, "games.example.org", kDefaultServerPort},
        {"localhost:1", true, "localhost", 1},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:27x", false, "", 0},
        {"host:", false, "", 0},
        {":27960", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        std::string error;
        const auto choice = ParseServerChoice(test.text, error);
        // Stops here on a mismatch, since choice is dereferenced further down.
        ASSERT_EQ(choice.has_value(), test.ok) << error;
        if (!test.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(choice->host, test.host);
        EXPECT_EQ(choice->port, test.port);
        EXPECT_FALSE(choice->embeddedDefault);
    }
}

}  // namespace
}  // namespace engine::net

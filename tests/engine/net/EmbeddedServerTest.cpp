/*
 * Tests starting a server inside the game's process, with real clients connecting to it. Each test
 * takes a free port, starts the server there and polls its clients until the expected event
 * arrives. The returned pointer owns the server: while it is held, a second start on that port
 * yields null, and resetting it tells the clients of the shutdown.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/net/EmbeddedServer.h"
#include "tests/engine/net/NetTestSupport.h"

namespace engine::net::testing {
namespace {

// Starts a server on port 0 to have the system choose a port. The probe is destroyed on return,
// which releases the port for the caller.
uint16_t FreePort() {
    ServerSettings settings;
    settings.port = 0;
    RoomServer probe(settings);
    std::string error;
    EXPECT_TRUE(probe.Start(error)) << error;
    return probe.Port();
}

// Polls only the client, so the server must make progress without help from this thread.
bool PollUntil(Client& client, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        if (done()) return true;
        std::this_thread::yield();
    }
    return done();
}

TEST(EmbeddedServerTest, StartsWhenNoneAnswersAndServesItsGameVersion) {
    const uint16_t port = FreePort();
    std::string note;
    auto server = StartEmbeddedServerIfNoneAnswers(port, kVersion, &note);
    ASSERT_NE(server, nullptr) << note;
    EXPECT_EQ(server->Port(), port);

    Recorder events;
    Client client;
    client.SetGameVersion(kVersion);
    client.AddListener(&events);
    ConnectSettings settings;
    settings.port = port;
    ASSERT_TRUE(client.ConnectWithSettings(settings));
    ASSERT_TRUE(PollUntil(client, [&] { return events.connected == 1; }));
    ASSERT_TRUE(client.CreateRoom("R", RoomOptions{}));
    EXPECT_TRUE(PollUntil(client, [&] { return client.IsInRoom(); }));

    // A second game on the same machine finds the first one's server and starts none.
    std::string second;
    // The first server is still held above, so this call gets an answer on the port and returns
    // null with the reason in the note.
    EXPECT_EQ(StartEmbeddedServerIfNoneAnswers(port, kVersion, &second), nullptr);
    EXPECT_NE(second.find("answers"), std::string::npos) << second;

    Recorder otherEvents;
    Client other;
    other.SetGameVersion("Rustwing.9.9");
    other.AddListener(&otherEvents);
    ASSERT_TRUE(other.ConnectWithSettings(settings));
    ASSERT_TRUE(PollUntil(other, [&] { return !otherEvents.disconnects.empty(); }));
    EXPECT_EQ(otherEvents.disconnects[0].first, DisconnectCause::VersionMismatch);
    client.RemoveListener(&events);
    other.RemoveListener(&otherEvents);
}

TEST(EmbeddedServerTest, StoppingTheServerTellsItsClients) {
    const uint16_t port = FreePort();
    auto server = StartEmbeddedServerIfNoneAnswers(port, kVersion);
    ASSERT_NE(server, nullptr);
    Recorder events;
    Client client;
    client.SetGameVersion(kVersion);
    client.AddListener(&events);
    ConnectSettings settings;
    settings.port = port;
    ASSERT_TRUE(client.ConnectWithSettings(settings));
    ASSERT_TRUE(PollUntil(client, [&] { return events.connected == 1; }));
    // The destructor says goodbye while the client keeps polling on this thread.
    std::thread stopper([&] { server.reset(); });
    const bool told = PollUntil(client, [&] { return !events.disconnects.empty(); });
    // Joined before the assertion, because a failed ASSERT returns at once and destroying a thread
    // that is still joinable ends the whole program.
    stopper.join();
    ASSERT_TRUE(told);
    EXPECT_EQ(events.disconnects[0].first, DisconnectCause::ServerShutdown);
    client.RemoveListener(&events);
}

}  // namespace
}  // namespace engine::net::testing

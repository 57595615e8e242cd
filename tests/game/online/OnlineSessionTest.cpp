/*
 * Checks when going online starts a server inside the game and when it only connects to one. Both
 * tests build sessions from a ServerChoice, call GoOnline, then drive the sessions by hand through
 * PollUntil, since no frame loop runs here. Log output to stderr is switched off during each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/online/OnlineSession.h"

namespace {

// A port of this test process's own, so parallel test runs do not meet.
uint16_t TestPort() {
    // Ranges from 41000 to 42999: process id 12345 gives 41345.
    return static_cast<uint16_t>(41000 + getpid() % 2000);
}

// Gives each session a turn before testing the condition, and spins without sleeping until it
// holds or the limit passes.
bool PollUntil(const std::function<bool()>& done, std::initializer_list<OnlineSession*> sessions,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (OnlineSession* session : sessions) session->OnInput();
        if (done()) return true;
    }
    return false;
}

}  // namespace

TEST(OnlineSessionTest, TheFirstToGoOnlineHostsTheServerAndTheNextUsesIt) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine engine;
    engine::net::ServerChoice choice;
    choice.port = TestPort();

    OnlineSession host(engine, choice);
    ASSERT_TRUE(host.GoOnline("Host"));
    EXPECT_TRUE(host.hostsEmbeddedServer());
    // The guest may only start once the host is connected, or it could find no server answering.
    ASSERT_TRUE(PollUntil([&] { return host.client().IsConnected(); }, {&host}));

    // Another game on the same machine finds the server answering and joins it.
    OnlineSession guest(engine, choice);
    ASSERT_TRUE(guest.GoOnline("Guest"));
    EXPECT_FALSE(guest.hostsEmbeddedServer());
    EXPECT_TRUE(PollUntil([&] { return guest.client().IsConnected(); }, {&host, &guest}));
    engine::Log::SetStderrEnabled(true);
}

TEST(OnlineSessionTest, AChosenServerIsNeverStartedByTheGame) {
    engine::Log::SetStderrEnabled(false);
    engine::Engine engine;
    engine::net::ServerChoice choice;
    // Shifted to 43000–44999, clear of every port the first test can use.
    choice.port = static_cast<uint16_t>(TestPort() + 2000);
    choice.embeddedDefault = false;
    choice.origin = "--server";
    OnlineSession session(engine, choice);
    session.GoOnline("Player");
    EXPECT_FALSE(session.hostsEmbeddedServer());
    // Nobody answers there: the connection ends disconnected, not connected.
    EXPECT_FALSE(PollUntil([&] { return session.client().IsConnected(); }, {&session},
                           std::chrono::milliseconds(1000)));
    engine::Log::SetStderrEnabled(true);
}

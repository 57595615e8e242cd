#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/net/Client.h"

// The lobby's words and bounds: what the status line says, why a request was turned down, and
// what the chat and the creation form accept.
namespace LobbyRules {

// A failed connection is tried again after 0.5 s, then 1, 2, 4 and 8 s, and every 8 s after
// that; a connection that reaches the server starts the count again.
class ReconnectBackoff {
  public:
    static constexpr double kFirstDelay = 0.5;
    static constexpr double kLongestDelay = 8.0;

    // The wait before the next attempt, after one more failure.
    double NextDelay();
    void Reset() { next_ = kFirstDelay; }

  private:
    double next_ = kFirstDelay;
};

// What the connection is doing, for the status line.
struct ConnectionView {
    bool serviceAvailable = true;  // the game has an online service at all
    engine::net::ClientState state = engine::net::ClientState::Disconnected;
    // Waiting to try again after a failed connection, this many seconds from now.
    bool retryPending = false;
    double retryInSeconds = 0;
    engine::net::DisconnectCause lastFailure = engine::net::DisconnectCause::ConnectFailed;
};

// "Connecting…", "Connected", "Server not reachable, retrying in 4 s" and the like.
std::string StatusText(const ConnectionView& view);
// Whole seconds shown for a wait: rounded up, at least 1.
int RetrySecondsShown(double seconds);

// The words the lobby shows for a create or join the server turned down.
std::string RefusalText(const engine::net::Refusal& refusal);

// The chat line everyone sees: "Player12: hello".
std::string ChatLine(const std::string& nickname, const std::string& message);
// Why a message is not sent, or nothing when it may go (the empty text is not sent either, but
// silently).
std::optional<std::string> ChatMessageRefusal(const std::string& message);
// Why a room name is not sent, or nothing when it may go (the empty name goes: the service
// names the room).
std::optional<std::string> RoomNameRefusal(const std::string& name);
// How many of the oldest chat rows go so that the newest fit.
size_t ChatRowsToDrop(size_t rows);

}  // namespace LobbyRules

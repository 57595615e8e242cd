#pragma once

namespace engine {
class Engine;
namespace net {
class Client;
}
}  // namespace engine
class OnlineSession;

// The run's one connection, as the lobby's components reach it. Null without an online
// service (a game built or started without one); the lobby then says so and does nothing.
namespace LobbyService {
OnlineSession* Session(const engine::Engine& engine);
engine::net::Client* Client(const engine::Engine& engine);
}  // namespace LobbyService

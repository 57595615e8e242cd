#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/RoomServer.h"

namespace engine::net {

// The room server running on a thread of its own inside the game, on loopback: the default when
// no server is set up. Stops when destroyed.
class EmbeddedServer {
  public:
    // Binds settings' address and starts the thread; null and error set when it cannot bind.
    static std::unique_ptr<EmbeddedServer> Start(ServerSettings settings, std::string& error);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    uint16_t Port() const { return port_; }

  private:
    explicit EmbeddedServer(std::unique_ptr<RoomServer> server);
    void Run();

    std::unique_ptr<RoomServer> server_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Whether a room server answers a connection on host:port within timeoutMs.
bool ServerAnswers(const std::string& host, uint16_t port, uint32_t timeoutMs);

// Starts an embedded server on port serving gameVersion, unless something already holds that
// port (a server the game will then use). It listens on loopback, or on bindAddress when given
// (every interface, "0.0.0.0", to host players on the local network). Null when none was
// started; note then says why ("a server answers on ...", or what went wrong).
std::unique_ptr<EmbeddedServer> StartEmbeddedServerIfNoneAnswers(
    uint16_t port, const std::string& gameVersion, std::string* note = nullptr,
    const std::string& bindAddress = "127.0.0.1");

}  // namespace engine::net

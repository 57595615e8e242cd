#pragma once

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/net/Client.h"
#include "engine/net/ServerChoice.h"

namespace engine::net {
class EmbeddedServer;
}

// The game's one connection to the room service, for the whole run. Going online starts the
// game's own room server on loopback first when the default server is chosen and none answers
// there, so online play works on one machine and on a LAN without a dedicated server. The
// connection's messages are handled every frame; a level the service loads holds the incoming
// messages until that scene is up.
class OnlineSession : public engine::EngineSystem {
  public:
    // The game version peers must share to meet.
    static constexpr const char* kGameVersion = "Rustwing.0.1";

    OnlineSession(engine::Engine& engine, engine::net::ServerChoice choice);
    ~OnlineSession() override;

    // Connects (asynchronously; the client's callbacks tell how it went) as nickname. Starts the
    // embedded server first where the choice asks for it. False when the request could not go.
    bool GoOnline(const std::string& nickname);
    engine::net::Client& client() { return client_; }
    const engine::net::ServerChoice& choice() const { return choice_; }
    // Whether this run started the embedded server.
    bool hostsEmbeddedServer() const { return embedded_ != nullptr; }
    // The next level the service loads comes that many seconds (of frames) late, as on a slow
    // device; the connection's messages wait meanwhile, as they do while a scene loads. For tests.
    void DelayNextLevelLoad(double seconds) { nextLoadDelay_ = seconds; }

    void OnInput() override;
    void OnSceneActivated(engine::Scene& scene) override;

  private:
    engine::Engine& engine_;
    engine::net::ServerChoice choice_;
    engine::net::Client client_;
    std::unique_ptr<engine::net::EmbeddedServer> embedded_;
    double nextLoadDelay_ = 0.0;
    std::string delayedScene_;
    double delayedUntil_ = 0.0;  // unscaled engine time
};

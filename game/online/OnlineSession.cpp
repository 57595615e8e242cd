/*
 * Owns the client connection and, where needed, a room server inside this process. GoOnline
 * settles the server and port and then sends the connect request; OnInput polls the client each
 * frame. When the service asks for a level, the loader holds incoming messages and loads the scene
 * at once or after a set delay, and OnSceneActivated lets the messages flow again.
 */
#include "game/online/OnlineSession.h"

#include "engine/core/Log.h"
#include "engine/net/EmbeddedServer.h"

OnlineSession::OnlineSession(engine::Engine& engine, engine::net::ServerChoice choice)
    : engine_(engine), choice_(std::move(choice)) {
    client_.SetGameVersion(kGameVersion);
    client_.SetOfflineMode(false);
    client_.SetAutomaticSceneSync(false);
    client_.SetLevelLoader([this](const std::string& scene) {
        // Messages wait until the scene is up (OnSceneActivated).
        client_.HoldIncoming();
        // The delay serves one load only and runs on unscaled time: with 2 seconds set at time 10,
        // the scene loads at the first OnInput from 12 on.
        if (nextLoadDelay_ > 0.0) {
            delayedScene_ = scene;
            delayedUntil_ = engine_.time().unscaledTime + nextLoadDelay_;
            nextLoadDelay_ = 0.0;
            return;
        }
        engine_.scenes().LoadScene(scene);
    });
}

OnlineSession::~OnlineSession() {
    // Members are destroyed after this body, so an embedded server is still running while the
    // client disconnects.
    client_.Disconnect();
}

bool OnlineSession::GoOnline(const std::string& nickname) {
    if (client_.IsConnected()) return true;
    // A server started by an earlier call is kept and used again.
    if (choice_.embeddedDefault && !embedded_) {
        std::string note;
        embedded_ = engine::net::StartEmbeddedServerIfNoneAnswers(
            choice_.port, kGameVersion, &note, choice_.hostOnLan ? "0.0.0.0" : "127.0.0.1");
        if (embedded_) {
            engine::Log::Info("Started the game's own room server on port " +
                              std::to_string(embedded_->Port()));
        } else if (!note.empty()) {
            engine::Log::Info(note);
        }
    }
    client_.SetNickname(nickname);
    engine::net::ConnectSettings settings;
    settings.host = choice_.host;
    // The embedded server's own port takes precedence over the chosen one.
    settings.port = embedded_ ? embedded_->Port() : choice_.port;
    return client_.ConnectWithSettings(settings);
}

void OnlineSession::OnInput() {
    if (!delayedScene_.empty() && engine_.time().unscaledTime >= delayedUntil_) {
        engine_.scenes().LoadScene(delayedScene_);
        delayedScene_.clear();
    }
    client_.Poll();
}

void OnlineSession::OnSceneActivated(engine::Scene&) {
    if (client_.IsHoldingIncoming()) client_.ResumeIncoming();
}

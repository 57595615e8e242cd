/*
 * Runs a RoomServer on its own thread and decides whether one is needed on a port. Start binds on
 * the caller's thread, so a bind failure is reported at once; after that the new thread services
 * the server until the destructor sets stop_ and joins. StartEmbeddedServerIfNoneAnswers tries to
 * bind first and turns to ServerAnswers only to explain a failure.
 */
#include "engine/net/EmbeddedServer.h"

#include <chrono>
#include <cstdio>

#include "engine/net/EnetSupport.h"

namespace engine::net {

std::unique_ptr<EmbeddedServer> EmbeddedServer::Start(ServerSettings settings, std::string& error) {
    auto server = std::make_unique<RoomServer>(std::move(settings));
    if (!server->Start(error)) return nullptr;
    return std::unique_ptr<EmbeddedServer>(new EmbeddedServer(std::move(server)));
}

// The thread starts in the body, once every member it reads is constructed. port_ is copied
// beforehand, so Port() never touches the server while the thread uses it.
EmbeddedServer::EmbeddedServer(std::unique_ptr<RoomServer> server)
    : server_(std::move(server)), port_(server_->Port()) {
    thread_ = std::thread([this] { Run(); });
}

EmbeddedServer::~EmbeddedServer() {
    // The flag is seen between Service calls, so the join waits for the current call and for Stop.
    // Without the join, destroying a running std::thread would terminate the process.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void EmbeddedServer::Run() {
    while (!stop_) server_->Service(5);
    server_->Stop();
}

bool ServerAnswers(const std::string& host, uint16_t port, uint32_t timeoutMs) {
    ENetAddress address;
    std::string error;
    // This also starts ENet, so it must come before the host is created.
    if (!ResolveAddress(host, port, address, error)) return false;
    ENetHost* probe = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!probe) return false;
    ENetPeer* peer = enet_host_connect(probe, &address, kChannelCount, 0);
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ENetEvent event;
    // Waits in slices of 10 ms so that the deadline is checked often. A disconnect event ends the
    // wait early, as a refusal.
    while (peer && !answered && std::chrono::steady_clock::now() < deadline) {
        if (enet_host_service(probe, &event, 10) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) answered = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
        }
    }
    if (answered) {
        // The immediate form sends the notice right away; a queued one would be lost when the host
        // is destroyed next.
        enet_peer_disconnect_now(peer, static_cast<uint32_t>(DisconnectCause::ClientDisconnect));
    }
    enet_host_destroy(probe);
    return answered;
}

std::unique_ptr<EmbeddedServer> StartEmbeddedServerIfNoneAnswers(uint16_t port,
                                                                 const std::string& gameVersion,
                                                                 std::string* note,
                                                                 const std::string& bindAddress) {
    ServerSettings settings;
    settings.bindAddress = bindAddress;
    settings.port = port;
    settings.gameVersions = {gameVersion};
    settings.serverName = "embedded";
    // The game's own thread owns the log; the embedded server writes its lines straight out.
    settings.log = [](const std::string& line) {
        std::fprintf(stderr, "server: %s\n", line.c_str());
    };
    std::string error;
    // A free port means nothing listens there: binding it is the quickest test.
    if (auto server = EmbeddedServer::Start(settings, error)) {
        if (note)
            *note = "started the embedded server on " + bindAddress + ":" + std::to_string(port);
        return server;
    }
    // The probe can hold the caller for about half a second, so it runs only when a note is
    // wanted.
    if (note) {
        *note = ServerAnswers("127.0.0.1", port, 500)
                    ? "a server answers on 127.0.0.1:" + std::to_string(port)
                    : "127.0.0.1:" + std::to_string(port) + " is taken but nothing answers (" +
                          error + ")";
    }
    return nullptr;
}

}  // namespace engine::net

#include "engine/net/RoomServer.h"

#include <algorithm>
#include <chrono>

#include "engine/net/EnetSupport.h"
#include "engine/net/LogText.h"
#include "engine/net/MessageForms.h"
#include "engine/net/RoomServerClient.h"
#include "engine/net/protocol/StreamCodec.h"

namespace engine::net {
namespace {

// Peers beyond maxClients are still accepted by ENet, so they can be told the server is full.
constexpr size_t kSparePeers = 16;
// ENet itself drops packets far over the message limit before buffering them; packets a little
// over it reach the decoder, which names the fault.
constexpr size_t kPacketSizeFactor = 2;
constexpr size_t kMaxWaitingBytes = 1024 * 1024;
constexpr size_t kMaxEventsPerPass = 20000;
// The socket's own buffers: a burst of joins arrives faster than one pass reads it, and what
// does not fit is lost and sent again only after a wait. Not more: updates waiting there when
// the server falls behind are late ones. The system may grant less (or twice this).
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

bool IsPropertyWrite(MessageType type) {
    return type == MessageType::SetRoomProperties || type == MessageType::SetPlayerProperties ||
           type == MessageType::SetRoomFlags || type == MessageType::SetNickname;
}

}  // namespace

RoomServer::RoomServer(ServerSettings settings)
    : settings_(std::move(settings)),
      rules_(settings_.bounds, settings_.lobbyUpdateSeconds, settings_.directory, *this),
      linkRandom_(settings_.testLink.seed) {}

RoomServer::~RoomServer() {
    Stop();
}

bool RoomServer::Start(std::string& error) {
    if (host_) return true;
    ENetAddress address;
    if (!ResolveAddress(settings_.bindAddress, settings_.port, address, error)) return false;
    host_ = enet_host_create(&address, settings_.maxClients + kSparePeers, kChannelCount, 0, 0);
    if (!host_) {
        error = "cannot listen on " + settings_.bindAddress + ":" + std::to_string(settings_.port) +
                " (is another server using it?)";
        return false;
    }
    host_->maximumPacketSize = settings_.limits.maxMessageBytes * kPacketSizeFactor;
    host_->maximumWaitingData = kMaxWaitingBytes;
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
    ENetAddress bound;
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : settings_.port;
    stats_ = {};
    Log("listening on " + settings_.bindAddress + ":" + std::to_string(port_));
    if (settings_.directory) {
        if (!settings_.directory->Start(error)) {
            enet_host_destroy(host_);
            host_ = nullptr;
            return false;
        }
        Log("directory: " + std::string(DirectoryStateName(settings_.directory->State())) +
            ", as " + settings_.directory->ServerId() + " at " +
            settings_.directory->PublicAddress());
    }
    return true;
}

void RoomServer::Stop() {
    if (!host_) return;
    // In the order they connected.
    std::vector<uint32_t> ids;
    ids.reserve(clients_.size());
    for (const auto& [id, client] : clients_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids) {
        Client& client = *clients_.at(id);
        if (!client.closing) CutOff(client, DisconnectCause::ServerShutdown, "the server stops");
    }
    // Give the goodbyes a moment to leave; whoever has not answered by then is dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    ENetEvent event;
    while (!clients_.empty() && std::chrono::steady_clock::now() < deadline) {
        if (enet_host_service(host_, &event, 10) > 0) {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) OnDisconnect(event.peer);
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    if (settings_.directory) {
        settings_.directory->Stop();
        rules_.PollDirectory();
    }
    clients_.clear();
    rules_.Clear();
    delayed_.clear();
    sources_.clear();
    helloDue_.clear();
    closingDue_.clear();
    dropSoon_.clear();
    Log("stopped");
}

ServerStats RoomServer::Stats() const {
    ServerStats stats = stats_;
    stats.clients = clients_.size();
    const RoomRules::Counts counts = rules_.Count();
    stats.rooms = counts.rooms;
    stats.playersInRooms = counts.playersInRooms;
    stats.directoryRooms = counts.directoryRooms;
    stats.directoryPlayers = counts.directoryPlayers;
    if (settings_.directory) stats.directory = DirectoryStateName(settings_.directory->State());
    return stats;
}

void RoomServer::Service(uint32_t timeoutMs) {
    if (!host_) return;
    ENetEvent event;
    size_t handled = 0;
    int result = enet_host_service(host_, &event, WaitBeforeDelayed(timeoutMs));
    while (result > 0) {
        HandleEvent(event);
        if (++handled >= kMaxEventsPerPass) break;
        result = enet_host_service(host_, &event, 0);
    }
    SendDelayedStreams();
    FinishPass();
    enet_host_flush(host_);
}

void RoomServer::FinishPass() {
    rules_.PollDirectory();
    DropStalledAndClosed();
    CloseSilentConnections();
    rules_.PublishChanged();
    rules_.FlushLobbies(Now());
    DropStalledAndClosed();
    SweepSources();
}

void RoomServer::HandleEvent(ENetEvent& event) {
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnect(event.peer);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            if (auto* client = static_cast<Client*>(event.peer->data)) {
                received_ = event.packet;
                OnReceive(*client, event.channelID, event.packet->data, event.packet->dataLength);
                received_ = nullptr;
            }
            // Still held when it was passed on: ENet frees it once sent.
            if (event.packet->referenceCount == 0) enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void RoomServer::OnConnect(ENetPeer* peer) {
    char host[64] = {};
    if (enet_address_get_host_ip(&peer->address, host, sizeof host) != 0) host[0] = '?';
    AddClient(peer, AddressText(peer->address), host);
}

RoomServer::Client& RoomServer::AddClient(ENetPeer* peer, const std::string& address,
                                          const std::string& host) {
    const double now = Now();
    auto client = std::make_unique<Client>();
    client->id = nextClientId_++;
    client->peer = peer;
    client->address = address;
    client->host = host;
    client->connectedAt = now;
    helloDue_.emplace_back(now + settings_.bounds.helloSeconds, client->id);
    const ClientBounds& bounds = settings_.bounds;
    client->messages.Reset(bounds.messagesPerSecond, bounds.messageBurst, now);
    client->bytes.Reset(bounds.bytesPerSecond, bounds.byteBurst, now);
    client->propertyWrites.Reset(bounds.propertyWritesPerSecond, bounds.propertyWriteBurst, now);
    if (peer) peer->data = client.get();
    Client& added = *client;
    clients_[added.id] = std::move(client);
    auto& source = sources_[host];
    if (!source) {
        source = std::make_unique<Source>();
        source->logLines.Reset(bounds.logLinesPerSecond, bounds.logLineBurst, now);
    }
    ++source->connections;
    LogFor(added, "client " + std::to_string(added.id) + " connected from " + added.address);
    if (clients_.size() > settings_.maxClients) {
        CutOff(added, DisconnectCause::ServerFull,
               "the server is full (" + std::to_string(settings_.maxClients) + " clients)");
    } else if (source->connections > settings_.maxConnectionsPerAddress) {
        CutOff(added, DisconnectCause::ServerFull,
               "too many connections from this address (at most " +
                   std::to_string(settings_.maxConnectionsPerAddress) + ")");
    }
    return added;
}

void RoomServer::OnDisconnect(ENetPeer* peer) {
    auto* client = static_cast<Client*>(peer->data);
    if (!client) return;
    RemoveClient(*client);
}

void RoomServer::RemoveClient(Client& client) {
    if (client.peer) client.peer->data = nullptr;
    client.peer = nullptr;
    rules_.Disconnect(client.id, "disconnected");
    LogFor(client, Who(client) + " disconnected");
    rules_.Forget(client.id);
    auto source = sources_.find(client.host);
    if (source != sources_.end() && source->second->connections > 0) {
        --source->second->connections;
    }
    clients_.erase(client.id);
}

uint32_t RoomServer::AttachLocal(const std::string& address, LocalSink sink) {
    Client& client = AddClient(nullptr, address, address);
    client.sink = std::move(sink);
    return client.id;
}

void RoomServer::ReceiveLocal(uint32_t id, uint8_t channel, std::span<const uint8_t> bytes) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second->peer) return;
    OnReceive(*it->second, channel, bytes.data(), bytes.size());
}

void RoomServer::OnReceive(Client& client, uint8_t channel, const uint8_t* data, size_t size) {
    if (client.closing) return;
    ++stats_.messagesIn;
    stats_.bytesIn += size;
    const double now = Now();
    // Both buckets are charged, so neither many small nor a few huge messages get through.
    const bool withinMessages = client.messages.Take(1.0, now);
    const bool withinBytes = client.bytes.Take(static_cast<double>(size), now);
    if (!withinMessages || !withinBytes) {
        CutOff(client, DisconnectCause::Flooding,
               withinMessages ? "too many bytes per second" : "too many messages per second");
        return;
    }
    const std::span<const uint8_t> bytes(data, size);
    if (IsStreamMessage(PeekMessageType(bytes))) {
        if (size > settings_.limits.maxMessageBytes) {
            CutOff(client, DisconnectCause::ProtocolError,
                   "a stream update of " + std::to_string(size) + " bytes is over the limit of " +
                       std::to_string(settings_.limits.maxMessageBytes));
        } else if (PeekMessageType(bytes) != static_cast<uint16_t>(MessageType::StreamState)) {
            CutOff(client, DisconnectCause::ProtocolError,
                   "StateUpdate is not a message a client sends");
        } else if (!client.welcomed) {
            CutOff(client, DisconnectCause::ProtocolError, "the first message must be Hello");
        } else {
            OnStreamState(client, bytes);
        }
        return;
    }
    Message message;
    try {
        DecodeMessage(bytes, message, settings_.limits);
    } catch (const DecodeError& e) {
        CutOff(client, DisconnectCause::ProtocolError, std::string("bad message: ") + e.what());
        return;
    }
    if (!IsClientMessage(message.type)) {
        CutOff(client, DisconnectCause::ProtocolError,
               "message type " + std::to_string(message.type) + " (" +
                   MessageTypeName(message.type) + ") is not one a client sends");
        return;
    }
    if (auto problem = CheckMessage(message)) {
        CutOff(client, DisconnectCause::ProtocolError, "bad message: " + *problem);
        return;
    }
    const auto type = static_cast<MessageType>(message.type);
    if (IsPropertyWrite(type) && !client.propertyWrites.Take(1.0, now)) {
        CutOff(client, DisconnectCause::Flooding, "too many property writes per second");
        return;
    }
    if (channel == kStreamChannel) {
        CutOff(client, DisconnectCause::ProtocolError,
               std::string(MessageTypeName(message.type)) + " must come on the reliable channel");
        return;
    }
    if (!client.welcomed && type != MessageType::Hello) {
        CutOff(client, DisconnectCause::ProtocolError, "the first message must be Hello");
        return;
    }
    Dispatch(client, message);
}

void RoomServer::Dispatch(Client& client, const Message& message) {
    const uint32_t id = client.id;
    const List& fields = message.fields;
    switch (static_cast<MessageType>(message.type)) {
        case MessageType::Hello:
            OnHello(client, msg::Read<msg::Hello>(fields));
            break;
        case MessageType::SetNickname:
            rules_.Handle(id, msg::Read<msg::SetNickname>(fields));
            break;
        case MessageType::JoinLobby:
            rules_.Handle(id, msg::JoinLobby{});
            break;
        case MessageType::CreateRoom:
            rules_.Handle(id, msg::Read<msg::CreateRoom>(fields));
            break;
        case MessageType::JoinRoom:
            rules_.Handle(id, msg::Read<msg::JoinRoom>(fields));
            break;
        case MessageType::LeaveRoom:
            rules_.Handle(id, msg::LeaveRoom{});
            break;
        case MessageType::SetRoomProperties:
            rules_.Handle(id, msg::Read<msg::SetRoomProperties>(fields));
            break;
        case MessageType::SetRoomFlags:
            rules_.Handle(id, msg::Read<msg::SetRoomFlags>(fields));
            break;
        case MessageType::SetPlayerProperties:
            rules_.Handle(id, msg::Read<msg::SetPlayerProperties>(fields));
            break;
        case MessageType::RemoteCall:
            rules_.Handle(id, msg::Read<msg::RemoteCall>(fields));
            break;
        case MessageType::CreateObject:
            rules_.Handle(id, msg::Read<msg::CreateObject>(fields));
            break;
        case MessageType::DestroyObject:
            rules_.Handle(id, msg::Read<msg::DestroyObject>(fields));
            break;
        case MessageType::CloseConnection:
            rules_.Handle(id, msg::Read<msg::CloseConnection>(fields));
            break;
        default:
            break;  // IsClientMessage let nothing else through; streams never come here
    }
}

// --- Handshake ------------------------------------------------------------------------------

void RoomServer::OnHello(Client& client, const msg::Hello& hello) {
    if (client.welcomed) {
        CutOff(client, DisconnectCause::ProtocolError, "Hello came twice");
        return;
    }
    const std::string& version = hello.version;
    const ClientBounds& bounds = settings_.bounds;
    if (version.empty() || version.size() > bounds.maxVersionBytes) {
        CutOff(
            client, DisconnectCause::VersionMismatch,
            "the game version must be 1 to " + std::to_string(bounds.maxVersionBytes) + " bytes");
        return;
    }
    const auto& served = settings_.gameVersions;
    if (!served.empty() && std::find(served.begin(), served.end(), version) == served.end()) {
        std::string list;
        for (const auto& v : served) list += (list.empty() ? "" : ", ") + v;
        CutOff(client, DisconnectCause::VersionMismatch,
               "this server serves game version " + list + ", not " + version);
        return;
    }
    if (hello.nickname.size() > bounds.maxNicknameBytes) {
        CutOff(client, DisconnectCause::ProtocolError,
               "the nickname is over " + std::to_string(bounds.maxNicknameBytes) + " bytes");
        return;
    }
    client.welcomed = true;
    rules_.Welcome(client.id, version, hello.nickname);
    Send(client, msg::ToMessage(msg::Welcome{version, settings_.serverName}));
    LogFor(client, Who(client) + " said hello, game version " + version);
}

}  // namespace engine::net

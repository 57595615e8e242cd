#include "engine/net/RoomServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <thread>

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
// ENet numbers a host's peers in 12 bits.
constexpr size_t kMaxPeersPerHost = 4095;
// How long an I/O thread waits for its socket: also the longest an update handed to it by
// another thread waits when its own clients are quiet.
constexpr uint32_t kIoWaitMs = 1;
constexpr size_t kEventsPerLock = 64;
constexpr auto kMinPass = std::chrono::microseconds(250);

bool IsPropertyWrite(MessageType type) {
    return type == MessageType::SetRoomProperties || type == MessageType::SetPlayerProperties ||
           type == MessageType::SetRoomFlags || type == MessageType::SetNickname;
}

}  // namespace

RoomServer::RoomServer(ServerSettings settings)
    : settings_(std::move(settings)),
      rules_(settings_.bounds, settings_.lobbyUpdateSeconds, settings_.directory, *this),
      linkRandom_(settings_.testLink.seed) {
    // Clients without a connection belong to the first host, which exists unstarted too.
    hosts_.push_back(std::make_unique<IoHost>());
}

RoomServer::~RoomServer() {
    Stop();
}

bool RoomServer::Start(std::string& error) {
    if (Running()) return true;
    ENetAddress address;
    if (!ResolveAddress(settings_.bindAddress, settings_.port, address, error)) return false;
    if (!OpenHosts(address, error)) return false;
    ENetAddress bound;
    port_ =
        enet_socket_get_address(hosts_[0]->host->socket, &bound) == 0 ? bound.port : settings_.port;
    stats_ = {};
    Log("listening on " + settings_.bindAddress + ":" + std::to_string(port_));
    if (hosts_.size() > 1) {
        Log(std::to_string(hosts_.size()) + " I/O threads, each with a socket on the port");
    }
    if (settings_.directory) {
        if (!settings_.directory->Start(error)) {
            CloseHosts();
            return false;
        }
        Log("directory: " + std::string(DirectoryStateName(settings_.directory->State())) +
            ", as " + settings_.directory->ServerId() + " at " +
            settings_.directory->PublicAddress());
    }
    relayCopies_.assign(hosts_.size(), nullptr);
    serving_ = hosts_.size() > 1 ? kNoHost : 0;
    stopping_ = false;
    if (hosts_.size() > 1) {
        for (auto& io : hosts_) threads_.emplace_back(&RoomServer::RunHost, this, std::ref(*io));
    }
    return true;
}

bool RoomServer::OpenHosts(const ENetAddress& address, std::string& error) {
    const std::string where = settings_.bindAddress + ":" + std::to_string(settings_.port);
    const size_t threads = std::max<size_t>(1, settings_.ioThreads);
    // The system spreads clients over the sockets by their addresses and ports, evenly but by
    // chance: each host has room for twice its share. Not more: ENet walks every peer of a
    // host on every pass, however few are connected.
    const size_t share = (settings_.maxClients + threads - 1) / threads;
    const size_t peers =
        std::min<size_t>((threads > 1 ? 2 * share : share) + kSparePeers, kMaxPeersPerHost);
    ENetAddress shared = address;
    if (threads > 1) {
        // The sockets share the port, so the port must be free of anyone else's socket first:
        // a plain bind tells (and picks the port when asked for any).
        const ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress picked{};
        const bool free = probe != ENET_SOCKET_NULL && enet_socket_bind(probe, &address) == 0 &&
                          enet_socket_get_address(probe, &picked) == 0;
        if (probe != ENET_SOCKET_NULL) enet_socket_destroy(probe);
        if (!free) {
            error = "cannot listen on " + where + " (is another server using it?)";
            return false;
        }
        shared.port = picked.port;
    }
    for (size_t i = 0; i < threads; ++i) {
        ENetHost* host = nullptr;
        if (threads == 1) {
            host = enet_host_create(&address, peers, kChannelCount, 0, 0);
        } else if ((host = enet_host_create(nullptr, peers, kChannelCount, 0, 0))) {
            // Made unbound: the socket joins the port's group before it binds.
            const int on = 1;
            if (setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
                enet_socket_bind(host->socket, &shared) != 0) {
                enet_host_destroy(host);
                host = nullptr;
            }
        }
        if (!host) {
            CloseHosts();
            error = "cannot listen on " + where + " (is another server using it?)";
            return false;
        }
        host->maximumPacketSize = settings_.limits.maxMessageBytes * kPacketSizeFactor;
        host->maximumWaitingData = kMaxWaitingBytes;
        enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
        enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
        if (i > 0) hosts_.push_back(std::make_unique<IoHost>());
        hosts_[i]->index = i;
        hosts_[i]->host = host;
    }
    // The system picks a client's socket by how many share the port: whatever came while the
    // sockets were still joining may sit in another socket than the client's later datagrams
    // reach, and would leave its handshake half on one host and half on another. It is
    // dropped; the client sends it again.
    if (threads > 1) {
        uint8_t datagram[2048];
        for (auto& io : hosts_) {
            while (recv(io->host->socket, datagram, sizeof datagram, MSG_DONTWAIT) >= 0) {
            }
        }
    }
    return true;
}

void RoomServer::CloseHosts() {
    for (auto& io : hosts_) {
        for (const IoHost::Handover& handover : io->handovers) {
            if (handover.packet && --handover.packet->referenceCount == 0) {
                enet_packet_destroy(handover.packet);
            }
        }
        if (io->host) enet_host_destroy(io->host);
    }
    hosts_.resize(1);
    *hosts_[0] = IoHost{};
}

void RoomServer::Stop() {
    if (!Running()) return;
    stopping_ = true;
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    auto lock = Serve(kAllHosts);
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
    const uint32_t wait = hosts_.size() > 1 ? 1 : 10;
    ENetEvent event;
    while (!clients_.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto& io : hosts_) {
            if (enet_host_service(io->host, &event, wait) > 0) {
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) OnDisconnect(event.peer);
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
        }
    }
    for (auto& io : hosts_) enet_host_flush(io->host);
    CloseHosts();
    if (settings_.directory) {
        settings_.directory->Stop();
        rules_.PollDirectory();
    }
    clients_.clear();
    rules_.Clear();
    delayed_.clear();
    sources_.clear();
    Log("stopped");
}

bool RoomServer::Running() const {
    return hosts_[0]->host != nullptr;
}

size_t RoomServer::IoThreads() const {
    return Running() ? hosts_.size() : 0;
}

ServerStats RoomServer::Stats() const {
    std::lock_guard lock(mutex_);
    ServerStats stats = stats_;
    stats.clients = clients_.size();
    const RoomRules::Counts counts = rules_.Count();
    stats.rooms = counts.rooms;
    stats.playersInRooms = counts.playersInRooms;
    stats.directoryRooms = counts.directoryRooms;
    stats.directoryPlayers = counts.directoryPlayers;
    if (settings_.directory) stats.directory = DirectoryStateName(settings_.directory->State());
    if (Running()) {
        for (const auto& io : hosts_) stats.ioClients.push_back(io->clients);
    }
    return stats;
}

std::unique_lock<std::mutex> RoomServer::Serve(size_t host) {
    std::unique_lock lock(mutex_);
    serving_ = host;
    // What other threads left for this host goes first, so nothing sent now overtakes it.
    if (host < hosts_.size()) {
        DrainHandovers(*hosts_[host]);
    } else if (host == kAllHosts) {
        for (auto& io : hosts_) DrainHandovers(*io);
    }
    return lock;
}

bool RoomServer::OwnedHere(const Client& client) const {
    return serving_ == client.host || serving_ == kAllHosts;
}

void RoomServer::Service(uint32_t timeoutMs) {
    if (!Running()) return;
    if (hosts_.size() == 1) {
        ServiceHost(*hosts_[0], timeoutMs);
        return;
    }
    {
        auto lock = Serve(kNoHost);
        SharedPass();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
}

void RoomServer::RunHost(IoHost& io) {
    while (!stopping_) {
        const auto start = std::chrono::steady_clock::now();
        ServiceHost(io, kIoWaitMs);
        // A pass costs ENet a walk over all its peers however little it carries: a busy host
        // passes at most this often, carrying more in each.
        std::this_thread::sleep_until(start + kMinPass);
    }
}

void RoomServer::ServiceHost(IoHost& io, uint32_t timeoutMs) {
    const bool alone = hosts_.size() == 1;
    uint32_t wait = timeoutMs;
    {
        // What other threads left since the last pass goes out with this one's first send.
        auto lock = Serve(io.index);
        if (alone) wait = WaitBeforeDelayed(timeoutMs);
    }
    // With several threads, events are taken from ENet a batch at a time and handled under
    // one taking of the lock, in order. A batch ends with a disconnect: ENet may give that
    // peer to a new connection as soon as it has reported it, and until the disconnect is
    // handled the old client would still be sent to through it.
    const size_t batch = alone ? 1 : kEventsPerLock;
    ENetEvent events[kEventsPerLock];
    size_t handled = 0;
    int result = enet_host_service(io.host, &events[0], wait);
    while (result > 0) {
        size_t taken = 1;
        while (taken < batch && handled + taken < kMaxEventsPerPass &&
               events[taken - 1].type != ENET_EVENT_TYPE_DISCONNECT &&
               enet_host_service(io.host, &events[taken], 0) > 0) {
            ++taken;
        }
        {
            auto lock = Serve(io.index);
            for (size_t i = 0; i < taken; ++i) HandleEvent(io, events[i]);
        }
        handled += taken;
        if (handled >= kMaxEventsPerPass) break;
        result = enet_host_service(io.host, &events[0], 0);
    }
    {
        auto lock = Serve(io.index);
        SendDelayedStreams();
        if (alone) {
            FinishPassHere();
        } else {
            HostTimers(io);
        }
    }
    enet_host_flush(io.host);
}

void RoomServer::FinishPass() {
    if (hosts_.size() > 1) {
        auto lock = Serve(kNoHost);
        SharedPass();
    } else {
        auto lock = Serve(0);
        FinishPassHere();
    }
}

void RoomServer::FinishPassHere() {
    rules_.PollDirectory();
    DropStalledAndClosed(*hosts_[0]);
    CloseSilentConnections(*hosts_[0]);
    rules_.PublishChanged();
    rules_.FlushLobbies(Now());
    DropStalledAndClosed(*hosts_[0]);
    SweepSources();
}

void RoomServer::SharedPass() {
    rules_.PollDirectory();
    rules_.PublishChanged();
    rules_.FlushLobbies(Now());
    SweepSources();
}

void RoomServer::HostTimers(IoHost& io) {
    DropStalledAndClosed(io);
    CloseSilentConnections(io);
    DropStalledAndClosed(io);
}

void RoomServer::HandleEvent(IoHost& io, ENetEvent& event) {
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnect(io, event.peer);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            if (auto* client = static_cast<Client*>(event.peer->data)) {
                io.received = event.packet;
                OnReceive(*client, event.channelID, event.packet->data, event.packet->dataLength);
                io.received = nullptr;
            }
            // Still held when it was passed on: ENet frees it once sent.
            if (event.packet->referenceCount == 0) enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void RoomServer::OnConnect(IoHost& io, ENetPeer* peer) {
    char host[64] = {};
    if (enet_address_get_host_ip(&peer->address, host, sizeof host) != 0) host[0] = '?';
    AddClient(io.index, peer, AddressText(peer->address), host);
}

RoomServer::Client& RoomServer::AddClient(size_t hostIndex, ENetPeer* peer,
                                          const std::string& address, const std::string& host) {
    const double now = Now();
    auto client = std::make_unique<Client>();
    client->id = nextClientId_++;
    client->host = hostIndex;
    client->peer = peer;
    client->address = address;
    client->hostName = host;
    client->connectedAt = now;
    hosts_[hostIndex]->helloDue.emplace_back(now + settings_.bounds.helloSeconds, client->id);
    const ClientBounds& bounds = settings_.bounds;
    client->messages.Reset(bounds.messagesPerSecond, bounds.messageBurst, now);
    client->bytes.Reset(bounds.bytesPerSecond, bounds.byteBurst, now);
    client->propertyWrites.Reset(bounds.propertyWritesPerSecond, bounds.propertyWriteBurst, now);
    if (peer) {
        peer->data = client.get();
        ++hosts_[hostIndex]->clients;
    }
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
    if (client.peer) {
        client.peer->data = nullptr;
        --hosts_[client.host]->clients;
    }
    client.peer = nullptr;
    rules_.Disconnect(client.id, "disconnected");
    LogFor(client, Who(client) + " disconnected");
    rules_.Forget(client.id);
    auto source = sources_.find(client.hostName);
    if (source != sources_.end() && source->second->connections > 0) {
        --source->second->connections;
    }
    clients_.erase(client.id);
}

uint32_t RoomServer::AttachLocal(const std::string& address, LocalSink sink) {
    std::lock_guard lock(mutex_);
    Client& client = AddClient(0, nullptr, address, address);
    client.sink = std::move(sink);
    return client.id;
}

void RoomServer::ReceiveLocal(uint32_t id, uint8_t channel, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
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

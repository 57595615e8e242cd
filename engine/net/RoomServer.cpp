#include "engine/net/RoomServer.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "engine/net/EnetSupport.h"
#include "engine/net/LogText.h"
#include "engine/net/protocol/StreamCodec.h"

namespace engine::net {
namespace {

// Peers beyond maxClients are still accepted by ENet, so they can be told the server is full.
constexpr size_t kSparePeers = 16;
// ENet itself drops packets far over the message limit before buffering them; packets a little
// over it reach the decoder, which names the fault.
constexpr size_t kPacketSizeFactor = 2;
constexpr size_t kMaxWaitingBytes = 1024 * 1024;
// A room list is sent in parts of about this size, so a long list never outgrows a message.
constexpr size_t kRoomListPartBytes = 32 * 1024;
constexpr size_t kMaxEventsPerPass = 20000;
constexpr double kSourceSweepSeconds = 1.0;
// The socket's own buffers: a burst of joins arrives faster than one pass reads it, and what
// does not fit is lost and sent again only after a wait. Not more: updates waiting there when
// the server falls behind are late ones. The system may grant less (or twice this).
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

// The bytes ENet still holds for a peer: sent and unacknowledged, or waiting to be sent.
size_t HeldBytes(const ENetPeer* peer) {
    size_t bytes = 0;
    for (const ENetList* list : {&peer->sentReliableCommands, &peer->outgoingCommands}) {
        for (const ENetListNode* node = list->sentinel.next; node != &list->sentinel;
             node = node->next) {
            const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(node);
            if (command->packet) bytes += command->fragmentLength;
        }
    }
    return bytes;
}

bool IsPropertyWrite(MessageType type) {
    return type == MessageType::SetRoomProperties || type == MessageType::SetPlayerProperties ||
           type == MessageType::SetRoomFlags || type == MessageType::SetNickname;
}

Message Make(MessageType type, List fields = {}) {
    return Message{static_cast<uint16_t>(type), std::move(fields)};
}

// The longest text inside a value, in bytes, lists and tables included.
size_t LongestText(const Value& value) {
    if (const auto* text = value.Get<std::string>()) return text->size();
    size_t longest = 0;
    if (const auto* list = value.Get<List>()) {
        for (const Value& item : *list) longest = std::max(longest, LongestText(item));
    } else if (const auto* table = value.Get<Table>()) {
        for (const auto& [key, item] : *table) {
            longest = std::max({longest, key.size(), LongestText(item)});
        }
    }
    return longest;
}

// A token bucket: a burst of capacity, refilled at rate per second.
struct RateBucket {
    double rate = 0;
    double capacity = 0;
    double level = 0;
    double last = 0;

    void Reset(double perSecond, double burst, double now) {
        rate = perSecond;
        capacity = burst;
        level = burst;
        last = now;
    }
    bool Take(double amount, double now) {
        level = std::min(capacity, level + (now - last) * rate);
        last = now;
        if (level < amount) return false;
        level -= amount;
        return true;
    }
};

}  // namespace

struct RoomServer::NetObject {
    int32_t id = 0;
    int32_t owner = 0;  // 0: left behind by a player whose room keeps its objects
    std::string resource;
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::IdentityRotation();
    int32_t group = 0;
    bool streamed = false;
    int32_t lastSequence = 0;
};

struct RoomServer::Room {
    std::string name;
    std::string version;
    int32_t maxPlayers = 0;  // 0: no limit but the server's
    bool open = true;
    bool visible = true;
    bool cleanupOnLeave = true;
    Table properties;
    std::vector<std::string> lobbyKeys;
    std::map<int32_t, Client*> players;  // by the number given on joining
    int32_t nextNumber = 1;
    int32_t master = 0;
    std::map<int32_t, NetObject> objects;
};

struct RoomServer::Lobby {
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::map<std::string, DirectoryRoom> remote;  // rooms of the directory's other servers
    std::set<Client*> members;
    std::set<std::string> changed;  // rooms to name in the next room list update
    double nextUpdate = 0;          // no room list update before this
};

// What the server keeps per address: its connections and its share of the log.
struct RoomServer::Source {
    size_t connections = 0;
    RateBucket logLines;
    uint64_t leftOut = 0;  // log lines over the share since the last count was logged
};

struct RoomServer::Client {
    uint32_t id = 0;
    _ENetPeer* peer = nullptr;
    std::string address;
    std::string host;  // the address without its port
    LocalSink sink;    // for a client without a connection
    bool welcomed = false;
    bool closing = false;  // said goodbye; what it sends now is ignored
    bool stalled = false;  // a reliable message did not fit its queue: dropped after this pass
    double connectedAt = 0;
    double closingAt = 0;
    size_t heldBytes = 0;  // what ENet held when last counted, plus what was queued since
    std::string version;
    std::string nickname;
    RateBucket messages;
    RateBucket bytes;
    RateBucket propertyWrites;
    bool inLobby = false;
    bool creating = false;  // its room waits for the directory's word on the name
    Room* room = nullptr;
    int32_t number = 0;
    Table properties;
    std::set<int32_t> refusedStreams;  // objects this client was told it may not stream
};

// A room made ready for a client, until the directory says whether its name is free.
struct RoomServer::PendingCreate {
    uint32_t clientId = 0;
    std::unique_ptr<Room> room;
};

namespace {

bool ListedRemote(const DirectoryRoom& room) {
    return room.visible && room.open && room.players > 0;
}

Value RemovedEntry(const std::string& name) {
    return Value(List{Value(name), Value(int32_t{0}), Value(int32_t{0}), Value(false), Value(false),
                      Value(true), Value(Table{})});
}

Value RemoteEntry(const DirectoryRoom& room) {
    return Value(List{Value(room.name), Value(room.players), Value(room.maxPlayers),
                      Value(room.open), Value(room.visible), Value(!ListedRemote(room)),
                      Value(room.published)});
}

}  // namespace

RoomServer::RoomServer(ServerSettings settings)
    : settings_(std::move(settings)), linkRandom_(settings_.testLink.seed) {}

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
    for (auto& [id, client] : clients_) {
        if (!client->closing) CutOff(*client, DisconnectCause::ServerShutdown, "the server stops");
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
        PollDirectory();
    }
    clients_.clear();
    lobbies_.clear();
    pendingCreates_.clear();
    toPublish_.clear();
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
    stats.rooms = 0;
    stats.playersInRooms = 0;
    for (const auto& [version, lobby] : lobbies_) {
        stats.rooms += lobby->rooms.size();
        for (const auto& [name, room] : lobby->rooms) stats.playersInRooms += room->players.size();
        for (const auto& [name, room] : lobby->remote) {
            stats.directoryPlayers += static_cast<size_t>(std::max(room.players, 0));
        }
        stats.directoryRooms += lobby->remote.size();
    }
    if (settings_.directory) {
        stats.directory = DirectoryStateName(settings_.directory->State());
        stats.directoryRooms += stats.rooms;
        stats.directoryPlayers += stats.playersInRooms;
    }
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
    PollDirectory();
    DropStalledAndClosed();
    CloseSilentConnections();
    PublishChanged();
    FlushLobbies();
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
    if (client.room) RemoveFromRoom(client, LeaveCause::Disconnected, "disconnected");
    if (client.inLobby) LobbyOf(client).members.erase(&client);
    LogFor(client, Who(client) + " disconnected");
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
    Dispatch(client, channel, message);
}

void RoomServer::Dispatch(Client& client, uint8_t, const Message& message) {
    switch (static_cast<MessageType>(message.type)) {
        case MessageType::Hello:
            OnHello(client, message);
            break;
        case MessageType::SetNickname:
            OnSetNickname(client, message);
            break;
        case MessageType::JoinLobby:
            OnJoinLobby(client);
            break;
        case MessageType::CreateRoom:
            OnCreateRoom(client, message);
            break;
        case MessageType::JoinRoom:
            OnJoinRoom(client, message);
            break;
        case MessageType::LeaveRoom:
            OnLeaveRoom(client);
            break;
        case MessageType::SetRoomProperties:
            OnSetRoomProperties(client, message);
            break;
        case MessageType::SetRoomFlags:
            OnSetRoomFlags(client, message);
            break;
        case MessageType::SetPlayerProperties:
            OnSetPlayerProperties(client, message);
            break;
        case MessageType::RemoteCall:
            OnRemoteCall(client, message);
            break;
        case MessageType::CreateObject:
            OnCreateObject(client, message);
            break;
        case MessageType::DestroyObject:
            OnDestroyObject(client, message);
            break;
        case MessageType::CloseConnection:
            OnCloseConnection(client, message);
            break;
        default:
            break;  // IsClientMessage let nothing else through; streams never come here
    }
}

// --- Handshake and lobby --------------------------------------------------------------------

void RoomServer::OnHello(Client& client, const Message& message) {
    if (client.welcomed) {
        CutOff(client, DisconnectCause::ProtocolError, "Hello came twice");
        return;
    }
    const std::string& version = message.fields[0].As<std::string>();
    const std::string& nickname = message.fields[1].As<std::string>();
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
    if (nickname.size() > bounds.maxNicknameBytes) {
        CutOff(client, DisconnectCause::ProtocolError,
               "the nickname is over " + std::to_string(bounds.maxNicknameBytes) + " bytes");
        return;
    }
    client.welcomed = true;
    client.version = version;
    client.nickname = nickname;
    Send(client, Make(MessageType::Welcome, {Value(version), Value(settings_.serverName)}));
    LogFor(client, Who(client) + " said hello, game version " + version);
}

void RoomServer::OnSetNickname(Client& client, const Message& message) {
    const std::string& nickname = message.fields[0].As<std::string>();
    if (nickname.size() > settings_.bounds.maxNicknameBytes) {
        Refuse(client, MessageType::SetNickname, RefusalCode::TooLong,
               "a nickname may have at most " + std::to_string(settings_.bounds.maxNicknameBytes) +
                   " bytes");
        return;
    }
    client.nickname = nickname;
    if (client.room) {
        SendToRoom(*client.room, Make(MessageType::PlayerNicknameChanged,
                                      {Value(client.number), Value(nickname)}));
    }
}

void RoomServer::OnJoinLobby(Client& client) {
    if (client.room) {
        Refuse(client, MessageType::JoinLobby, RefusalCode::AlreadyInRoom,
               "leave the room before joining the lobby");
        return;
    }
    Lobby& lobby = LobbyOf(client);
    client.inLobby = true;
    lobby.members.insert(&client);
    Send(client, Make(MessageType::JoinedLobby));
    std::vector<Value> entries;
    for (const auto& [name, room] : lobby.rooms) {
        if (Listed(*room)) entries.push_back(RoomEntry(*room));
    }
    for (const auto& [name, room] : lobby.remote) {
        if (ListedRemote(room) && !lobby.rooms.count(name)) entries.push_back(RemoteEntry(room));
    }
    SendRoomList(client, entries);
    LogFor(client, Who(client) + " joined the lobby of " + client.version);
}

RoomServer::Lobby& RoomServer::LobbyOf(const Client& client) {
    return LobbyOf(client.version);
}

RoomServer::Lobby& RoomServer::LobbyOf(const std::string& version) {
    auto& lobby = lobbies_[version];
    if (!lobby) lobby = std::make_unique<Lobby>();
    return *lobby;
}

bool RoomServer::Listed(const Room& room) const {
    return room.visible && room.open && !room.players.empty();
}

Value RoomServer::RoomEntry(const Room& room) const {
    Table published;
    for (const auto& key : room.lobbyKeys) {
        auto it = room.properties.find(key);
        if (it != room.properties.end()) published[key] = it->second;
    }
    return Value(List{Value(room.name), Value(static_cast<int32_t>(room.players.size())),
                      Value(room.maxPlayers), Value(room.open), Value(room.visible),
                      Value(!Listed(room)), Value(std::move(published))});
}

void RoomServer::MarkListChanged(const Room& room) {
    auto it = lobbies_.find(room.version);
    if (it != lobbies_.end()) it->second->changed.insert(room.name);
    if (settings_.directory) toPublish_.emplace(room.version, room.name);
}

void RoomServer::SendRoomList(Client& client, const std::vector<Value>& entries) {
    // Parts of about kRoomListPartBytes; each part is a room list update of its own.
    List part;
    size_t partBytes = 0;
    for (const Value& entry : entries) {
        std::vector<uint8_t> bytes;
        try {
            EncodeMessage(Make(MessageType::RoomList, {Value(List{entry})}), bytes);
        } catch (const EncodeError&) {
            continue;
        }
        if (!part.empty() && partBytes + bytes.size() > kRoomListPartBytes) {
            Send(client, Make(MessageType::RoomList, {Value(std::move(part))}));
            part.clear();
            partBytes = 0;
        }
        part.push_back(entry);
        partBytes += bytes.size();
    }
    if (!part.empty() || entries.empty()) {
        Send(client, Make(MessageType::RoomList, {Value(std::move(part))}));
    }
}

void RoomServer::FlushLobbies() {
    const double now = Now();
    for (auto& [version, lobby] : lobbies_) {
        // However often a room changes, its lobby hears of it a few times a second, each time
        // as the room is then.
        if (lobby->changed.empty() || now < lobby->nextUpdate) continue;
        lobby->nextUpdate = now + settings_.lobbyUpdateSeconds;
        std::vector<Value> entries;
        for (const auto& name : lobby->changed) {
            auto it = lobby->rooms.find(name);
            auto remote = lobby->remote.find(name);
            if (it != lobby->rooms.end()) {
                entries.push_back(RoomEntry(*it->second));
            } else if (remote != lobby->remote.end()) {
                entries.push_back(RemoteEntry(remote->second));
            } else {
                entries.push_back(RemovedEntry(name));
            }
        }
        lobby->changed.clear();
        for (Client* member : lobby->members) SendRoomList(*member, entries);
    }
}

// --- Rooms ----------------------------------------------------------------------------------

void RoomServer::OnCreateRoom(Client& client, const Message& message) {
    const ClientBounds& bounds = settings_.bounds;
    if (client.room || client.creating) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::AlreadyInRoom,
               client.room ? "already in room '" + client.room->name + "'"
                           : std::string("a room is being made for this client"));
        return;
    }
    std::string name = message.fields[0].As<std::string>();
    const int32_t maxPlayers = message.fields[1].As<int32_t>();
    const Table& properties = message.fields[5].As<Table>();
    const List& keys = message.fields[6].As<List>();
    if (name.size() > bounds.maxRoomNameBytes) {
        Refuse(
            client, MessageType::CreateRoom, RefusalCode::TooLong,
            "a room name may have at most " + std::to_string(bounds.maxRoomNameBytes) + " bytes");
        return;
    }
    if (maxPlayers < 0 || maxPlayers > bounds.maxPlayersPerRoom) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::BadValue,
               "maximum players must be 0 (no limit) to " +
                   std::to_string(bounds.maxPlayersPerRoom) + ", not " +
                   std::to_string(maxPlayers));
        return;
    }
    if (keys.size() > bounds.maxLobbyKeys) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::TooMany,
               "at most " + std::to_string(bounds.maxLobbyKeys) + " lobby keys");
        return;
    }
    Table merged;
    MergeProperties(merged, properties);
    if (EncodedSize(merged) > bounds.maxRoomPropertyBytes) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::TooMany,
               "room properties may take at most " + std::to_string(bounds.maxRoomPropertyBytes) +
                   " bytes");
        return;
    }
    std::vector<std::string> lobbyKeys;
    for (const Value& key : keys) lobbyKeys.push_back(key.As<std::string>());
    if (PublishedSize(merged, lobbyKeys) > bounds.maxPublishedBytes) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::TooLong,
               "the lobby-published room properties may take at most " +
                   std::to_string(bounds.maxPublishedBytes) + " bytes");
        return;
    }
    Lobby& lobby = LobbyOf(client);
    const std::shared_ptr<Directory>& directory = settings_.directory;
    if (name.empty()) {
        // A room needs a name others can join it by: make one up that is free (in a
        // directory, this server's id keeps it apart from the others' made-up names).
        const std::string prefix = directory ? directory->ServerId() + "-room-" : "room-";
        do {
            name = prefix + std::to_string(++generatedRoomNames_);
        } while (lobby.rooms.count(name) || lobby.remote.count(name));
    }
    auto remote = lobby.remote.find(name);
    if (lobby.rooms.count(name) || remote != lobby.remote.end() ||
        pendingCreates_.count({client.version, name})) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::NameTaken,
               "a room named '" + name + "' already exists" +
                   (remote != lobby.remote.end() ? " (on server " + remote->second.server + ")"
                                                 : std::string()));
        return;
    }
    if (directory && directory->State() != DirectoryState::Up) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::DirectoryDown,
               "the room directory is unreachable, so no name can be taken; try again shortly");
        return;
    }
    auto room = std::make_unique<Room>();
    room->name = name;
    room->version = client.version;
    room->maxPlayers = maxPlayers;
    room->visible = message.fields[2].As<bool>();
    room->open = message.fields[3].As<bool>();
    room->cleanupOnLeave = message.fields[4].As<bool>();
    room->properties = std::move(merged);
    room->lobbyKeys = std::move(lobbyKeys);
    if (directory) {
        // Two servers may be asked for one name at once: the directory decides.
        directory->Claim(Record(*room));
        client.creating = true;
        pendingCreates_[{client.version, name}] = PendingCreate{client.id, std::move(room)};
        return;
    }
    Room& created = *room;
    lobby.rooms[name] = std::move(room);
    LogFor(client, Who(client) + " created room '" + name + "'");
    EnterRoom(client, created);
}

void RoomServer::OnJoinRoom(Client& client, const Message& message) {
    if (client.room || client.creating) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::AlreadyInRoom,
               client.room ? "already in room '" + client.room->name + "'"
                           : std::string("a room is being made for this client"));
        return;
    }
    const std::string& name = message.fields[0].As<std::string>();
    Lobby& lobby = LobbyOf(client);
    auto it = lobby.rooms.find(name);
    auto remote = lobby.remote.find(name);
    if (it == lobby.rooms.end() && remote != lobby.remote.end()) {
        // Another server hosts it: the same refusals as here, from what the directory last
        // said; that server checks again when the player arrives.
        const DirectoryRoom& there = remote->second;
        const int32_t limit =
            there.maxPlayers > 0 ? there.maxPlayers : settings_.bounds.maxPlayersPerRoom;
        if (!there.open) {
            Refuse(client, MessageType::JoinRoom, RefusalCode::RoomClosed,
                   "room '" + name + "' is closed");
        } else if (there.players >= limit) {
            Refuse(client, MessageType::JoinRoom, RefusalCode::RoomFull,
                   "room '" + name + "' is full (" + std::to_string(limit) + " players)");
        } else {
            Send(client, Make(MessageType::RoomElsewhere, {Value(name), Value(there.address)}));
            LogFor(client, Who(client) + " sent to server " + there.server + " at " +
                               there.address + " for room '" + name + "'");
        }
        return;
    }
    if (it == lobby.rooms.end() && settings_.directory &&
        settings_.directory->State() != DirectoryState::Up) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::DirectoryDown,
               "there is no room named '" + name +
                   "' on this server, and the room directory that knows the other servers' "
                   "rooms is unreachable");
        return;
    }
    if (it == lobby.rooms.end()) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::RoomMissing,
               "there is no room named '" + name + "'");
        return;
    }
    Room& room = *it->second;
    if (!room.open) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::RoomClosed,
               "room '" + name + "' is closed");
        return;
    }
    const size_t limit = room.maxPlayers > 0
                             ? static_cast<size_t>(room.maxPlayers)
                             : static_cast<size_t>(settings_.bounds.maxPlayersPerRoom);
    if (room.players.size() >= limit) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::RoomFull,
               "room '" + name + "' is full (" + std::to_string(limit) + " players)");
        return;
    }
    EnterRoom(client, room);
}

void RoomServer::EnterRoom(Client& client, Room& room) {
    const int32_t number = NextPlayerNumber(room);
    if (number == 0) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::RoomFull,
               "room '" + room.name + "' has no player number free");
        return;
    }
    if (client.inLobby) {
        LobbyOf(client).members.erase(&client);
        client.inLobby = false;
    }
    client.room = &room;
    client.number = number;
    client.properties.clear();
    client.refusedStreams.clear();
    if (room.players.empty()) room.master = client.number;
    const Message entered = Make(MessageType::PlayerEntered,
                                 {Value(client.number), Value(client.nickname), Value(Table{})});
    SendToRoom(room, entered);
    room.players[client.number] = &client;

    List keys;
    for (const auto& key : room.lobbyKeys) keys.push_back(Value(key));
    Send(client, Make(MessageType::JoinedRoom,
                      {Value(room.name), Value(room.maxPlayers), Value(room.open),
                       Value(room.visible), Value(room.properties), Value(std::move(keys)),
                       Value(client.number), Value(room.master)}));
    for (const auto& [number, player] : room.players) {
        Send(client, Make(MessageType::PlayerEntered,
                          {Value(number), Value(player->nickname), Value(player->properties)}));
    }
    for (const auto& [id, object] : room.objects) {
        Send(client, Make(MessageType::ObjectCreated,
                          {Value(object.id), Value(object.owner), Value(object.resource),
                           Value(object.position), Value(object.rotation), Value(object.group)}));
    }
    Send(client, Make(MessageType::RoomReady));
    MarkListChanged(room);
    LogFor(client, Who(client) + " joined room '" + room.name + "' as player " +
                       std::to_string(client.number) +
                       (room.master == client.number ? " (master)" : ""));
}

int32_t RoomServer::NextPlayerNumber(Room& room) const {
    const int32_t top = std::clamp(settings_.bounds.maxPlayerNumber, 1, kMaxPlayerNumber);
    // Numbers rise with every join, so they keep the order of joining; past the top they start
    // again with the lowest number no player holds and no object left behind is identified by.
    for (int32_t tries = 0; tries < top; ++tries) {
        if (room.nextNumber > top || room.nextNumber < 1) room.nextNumber = 1;
        const int32_t number = room.nextNumber++;
        if (room.players.count(number)) continue;
        const auto object = room.objects.lower_bound(number * kObjectIdsPerPlayer);
        if (object != room.objects.end() && object->first < (number + 1) * kObjectIdsPerPlayer) {
            continue;
        }
        return number;
    }
    return 0;
}

void RoomServer::OnLeaveRoom(Client& client) {
    if (!client.room) {
        Refuse(client, MessageType::LeaveRoom, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    RemoveFromRoom(client, LeaveCause::Requested, "left the room");
}

void RoomServer::RemoveFromRoom(Client& client, LeaveCause cause, const std::string& reason) {
    Room& room = *client.room;
    const int32_t number = client.number;
    room.players.erase(number);
    client.room = nullptr;
    client.number = 0;
    client.properties.clear();
    if (!client.closing && client.peer && cause != LeaveCause::Disconnected) {
        Send(client,
             Make(MessageType::LeftRoom, {Value(static_cast<int32_t>(cause)), Value(reason)}));
    }
    LogFor(client, Who(client) + " left room '" + room.name + "' (" + reason + ")");

    for (auto it = room.objects.begin(); it != room.objects.end();) {
        if (it->second.owner != number) {
            ++it;
        } else if (room.cleanupOnLeave) {
            SendToRoom(room, Make(MessageType::ObjectDestroyed, {Value(it->first)}));
            it = room.objects.erase(it);
        } else {
            it->second.owner = 0;
            ++it;
        }
    }
    SendToRoom(room, Make(MessageType::PlayerLeft, {Value(number)}));
    if (room.players.empty()) {
        MarkListChanged(room);
        if (settings_.directory) {
            toPublish_.erase({room.version, room.name});
            settings_.directory->Release(room.version, room.name);
        }
        LogFor(client, "room '" + room.name + "' closed (empty)");
        LobbyOf(client).rooms.erase(room.name);  // room is gone from here on
        return;
    }
    if (room.master == number) {
        room.master = room.players.begin()->first;  // the lowest number left
        SendToRoom(room, Make(MessageType::MasterChanged, {Value(room.master)}));
        LogFor(client,
               "room '" + room.name + "': player " + std::to_string(room.master) + " is master");
    }
    MarkListChanged(room);
}

void RoomServer::OnSetRoomProperties(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::SetRoomProperties, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    Room& room = *client.room;
    const Table& changes = message.fields[0].As<Table>();
    Table merged = room.properties;
    MergeProperties(merged, changes);
    if (EncodedSize(merged) > settings_.bounds.maxRoomPropertyBytes) {
        Refuse(client, MessageType::SetRoomProperties, RefusalCode::TooMany,
               "room properties may take at most " +
                   std::to_string(settings_.bounds.maxRoomPropertyBytes) + " bytes");
        return;
    }
    if (PublishedSize(merged, room.lobbyKeys) > settings_.bounds.maxPublishedBytes) {
        Refuse(client, MessageType::SetRoomProperties, RefusalCode::TooLong,
               "the lobby-published room properties may take at most " +
                   std::to_string(settings_.bounds.maxPublishedBytes) + " bytes");
        return;
    }
    room.properties = std::move(merged);
    SendToRoom(room,
               Make(MessageType::RoomPropertiesChanged, {Value(changes), Value(client.number)}));
    for (const auto& [key, value] : changes) {
        if (std::find(room.lobbyKeys.begin(), room.lobbyKeys.end(), key) != room.lobbyKeys.end()) {
            MarkListChanged(room);
            break;
        }
    }
}

void RoomServer::OnSetRoomFlags(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::SetRoomFlags, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    Room& room = *client.room;
    if (room.master != client.number) {
        Refuse(client, MessageType::SetRoomFlags, RefusalCode::NotMaster,
               "only the master client may open, close, show or hide the room");
        return;
    }
    room.open = message.fields[0].As<bool>();
    room.visible = message.fields[1].As<bool>();
    SendToRoom(room, Make(MessageType::RoomFlagsChanged, {Value(room.open), Value(room.visible)}));
    MarkListChanged(room);
}

void RoomServer::OnSetPlayerProperties(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::SetPlayerProperties, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    const int32_t target = message.fields[0].As<int32_t>();
    if (target != client.number) {
        Refuse(client, MessageType::SetPlayerProperties, RefusalCode::NotYourPlayer,
               "a player may set only its own properties (you are player " +
                   std::to_string(client.number) + ", not " + std::to_string(target) + ")");
        return;
    }
    const Table& changes = message.fields[1].As<Table>();
    Table merged = client.properties;
    MergeProperties(merged, changes);
    if (EncodedSize(merged) > settings_.bounds.maxPlayerPropertyBytes) {
        Refuse(client, MessageType::SetPlayerProperties, RefusalCode::TooMany,
               "player properties may take at most " +
                   std::to_string(settings_.bounds.maxPlayerPropertyBytes) + " bytes");
        return;
    }
    client.properties = std::move(merged);
    SendToRoom(*client.room,
               Make(MessageType::PlayerPropertiesChanged, {Value(client.number), Value(changes)}));
}

void RoomServer::OnRemoteCall(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::RemoteCall, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    Room& room = *client.room;
    const int32_t target = message.fields[0].As<int32_t>();
    const std::string& name = message.fields[2].As<std::string>();
    if (name.empty() || name.size() > settings_.bounds.maxCallNameBytes) {
        Refuse(client, MessageType::RemoteCall, RefusalCode::TooLong,
               "a remote call's name must have 1 to " +
                   std::to_string(settings_.bounds.maxCallNameBytes) + " bytes");
        return;
    }
    if (LongestText(message.fields[3]) > settings_.bounds.maxCallTextBytes) {
        Refuse(client, MessageType::RemoteCall, RefusalCode::TooLong,
               "a text in a remote call may have at most " +
                   std::to_string(settings_.bounds.maxCallTextBytes) + " bytes");
        return;
    }
    if (EncodedSize(message.fields[3]) > settings_.bounds.maxCallArgsBytes) {
        Refuse(client, MessageType::RemoteCall, RefusalCode::TooLong,
               "a remote call's arguments may take at most " +
                   std::to_string(settings_.bounds.maxCallArgsBytes) + " bytes");
        return;
    }
    const Message arrived =
        Make(MessageType::RemoteCallArrived,
             {Value(client.number), message.fields[1], message.fields[2], message.fields[3]});
    switch (static_cast<CallTarget>(target)) {
        case CallTarget::All:
        case CallTarget::Others:
            SendToRoom(room, arrived, &client);
            break;
        case CallTarget::MasterClient:
            if (room.master != client.number) Send(*room.players.at(room.master), arrived);
            break;
        default:
            Refuse(client, MessageType::RemoteCall, RefusalCode::BadValue,
                   "unknown call target " + std::to_string(target));
            return;
    }
    LogFor(client, Who(client) + " called '" + name + "' in room '" + room.name + "'");
}

// --- The room directory ---------------------------------------------------------------------

void RoomServer::PollDirectory() {
    if (!settings_.directory) return;
    for (const DirectoryEvent& event : settings_.directory->Poll()) {
        switch (event.kind) {
            case DirectoryEvent::Kind::StateChanged:
                Log(std::string("directory: ") + DirectoryStateName(event.state) + ", " +
                    event.text);
                break;
            case DirectoryEvent::Kind::Note:
                Log("directory: " + event.text);
                break;
            case DirectoryEvent::Kind::ClaimAnswered:
                OnClaimAnswered(event);
                break;
            case DirectoryEvent::Kind::RoomChanged:
            case DirectoryEvent::Kind::RoomRemoved:
                OnRemoteRoom(event);
                break;
        }
    }
}

void RoomServer::OnClaimAnswered(const DirectoryEvent& event) {
    auto pending = pendingCreates_.find({event.room.version, event.room.name});
    if (pending == pendingCreates_.end()) return;
    std::unique_ptr<Room> room = std::move(pending->second.room);
    const uint32_t clientId = pending->second.clientId;
    pendingCreates_.erase(pending);
    auto it = clients_.find(clientId);
    Client* client = it == clients_.end() || it->second->closing ? nullptr : it->second.get();
    if (client) client->creating = false;
    if (!event.won) {
        if (!client) return;
        if (event.owner.empty()) {
            Refuse(*client, MessageType::CreateRoom, RefusalCode::DirectoryDown,
                   "the room directory is unreachable, so no name can be taken; try again "
                   "shortly");
        } else {
            Refuse(
                *client, MessageType::CreateRoom, RefusalCode::NameTaken,
                "a room named '" + room->name + "' already exists (on server " + event.owner + ")");
        }
        return;
    }
    Lobby& lobby = LobbyOf(room->version);
    if (!client || lobby.rooms.count(room->name)) {
        // Its creator went meanwhile: the name goes back.
        settings_.directory->Release(room->version, room->name);
        return;
    }
    Room& created = *room;
    lobby.rooms[room->name] = std::move(room);
    lobby.remote.erase(created.name);
    LogFor(*client, Who(*client) + " created room '" + created.name + "'");
    EnterRoom(*client, created);
}

void RoomServer::OnRemoteRoom(const DirectoryEvent& event) {
    const DirectoryRoom& room = event.room;
    Lobby& lobby = LobbyOf(room.version);
    if (event.kind == DirectoryEvent::Kind::RoomChanged) {
        lobby.remote[room.name] = room;
    } else {
        auto it = lobby.remote.find(room.name);
        // A removal names the server it was of: a newer room of that name elsewhere stays.
        if (it == lobby.remote.end() || it->second.server != room.server) return;
        lobby.remote.erase(it);
    }
    if (!lobby.rooms.count(room.name)) lobby.changed.insert(room.name);
}

void RoomServer::PublishChanged() {
    if (!settings_.directory) return;
    for (const auto& [version, name] : toPublish_) {
        auto lobby = lobbies_.find(version);
        if (lobby == lobbies_.end()) continue;
        auto room = lobby->second->rooms.find(name);
        if (room != lobby->second->rooms.end()) settings_.directory->Publish(Record(*room->second));
    }
    toPublish_.clear();
}

DirectoryRoom RoomServer::Record(const Room& room) const {
    DirectoryRoom record;
    record.server = settings_.directory->ServerId();
    record.address = settings_.directory->PublicAddress();
    record.version = room.version;
    record.name = room.name;
    record.players = static_cast<int32_t>(room.players.size());
    record.maxPlayers = room.maxPlayers;
    record.open = room.open;
    record.visible = room.visible;
    for (const auto& key : room.lobbyKeys) {
        auto it = room.properties.find(key);
        if (it != room.properties.end()) record.published[key] = it->second;
    }
    return record;
}

// --- Networked objects and streams ----------------------------------------------------------

void RoomServer::OnCreateObject(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::CreateObject, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    Room& room = *client.room;
    const int32_t id = message.fields[0].As<int32_t>();
    const std::string& resource = message.fields[1].As<std::string>();
    if (id / kObjectIdsPerPlayer != client.number || id % kObjectIdsPerPlayer == 0 || id <= 0) {
        Refuse(client, MessageType::CreateObject, RefusalCode::BadObjectId,
               "object identity " + std::to_string(id) + " is not in player " +
                   std::to_string(client.number) + "'s block");
        return;
    }
    if (room.objects.count(id)) {
        Refuse(client, MessageType::CreateObject, RefusalCode::BadObjectId,
               "object " + std::to_string(id) + " already exists");
        return;
    }
    if (resource.empty() || resource.size() > settings_.bounds.maxResourceBytes) {
        Refuse(client, MessageType::CreateObject, RefusalCode::TooLong,
               "a resource name must have 1 to " +
                   std::to_string(settings_.bounds.maxResourceBytes) + " bytes");
        return;
    }
    const size_t owned = static_cast<size_t>(
        std::count_if(room.objects.begin(), room.objects.end(),
                      [&](const auto& entry) { return entry.second.owner == client.number; }));
    if (owned >= settings_.bounds.maxObjectsPerPlayer) {
        Refuse(client, MessageType::CreateObject, RefusalCode::TooMany,
               "a player may own at most " + std::to_string(settings_.bounds.maxObjectsPerPlayer) +
                   " objects");
        return;
    }
    NetObject object;
    object.id = id;
    object.owner = client.number;
    object.resource = resource;
    object.position = message.fields[2].As<engine::Vector3>();
    object.rotation = message.fields[3].As<engine::Quaternion>();
    object.group = message.fields[4].As<int32_t>();
    room.objects[id] = object;
    SendToRoom(room,
               Make(MessageType::ObjectCreated,
                    {Value(id), Value(object.owner), Value(resource), Value(object.position),
                     Value(object.rotation), Value(object.group)}),
               &client);
    LogFor(client, Who(client) + " created object " + std::to_string(id) + " (" + resource + ")");
}

void RoomServer::OnDestroyObject(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::DestroyObject, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    Room& room = *client.room;
    const int32_t id = message.fields[0].As<int32_t>();
    auto it = room.objects.find(id);
    if (it == room.objects.end()) {
        Refuse(client, MessageType::DestroyObject, RefusalCode::NoSuchObject,
               "there is no object " + std::to_string(id));
        return;
    }
    const bool leftBehind = it->second.owner == 0;
    if (it->second.owner != client.number && !(leftBehind && room.master == client.number)) {
        Refuse(client, MessageType::DestroyObject, RefusalCode::NotOwner,
               "object " + std::to_string(id) + " belongs to player " +
                   std::to_string(it->second.owner));
        return;
    }
    room.objects.erase(it);
    SendToRoom(room, Make(MessageType::ObjectDestroyed, {Value(id)}), &client);
    LogFor(client, Who(client) + " destroyed object " + std::to_string(id));
}

void RoomServer::OnCloseConnection(Client& client, const Message& message) {
    if (!client.room) {
        Refuse(client, MessageType::CloseConnection, RefusalCode::NotInRoom, "not in a room");
        return;
    }
    Room& room = *client.room;
    const int32_t target = message.fields[0].As<int32_t>();
    if (room.master != client.number) {
        Refuse(client, MessageType::CloseConnection, RefusalCode::NotMaster,
               "only the master client may close another player's connection");
        return;
    }
    auto it = room.players.find(target);
    if (it == room.players.end()) {
        Refuse(client, MessageType::CloseConnection, RefusalCode::NoSuchPlayer,
               "there is no player " + std::to_string(target) + " in the room");
        return;
    }
    RemoveFromRoom(*it->second, LeaveCause::ClosedByMaster, "closed by the master client");
}

void RoomServer::OnStreamState(Client& client, std::span<const uint8_t> bytes) {
    StreamHeader header;
    try {
        header = DecodeStreamHeader(bytes);
    } catch (const DecodeError& e) {
        CutOff(client, DisconnectCause::ProtocolError,
               std::string("bad stream update: ") + e.what());
        return;
    }
    if (!client.room) return;  // a late update after leaving: nothing to relay it to
    Room& room = *client.room;
    const int32_t id = header.objectId;
    auto it = room.objects.find(id);
    if (it == room.objects.end()) return;  // destroyed while the update was on its way
    NetObject& object = it->second;
    if (object.owner != client.number) {
        // Streams come many times a second: say it once per object.
        if (client.refusedStreams.insert(id).second) {
            Refuse(client, MessageType::StreamState, RefusalCode::NotOwner,
                   "only the owner may stream object " + std::to_string(id));
        }
        return;
    }
    if (object.streamed && header.sequence <= object.lastSequence) return;  // older than the last
    object.streamed = true;
    object.lastSequence = header.sequence;
    RelayStream(room, client, bytes);
}

void RoomServer::RelayStream(Room& room, const Client& sender, std::span<const uint8_t> bytes) {
    // The frame is the owner's business: the same bytes go on, only the type changes. They go
    // in the packet they came in, unreliable whichever way the sender sent them.
    ENetPacket* packet = nullptr;
    if (received_ && received_->data == bytes.data() && received_->dataLength == bytes.size()) {
        packet = received_;
        packet->flags = 0;
    } else {
        packet = enet_packet_create(bytes.data(), bytes.size(), 0);
    }
    if (!packet) return;
    const auto type = static_cast<uint16_t>(MessageType::StateUpdate);
    packet->data[0] = static_cast<uint8_t>(type);
    packet->data[1] = static_cast<uint8_t>(type >> 8);
    const TestLink& link = settings_.testLink;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (const auto& [number, player] : room.players) {
        if (player == &sender || player->closing || player->stalled || !player->peer) continue;
        // A reader that falls behind misses updates; the next one replaces what it missed.
        if (!Fits(*player, packet->dataLength)) continue;
        if (link.Active()) {
            if (share(linkRandom_) * 100.0 < link.dropPercent) {
                ++stats_.streamUpdatesDropped;
                continue;
            }
            const double holdMs = link.delayMs + share(linkRandom_) * link.jitterMs;
            if (holdMs > 0.0) {
                delayed_.emplace(
                    Now() + holdMs / 1000.0,
                    Delayed{player->id,
                            std::vector<uint8_t>(packet->data, packet->data + packet->dataLength)});
                continue;
            }
        }
        if (enet_peer_send(player->peer, kStreamChannel, packet) == 0) {
            player->heldBytes += packet->dataLength;
            ++stats_.messagesOut;
            ++stats_.streamUpdatesRelayed;
            stats_.bytesOut += bytes.size();
        }
    }
    if (packet != received_ && packet->referenceCount == 0) enet_packet_destroy(packet);
}

void RoomServer::SendDelayedStreams() {
    const double now = Now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
        const Delayed& held = delayed_.begin()->second;
        auto it = clients_.find(held.clientId);
        if (it != clients_.end() && !it->second->closing && it->second->peer &&
            SendBytes(it->second->peer, kStreamChannel, held.bytes) > 0) {
            ++stats_.messagesOut;
            ++stats_.streamUpdatesRelayed;
            stats_.bytesOut += held.bytes.size();
        }
        delayed_.erase(delayed_.begin());
    }
}

uint32_t RoomServer::WaitBeforeDelayed(uint32_t timeoutMs) const {
    if (delayed_.empty()) return timeoutMs;
    const double untilDue = (delayed_.begin()->first - Now()) * 1000.0;
    if (untilDue <= 0.0) return 0;
    return std::min(timeoutMs, static_cast<uint32_t>(untilDue) + 1);
}

// --- Sending and closing --------------------------------------------------------------------

void RoomServer::Refuse(Client& client, MessageType request, RefusalCode code,
                        const std::string& reason) {
    Send(client, Make(MessageType::Refusal, {Value(static_cast<int32_t>(request)),
                                             Value(static_cast<int32_t>(code)), Value(reason)}));
    LogFor(client, Who(client) + ": " + MessageTypeName(static_cast<uint16_t>(request)) +
                       " refused, " + reason);
}

void RoomServer::CutOff(Client& client, DisconnectCause cause, const std::string& reason) {
    if (client.closing) return;
    LogFor(client, Who(client) + " cut off: " + DisconnectCauseName(cause) + ", " + reason);
    if (client.room) RemoveFromRoom(client, LeaveCause::Disconnected, reason);
    if (client.inLobby) {
        LobbyOf(client).members.erase(&client);
        client.inLobby = false;
    }
    Send(client, Make(MessageType::Goodbye, {Value(static_cast<int32_t>(cause)), Value(reason)}));
    client.closing = true;
    client.closingAt = Now();
    closingDue_.emplace_back(client.closingAt + settings_.closingSeconds, client.id);
    if (!client.peer) DropSoon(client);
    // Later: the goodbye leaves first, then ENet ends the connection.
    if (client.peer) enet_peer_disconnect_later(client.peer, static_cast<uint32_t>(cause));
}

void RoomServer::DropSoon(const Client& client) {
    dropSoon_.push_back(client.id);
}

void RoomServer::CloseSilentConnections() {
    const double now = Now();
    while (!helloDue_.empty() && helloDue_.front().first < now) {
        const uint32_t id = helloDue_.front().second;
        helloDue_.pop_front();
        auto it = clients_.find(id);
        if (it == clients_.end()) continue;
        Client& client = *it->second;
        if (!client.welcomed && !client.closing) {
            CutOff(client, DisconnectCause::HandshakeTimeout, "no Hello in time");
        }
    }
}

void RoomServer::DropStalledAndClosed() {
    const double now = Now();
    std::vector<uint32_t> due;
    due.swap(dropSoon_);
    while (!closingDue_.empty() && closingDue_.front().first <= now) {
        due.push_back(closingDue_.front().second);
        closingDue_.pop_front();
    }
    if (due.empty()) return;
    // In the order they connected, whatever the order they came due.
    std::sort(due.begin(), due.end());
    due.erase(std::unique(due.begin(), due.end()), due.end());
    std::vector<Client*> gone;
    for (uint32_t id : due) {
        auto it = clients_.find(id);
        if (it == clients_.end()) continue;
        Client* client = it->second.get();
        // A goodbye that is never acknowledged would hold the slot until ENet's own timeout.
        const bool closed = client->closing &&
                            (!client->peer || now >= client->closingAt + settings_.closingSeconds);
        if (client->stalled || closed) gone.push_back(client);
    }
    for (Client* client : gone) {
        if (client->stalled && !client->closing) {
            // Its queue is full: nothing more would reach it, so the goodbye goes as ENet's
            // disconnect data alone.
            LogFor(*client, Who(*client) +
                                " cut off: " + DisconnectCauseName(DisconnectCause::Timeout) +
                                ", does not take its messages (" +
                                std::to_string(client->heldBytes) + " bytes waiting)");
            client->closing = true;
        }
        ENetPeer* peer = client->peer;
        RemoveClient(*client);
        if (peer) enet_peer_disconnect_now(peer, static_cast<uint32_t>(DisconnectCause::Timeout));
    }
}

void RoomServer::SweepSources() {
    const double now = Now();
    if (now < nextSourceSweep_) return;
    nextSourceSweep_ = now + kSourceSweepSeconds;
    for (auto it = sources_.begin(); it != sources_.end();) {
        Source& source = *it->second;
        if (source.leftOut > 0) {
            Log(std::to_string(source.leftOut) + " log lines from " + it->first +
                " left out (over its share)");
            source.leftOut = 0;
        }
        // Kept while its share of the log is spent, so reconnecting does not refill it.
        source.logLines.Take(0.0, now);
        if (source.connections == 0 && source.logLines.level >= source.logLines.capacity) {
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RoomServer::Fits(Client& client, size_t bytes) {
    const size_t bound = settings_.bounds.maxQueuedBytes;
    if (client.heldBytes + bytes > bound) {
        // The count only grows between recounts; a recount is needed only near the bound.
        client.heldBytes = client.peer ? HeldBytes(client.peer) : 0;
    }
    return client.heldBytes + bytes <= bound;
}

bool RoomServer::Queue(Client& client, uint8_t channel, const std::vector<uint8_t>& bytes,
                       ENetPacket* shared) {
    if (client.closing || client.stalled) return false;
    if (!Fits(client, bytes.size())) {
        // A stream update may be left out (the next one replaces it); a reliable message may
        // not, so the client is dropped.
        if (channel != kStreamChannel) {
            client.stalled = true;
            DropSoon(client);
        }
        return false;
    }
    if (!client.peer) {
        if (client.sink) client.sink(channel, bytes);
    } else {
        ENetPacket* packet = shared;
        if (!packet) {
            const enet_uint32 flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
            packet = enet_packet_create(bytes.data(), bytes.size(), flags);
            if (!packet) return false;
        }
        if (enet_peer_send(client.peer, channel, packet) != 0) {
            if (!shared) enet_packet_destroy(packet);
            return false;
        }
        client.heldBytes += bytes.size();
    }
    ++stats_.messagesOut;
    stats_.bytesOut += bytes.size();
    return true;
}

void RoomServer::Send(Client& client, const Message& message, uint8_t channel) {
    if (client.closing || client.stalled) return;
    std::vector<uint8_t> bytes;
    try {
        EncodeMessage(message, bytes, settings_.limits);
    } catch (const EncodeError& e) {
        Log(std::string("could not send ") + MessageTypeName(message.type) + " to " + Who(client) +
            ": " + e.what());
        return;
    }
    Queue(client, channel, bytes, nullptr);
}

void RoomServer::SendToRoom(Room& room, const Message& message, const Client* except,
                            uint8_t channel) {
    if (room.players.empty()) return;
    // One encoding, one packet shared by every receiver.
    std::vector<uint8_t> bytes;
    try {
        EncodeMessage(message, bytes);
    } catch (const EncodeError& e) {
        Log(std::string("could not send ") + MessageTypeName(message.type) + ": " + e.what());
        return;
    }
    const enet_uint32 flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return;
    for (const auto& [number, player] : room.players) {
        if (player == except) continue;
        Queue(*player, channel, bytes, packet);
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

size_t RoomServer::EncodedSize(const Value& value) const {
    try {
        return EncodeMessage(Make(MessageType::SetRoomProperties, {value})).size();
    } catch (const EncodeError&) {
        return SIZE_MAX;
    }
}

size_t RoomServer::PublishedSize(const Table& properties,
                                 const std::vector<std::string>& keys) const {
    Table published;
    for (const auto& key : keys) {
        auto it = properties.find(key);
        if (it != properties.end()) published[key] = it->second;
    }
    return EncodedSize(Value(std::move(published)));
}

void RoomServer::Log(const std::string& line) const {
    if (settings_.log) settings_.log(EscapeForLog(line));
}

void RoomServer::LogFor(const Client& client, const std::string& line) {
    if (!settings_.log) return;
    auto it = sources_.find(client.host);
    if (it != sources_.end() && !it->second->logLines.Take(1.0, Now())) {
        ++it->second->leftOut;
        return;
    }
    Log(line);
}

std::string RoomServer::Who(const Client& client) const {
    std::string who = "client " + std::to_string(client.id);
    if (!client.nickname.empty()) who += " (" + client.nickname + ")";
    return who;
}

double RoomServer::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine::net

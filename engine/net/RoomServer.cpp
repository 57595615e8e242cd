#include "engine/net/RoomServer.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "engine/net/EnetSupport.h"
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
    std::set<Client*> members;
    std::set<std::string> changed;  // rooms to name in the next room list update
};

struct RoomServer::Client {
    uint32_t id = 0;
    _ENetPeer* peer = nullptr;
    std::string address;
    bool welcomed = false;
    bool closing = false;  // said goodbye; what it sends now is ignored
    double connectedAt = 0;
    std::string version;
    std::string nickname;
    RateBucket messages;
    RateBucket bytes;
    bool inLobby = false;
    Room* room = nullptr;
    int32_t number = 0;
    Table properties;
    std::set<int32_t> refusedStreams;  // objects this client was told it may not stream
};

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
    ENetAddress bound;
    port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : settings_.port;
    stats_ = {};
    Log("listening on " + settings_.bindAddress + ":" + std::to_string(port_));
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
    clients_.clear();
    lobbies_.clear();
    delayed_.clear();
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
    CloseSilentConnections();
    FlushLobbies();
    enet_host_flush(host_);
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
                OnReceive(*client, event.channelID, event.packet->data, event.packet->dataLength);
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void RoomServer::OnConnect(ENetPeer* peer) {
    auto client = std::make_unique<Client>();
    client->id = nextClientId_++;
    client->peer = peer;
    client->address = AddressText(peer->address);
    client->connectedAt = Now();
    client->messages.Reset(settings_.bounds.messagesPerSecond, settings_.bounds.messageBurst,
                           Now());
    client->bytes.Reset(settings_.bounds.bytesPerSecond, settings_.bounds.byteBurst, Now());
    peer->data = client.get();
    Client& added = *client;
    clients_[added.id] = std::move(client);
    Log("client " + std::to_string(added.id) + " connected from " + added.address);
    if (clients_.size() > settings_.maxClients) {
        CutOff(added, DisconnectCause::ServerFull,
               "the server is full (" + std::to_string(settings_.maxClients) + " clients)");
    }
}

void RoomServer::OnDisconnect(ENetPeer* peer) {
    auto* client = static_cast<Client*>(peer->data);
    if (!client) return;
    peer->data = nullptr;
    if (client->room) RemoveFromRoom(*client, LeaveCause::Disconnected, "disconnected");
    if (client->inLobby) LobbyOf(*client).members.erase(client);
    Log(Who(*client) + " disconnected");
    clients_.erase(client->id);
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
    Log(Who(client) + " said hello, game version " + version);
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
    SendRoomList(client, entries);
    Log(Who(client) + " joined the lobby of " + client.version);
}

RoomServer::Lobby& RoomServer::LobbyOf(const Client& client) {
    auto& lobby = lobbies_[client.version];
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
    for (auto& [version, lobby] : lobbies_) {
        if (lobby->changed.empty()) continue;
        std::vector<Value> entries;
        for (const auto& name : lobby->changed) {
            auto it = lobby->rooms.find(name);
            if (it != lobby->rooms.end()) {
                entries.push_back(RoomEntry(*it->second));
            } else {
                entries.push_back(
                    Value(List{Value(name), Value(int32_t{0}), Value(int32_t{0}), Value(false),
                               Value(false), Value(true), Value(Table{})}));
            }
        }
        lobby->changed.clear();
        for (Client* member : lobby->members) SendRoomList(*member, entries);
    }
}

// --- Rooms ----------------------------------------------------------------------------------

void RoomServer::OnCreateRoom(Client& client, const Message& message) {
    const ClientBounds& bounds = settings_.bounds;
    if (client.room) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::AlreadyInRoom,
               "already in room '" + client.room->name + "'");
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
    Lobby& lobby = LobbyOf(client);
    if (name.empty()) {
        // A room needs a name others can join it by: make one up that is free.
        do {
            name = "room-" + std::to_string(++generatedRoomNames_);
        } while (lobby.rooms.count(name));
    }
    if (lobby.rooms.count(name)) {
        Refuse(client, MessageType::CreateRoom, RefusalCode::NameTaken,
               "a room named '" + name + "' already exists");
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
    for (const Value& key : keys) room->lobbyKeys.push_back(key.As<std::string>());
    Room& created = *room;
    lobby.rooms[name] = std::move(room);
    Log(Who(client) + " created room '" + name + "'");
    EnterRoom(client, created);
}

void RoomServer::OnJoinRoom(Client& client, const Message& message) {
    if (client.room) {
        Refuse(client, MessageType::JoinRoom, RefusalCode::AlreadyInRoom,
               "already in room '" + client.room->name + "'");
        return;
    }
    const std::string& name = message.fields[0].As<std::string>();
    Lobby& lobby = LobbyOf(client);
    auto it = lobby.rooms.find(name);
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
    if (client.inLobby) {
        LobbyOf(client).members.erase(&client);
        client.inLobby = false;
    }
    client.room = &room;
    client.number = room.nextNumber++;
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
    Log(Who(client) + " joined room '" + room.name + "' as player " +
        std::to_string(client.number) + (room.master == client.number ? " (master)" : ""));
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
    Log(Who(client) + " left room '" + room.name + "' (" + reason + ")");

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
        Log("room '" + room.name + "' closed (empty)");
        LobbyOf(client).rooms.erase(room.name);  // room is gone from here on
        return;
    }
    if (room.master == number) {
        room.master = room.players.begin()->first;  // the lowest number left
        SendToRoom(room, Make(MessageType::MasterChanged, {Value(room.master)}));
        Log("room '" + room.name + "': player " + std::to_string(room.master) + " is master");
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
    Log(Who(client) + " called '" + name + "' in room '" + room.name + "'");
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
    Log(Who(client) + " created object " + std::to_string(id) + " (" + resource + ")");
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
    Log(Who(client) + " destroyed object " + std::to_string(id));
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
    // The frame is the owner's business: the same bytes go on, only the type changes.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), 0);
    if (!packet) return;
    const auto type = static_cast<uint16_t>(MessageType::StateUpdate);
    packet->data[0] = static_cast<uint8_t>(type);
    packet->data[1] = static_cast<uint8_t>(type >> 8);
    const TestLink& link = settings_.testLink;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (const auto& [number, player] : room.players) {
        if (player == &sender || player->closing || !player->peer) continue;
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
            ++stats_.messagesOut;
            ++stats_.streamUpdatesRelayed;
            stats_.bytesOut += bytes.size();
        }
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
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
    Log(Who(client) + ": " + MessageTypeName(static_cast<uint16_t>(request)) + " refused, " +
        reason);
}

void RoomServer::CutOff(Client& client, DisconnectCause cause, const std::string& reason) {
    if (client.closing) return;
    Log(Who(client) + " cut off: " + DisconnectCauseName(cause) + ", " + reason);
    if (client.room) RemoveFromRoom(client, LeaveCause::Disconnected, reason);
    if (client.inLobby) {
        LobbyOf(client).members.erase(&client);
        client.inLobby = false;
    }
    Send(client, Make(MessageType::Goodbye, {Value(static_cast<int32_t>(cause)), Value(reason)}));
    client.closing = true;
    // Later: the goodbye leaves first, then ENet ends the connection.
    enet_peer_disconnect_later(client.peer, static_cast<uint32_t>(cause));
}

void RoomServer::CloseSilentConnections() {
    const double now = Now();
    for (auto& [id, client] : clients_) {
        if (!client->welcomed && !client->closing &&
            now - client->connectedAt > settings_.bounds.helloSeconds) {
            CutOff(*client, DisconnectCause::HandshakeTimeout, "no Hello in time");
        }
    }
}

void RoomServer::Send(Client& client, const Message& message, uint8_t channel) {
    if (!client.peer || client.closing) return;
    const size_t bytes = SendMessage(client.peer, channel, message);
    if (bytes == 0) {
        Log(std::string("could not send ") + MessageTypeName(message.type) + " to " + Who(client));
        return;
    }
    ++stats_.messagesOut;
    stats_.bytesOut += bytes;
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
        if (player == except || player->closing || !player->peer) continue;
        if (enet_peer_send(player->peer, channel, packet) == 0) {
            ++stats_.messagesOut;
            stats_.bytesOut += bytes.size();
        }
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

size_t RoomServer::EncodedSize(const Table& table) const {
    try {
        return EncodeMessage(Make(MessageType::SetRoomProperties, {Value(table)})).size();
    } catch (const EncodeError&) {
        return SIZE_MAX;
    }
}

void RoomServer::Log(const std::string& line) const {
    if (settings_.log) settings_.log(line);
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

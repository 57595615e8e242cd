/*
 * Runs the client end of a room session over ENet. Poll drives it: Receive turns packets into
 * entries of queue_, and DeliverQueued applies them in order through the On overloads, which
 * update the room, players and objects before telling the listeners. Stream updates bypass the
 * queue and reach observers after it, and a disconnect goes through the queue, so it is seen after
 * the messages that came before it. Most requests only send, and the state follows when the
 * server's message arrives; creating and destroying objects takes effect here at once.
 */
#include "engine/net/Client.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/net/Directory.h"
#include "engine/net/EnetSupport.h"

namespace engine::net {
namespace {

// A disconnect the server does not acknowledge in this time is finished here.
constexpr double kDisconnectWaitSeconds = 1.0;
// Held messages beyond this many while a scene loads mean the loader never resumed: the
// connection is closed rather than let memory grow.
constexpr size_t kMaxHeldMessages = 100000;
// Streams of objects not known yet (their creation is still on its way, or held while a scene
// loads) are read too, up to this many.
constexpr size_t kMaxIncomingStreams = 1024;

// Seconds on the steady clock, which does not jump when the wall time is set. The values mean
// something only against each other.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Client::Client() {
    EnsureEnetStarted();
}

Client::~Client() {
    // The notice has to go out right now, since the host is destroyed next and nothing would be
    // left to send it. Listeners are not told.
    if (peer_ && transportUp_) {
        enet_peer_disconnect_now(peer_, static_cast<uint32_t>(DisconnectCause::ClientDisconnect));
    }
    if (host_) enet_host_destroy(host_);
}

void Client::SetNickname(std::string nickname) {
    // Stored even while unconnected, because the Hello sent once the transport is up carries it.
    nickname_ = std::move(nickname);
    if (IsConnected()) Send(msg::SetNickname{nickname_});
}

void Client::SetSendRate(int perSecond) {
    // The range keeps the interval in SendStreams between 0.01 and 1 second and its divisor above
    // 0. Encoders that already exist keep the keyframe spacing of the old rate.
    sendRate_ = std::clamp(perSecond, 1, 100);
}

// Stays true during a hand-off to another server, when state_ is JoiningRoom although the
// transport is down. Code that wants to send asks Sendable instead.
bool Client::IsConnected() const {
    return state_ != ClientState::Disconnected && state_ != ClientState::Connecting &&
           state_ != ClientState::Disconnecting;
}

bool Client::IsMasterClient() const {
    // Both numbers are 0 outside a room, so comparing them is not enough on its own.
    return room_ && roomReady_ && localNumber_ != 0 && master_ == localNumber_;
}

// --- Connection -----------------------------------------------------------------------------

bool Client::ConnectWithSettings(const ConnectSettings& settings) {
    if (offlineMode_) {
        Log::Warning("network: offline mode is on, not connecting");
        return false;
    }
    // A disconnect still waiting in the queue blocks a new attempt, since delivering it would end
    // the new connection.
    if (state_ != ClientState::Disconnected || disconnectQueued_) return false;
    if (!OpenTransport(settings)) return false;
    // Kept for HandOff, which reuses everything but the host and port.
    settings_ = settings;
    handoff_ = Handoff::None;
    quietLobby_ = false;
    state_ = ClientState::Connecting;
    return true;
}

// Any earlier host must be gone before this is called, as host_ is overwritten. On failure no new
// host is left open, and state_ is left to the caller, because a first connect and a hand-off need
// different ones.
bool Client::OpenTransport(const ConnectSettings& settings) {
    ENetAddress address;
    std::string error;
    if (!ResolveAddress(settings.host, settings.port, address, error)) {
        Log::Warning("network: " + error);
        return false;
    }
    ENetAddress local{};
    if (!settings.localAddress.empty() && !ResolveAddress(settings.localAddress, 0, local, error)) {
        Log::Warning("network: " + error);
        return false;
    }
    // Room for one peer, the server, and no bandwidth limits. The local address was resolved with
    // port 0, so the system picks the port.
    host_ =
        enet_host_create(settings.localAddress.empty() ? nullptr : &local, 1, kChannelCount, 0, 0);
    if (!host_) return false;
    // Only starts the attempt. The connection is up when Receive sees the connect event, and
    // transportUp_ stays false until then.
    peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    if (!peer_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        return false;
    }
    transportUp_ = false;
    disconnectRequested_ = false;
    // A goodbye left over from an earlier connection would otherwise be reported as the reason
    // this one ended.
    goodbyeCause_ = DisconnectCause::None;
    goodbyeReason_.clear();
    connectDeadline_ = Now() + settings.connectTimeoutSeconds;
    return true;
}

void Client::HandOff(const std::string& room, const std::string& address) {
    // Another server hosts the room: leave this one quietly and join there. The game sees
    // only the join's own outcome, as if this server had hosted the room.
    ConnectSettings target = settings_;
    // Checked before the present connection is given up: with an unusable address the client stays
    // on this server and the join ends as a refusal.
    if (!ParseHostPort(address, target.host, target.port)) {
        RefuseJoinHere(
            RefusalCode::RoomMissing,
            "room '" + room + "' is on a server whose address '" + address + "' cannot be used");
        return;
    }
    if (peer_ && transportUp_) {
        enet_peer_disconnect_now(peer_, static_cast<uint32_t>(DisconnectCause::ClientDisconnect));
    }
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    // The old server has been left by now, so there is nowhere to fall back to and the failure is
    // reported as a disconnect.
    if (!OpenTransport(target)) {
        QueueDisconnected(DisconnectCause::ConnectFailed,
                          "cannot reach " + address + ", the server of room '" + room + "'");
        return;
    }
    Log::Info("network: room '" + room + "' is on " + address + ", going there");
    // state_ stays JoiningRoom during the move, so this flag is what makes Poll watch the connect
    // deadline and what makes the next Welcome send the join.
    handoff_ = Handoff::Connecting;
    handoffRoom_ = room;
    // Where to return to if the other server turns the join down.
    handoffFrom_ = stateBeforeJoin_;
}

// Builds the refusal the server would have sent, so listeners handle both in the same callback.
void Client::RefuseJoinHere(RefusalCode code, const std::string& reason) {
    state_ = stateBeforeJoin_;
    Refusal refusal;
    refusal.request = MessageType::JoinRoom;
    refusal.code = code;
    refusal.reason = reason;
    Notify([&](ClientListener& l) { l.OnRefused(refusal); });
}

void Client::Disconnect() {
    if (state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting ||
        disconnectQueued_) {
        return;
    }
    disconnectRequested_ = true;
    if (!transportUp_) {
        // Nothing to say goodbye to yet: the attempt just ends.
        enet_peer_reset(peer_);
        // Queued rather than reported directly, so listeners hear of it from the next delivery and
        // not from inside this call.
        QueueDisconnected(DisconnectCause::ClientDisconnect, "disconnected by this client");
        return;
    }
    state_ = ClientState::Disconnecting;
    disconnectDeadline_ = Now() + kDisconnectWaitSeconds;
    // Waits until packets already queued have gone out, so a request made just before Disconnect
    // is still sent. Poll ends the wait at the deadline.
    enet_peer_disconnect_later(peer_, static_cast<uint32_t>(DisconnectCause::ClientDisconnect));
}

// The first cause wins, and later ones are ignored until FinishDisconnect clears the flag. The
// host goes at once, but the room stays until the queue reaches this entry, so messages received
// earlier are still applied. OnPacket adds nothing behind it.
void Client::QueueDisconnected(DisconnectCause cause, std::string reason) {
    if (disconnectQueued_) return;
    disconnectQueued_ = true;
    if (host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    peer_ = nullptr;
    transportUp_ = false;
    Incoming incoming;
    incoming.disconnected = true;
    incoming.cause = cause;
    incoming.reason = std::move(reason);
    queue_.push_back(std::move(incoming));
}

// The order matters: the objects are reported destroyed first, then state_ and the flag are reset,
// and only then is OnDisconnected called. A listener can therefore call ConnectWithSettings from
// that callback without being turned away by the old connection.
void Client::FinishDisconnect(DisconnectCause cause, const std::string& reason) {
    ClearRoom();
    state_ = ClientState::Disconnected;
    disconnectQueued_ = false;
    Notify([&](ClientListener& l) { l.OnDisconnected(cause, reason); });
}

// --- Poll -----------------------------------------------------------------------------------

int Client::SocketHandle() const {
    // Each connection and each hand-off opens a new host, so the value should be asked for again
    // and not kept.
    return host_ ? static_cast<int>(host_->socket) : -1;
}

void Client::Poll() {
    if (host_) {
        Receive();
        const double now = Now();
        const bool connecting =
            state_ == ClientState::Connecting || handoff_ == Handoff::Connecting;
        // host_ is tested again at each step from here on, because Receive or the step before may
        // have destroyed it.
        if (host_ && connecting && now > connectDeadline_) {
            QueueDisconnected(DisconnectCause::ConnectFailed, "no server answered in time");
        } else if (host_ && state_ == ClientState::Disconnecting && now > disconnectDeadline_) {
            QueueDisconnected(DisconnectCause::ClientDisconnect, "disconnected by this client");
        }
        // Done before the flush, so the updates leave in this same call.
        if (host_ && state_ == ClientState::InRoom) SendStreams();
        if (host_) enet_host_flush(host_);
    }
    // Runs without a host too: a queued disconnect has already destroyed it and still has to be
    // delivered.
    DeliverQueued();
}

void Client::Receive() {
    ENetEvent event;
    // A timeout of 0 means the call never waits. The loop tests host_ each time because handling
    // an event can destroy it.
    while (host_ && enet_host_service(host_, &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                transportUp_ = true;
                // The first message on a new transport, also after a hand-off. state_ moves on
                // only when the Welcome comes back.
                Send(msg::Hello{gameVersion_, nickname_});
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                OnPacket(event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT: {
                DisconnectCause cause = goodbyeCause_;
                std::string reason = goodbyeReason_;
                // Without a goodbye the cause is worked out in this order: a disconnect asked for
                // here, a transport that never came up, a code sent along by the server, and last
                // a timeout, which carries no code.
                if (cause == DisconnectCause::None) {
                    if (disconnectRequested_) {
                        cause = DisconnectCause::ClientDisconnect;
                        reason = "disconnected by this client";
                    } else if (!transportUp_) {
                        cause = DisconnectCause::ConnectFailed;
                        reason = "no server answered";
                    } else if (event.data != 0) {
                        cause = static_cast<DisconnectCause>(event.data);
                        reason = std::string("the server closed the connection: ") +
                                 DisconnectCauseName(cause);
                    } else {
                        cause = DisconnectCause::Timeout;
                        reason = "the server stopped answering";
                    }
                }
                QueueDisconnected(cause, reason);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
}

void Client::OnPacket(const uint8_t* data, size_t size) {
    if (disconnectQueued_) return;
    const std::span<const uint8_t> bytes(data, size);
    // Updates go straight to their decoder, even while messages are held: a newer one supersedes
    // the older, so they need no place in the ordered queue.
    if (PeekMessageType(bytes) == static_cast<uint16_t>(MessageType::StateUpdate)) {
        OnStreamPacket(bytes);
        return;
    }
    Incoming incoming;
    // An unreadable message ends the connection. Skipping it would leave the room as known here
    // out of step with the server's.
    try {
        DecodeMessage(bytes, incoming.message);
    } catch (const DecodeError& e) {
        Log::Warning(std::string("network: bad message from the server: ") + e.what());
        QueueDisconnected(DisconnectCause::ProtocolError, e.what());
        return;
    }
    // Runs before anything is queued, so the queue holds only messages that passed it.
    const auto problem = IsClientMessage(incoming.message.type)
                             ? std::optional<std::string>("a client's message came from the server")
                             : CheckMessage(incoming.message);
    if (problem) {
        Log::Warning("network: bad message from the server: " + *problem);
        QueueDisconnected(DisconnectCause::ProtocolError, *problem);
        return;
    }
    const auto type = static_cast<MessageType>(incoming.message.type);
    if (type == MessageType::Goodbye) {
        // The reason comes before ENet's disconnect; keep it for that.
        const auto goodbye = msg::Read<msg::Goodbye>(incoming.message.fields);
        goodbyeCause_ = goodbye.cause;
        goodbyeReason_ = goodbye.reason;
        return;
    }
    // The disconnect lines up behind the messages already held, so it is delivered only after
    // them, once holding ends.
    if (queue_.size() >= kMaxHeldMessages) {
        QueueDisconnected(DisconnectCause::ProtocolError, "too many messages held");
        return;
    }
    queue_.push_back(std::move(incoming));
}

// Feeds bytes in as if the server had sent them: same checks, same queue, but delivered at once
// and without Poll's deadlines or sending.
void Client::ReceiveLocal(std::span<const uint8_t> bytes) {
    OnPacket(bytes.data(), bytes.size());
    DeliverQueued();
}

void Client::DeliverQueued() {
    // A handler may hold again (a remote call that loads a level): stop there.
    while (!holding_ && !queue_.empty()) {
        // Taken off the queue before it is applied. A handler that causes another delivery would
        // otherwise meet the same entry again.
        Incoming incoming = std::move(queue_.front());
        queue_.pop_front();
        Apply(incoming);
    }
    // Comes after the messages, so an object created in this batch is known by the time its values
    // are handed over. While holding, the ids simply stay in unread_.
    if (!holding_) DeliverStreams();
}

void Client::Apply(const Incoming& incoming) {
    if (incoming.disconnected) {
        FinishDisconnect(incoming.cause, incoming.reason);
        return;
    }
    ApplyMessage(incoming.message);
}

void Client::ApplyMessage(const Message& message) {
    using T = MessageType;
    // Each case reads the fields into the message's own struct, and the struct's type picks the On
    // overload. A new message type needs both a case and an overload.
    const List& f = message.fields;
    switch (static_cast<MessageType>(message.type)) {
        // clang-format off
        case T::Welcome:                 return On(msg::Read<msg::Welcome>(f));
        case T::RoomElsewhere:           return On(msg::Read<msg::RoomElsewhere>(f));
        case T::Refusal:                 return On(msg::Read<Refusal>(f));
        case T::JoinedLobby:             return On(msg::JoinedLobby{});
        case T::RoomList:                return On(msg::Read<msg::RoomList>(f));
        case T::JoinedRoom:              return On(msg::Read<msg::JoinedRoom>(f));
        case T::RoomReady:               return On(msg::RoomReady{});
        case T::LeftRoom:                return On(msg::Read<msg::LeftRoom>(f));
        case T::PlayerEntered:           return On(msg::Read<msg::PlayerEntered>(f));
        case T::PlayerLeft:              return On(msg::Read<msg::PlayerLeft>(f));
        case T::MasterChanged:           return On(msg::Read<msg::MasterChanged>(f));
        case T::RoomPropertiesChanged:   return On(msg::Read<msg::RoomPropertiesChanged>(f));
        case T::RoomFlagsChanged:        return On(msg::Read<msg::RoomFlagsChanged>(f));
        case T::PlayerPropertiesChanged: return On(msg::Read<msg::PlayerPropertiesChanged>(f));
        case T::PlayerNicknameChanged:   return On(msg::Read<msg::PlayerNicknameChanged>(f));
        case T::RemoteCallArrived:       return On(msg::Read<msg::RemoteCallArrived>(f));
        case T::ObjectCreated:           return On(msg::Read<msg::ObjectCreated>(f));
        case T::ObjectDestroyed:         return On(msg::Read<msg::ObjectDestroyed>(f));
        // clang-format on
        default:
            return;  // Goodbye is kept as it arrives; the server sends nothing else
    }
}

void Client::On(const msg::Welcome&) {
    // During a hand-off this answer comes from the room's own server. The join goes out and the
    // listeners are not told, since for them the client never left.
    if (handoff_ == Handoff::Connecting) {
        handoff_ = Handoff::Joining;
        Send(msg::JoinRoom{handoffRoom_});
        return;
    }
    // The test keeps a Welcome that is delivered after Disconnect from moving state_ back out of
    // Disconnecting.
    if (state_ == ClientState::Connecting) state_ = ClientState::ConnectedToMaster;
    Notify([](ClientListener& l) { l.OnConnectedToMaster(); });
}

void Client::On(const msg::RoomElsewhere& m) {
    // Only one redirect is followed per join. Without the test on handoff_, two servers pointing
    // at each other could send the client round in circles.
    if (state_ != ClientState::JoiningRoom || room_ || handoff_ != Handoff::None) return;
    HandOff(m.name, m.address);
}

void Client::On(const Refusal& refusal) {
    // A refusal of any other request leaves state_ alone and only reaches the listeners.
    const bool joinRequest =
        refusal.request == MessageType::CreateRoom || refusal.request == MessageType::JoinRoom;
    // Turned down, the client is where it asked from: the server kept it in the lobby if it was
    // there.
    if (joinRequest && state_ == ClientState::JoiningRoom && !room_) {
        state_ = stateBeforeJoin_;
        if (handoff_ == Handoff::Joining) {
            // Turned down by the room's own server: this server's lobby lists every room too,
            // so the player is back where it asked from.
            handoff_ = Handoff::None;
            // The new server does not have this client in its lobby yet, so it joins without an
            // OnJoinedLobby. The flag is set only if the request went out; otherwise it would
            // swallow the answer to a later JoinLobby.
            if (handoffFrom_ == ClientState::InLobby) quietLobby_ = Send(msg::JoinLobby{});
            state_ = handoffFrom_;
        }
    }
    Log::Info(std::string("network: ") + MessageTypeName(static_cast<uint16_t>(refusal.request)) +
              " refused: " + refusal.reason);
    Notify([&](ClientListener& l) { l.OnRefused(refusal); });
}

void Client::On(const msg::JoinedLobby&) {
    // An answer that arrives while a room is being joined must not overwrite that state.
    if (state_ == ClientState::ConnectedToMaster) state_ = ClientState::InLobby;
    if (quietLobby_) {
        quietLobby_ = false;
        return;
    }
    Notify([](ClientListener& l) { l.OnJoinedLobby(); });
}

void Client::On(const msg::RoomList& m) {
    Notify([&](ClientListener& l) { l.OnRoomListUpdate(m.rooms); });
}

void Client::On(const msg::JoinedRoom& m) {
    // Must come first, since it would wipe the room and numbers set below. From here until
    // RoomReady, players and objects are stored without callbacks, and CurrentRoom and Player
    // still return null.
    ClearRoom();
    room_ = std::make_unique<RoomInfo>();
    room_->name = m.name;
    room_->maxPlayers = m.maxPlayers;
    room_->isOpen = m.open;
    room_->isVisible = m.visible;
    room_->properties = m.properties;
    room_->lobbyProperties = m.lobbyKeys;
    localNumber_ = m.localPlayer;
    master_ = m.master;
    roomReady_ = false;
    // Identities for this client's own objects start afresh in each room.
    nextObjectIndex_ = 1;
    state_ = ClientState::JoiningRoom;
}

void Client::On(const msg::RoomReady&) {
    if (!room_) return;
    // Set before the callback, so that a listener can use CurrentRoom and PlayerList in
    // OnJoinedRoom.
    roomReady_ = true;
    state_ = ClientState::InRoom;
    handoff_ = Handoff::None;
    Notify([](ClientListener& l) { l.OnJoinedRoom(); });
    // Objects already in the room appear after the join, as if created now.
    const std::vector<NetworkObject> present = Objects();
    for (const NetworkObject& object : present) {
        if (!objects_.count(object.id)) continue;  // a listener destroyed it meanwhile
        Notify([&](ClientListener& l) { l.OnObjectCreated(object); });
    }
}

void Client::On(const msg::LeftRoom& m) {
    // Listeners get OnObjectDestroyed for each object before OnLeftRoom, and state_ still has its
    // old value during those calls.
    ClearRoom();
    if (state_ == ClientState::InRoom || state_ == ClientState::LeavingRoom ||
        state_ == ClientState::JoiningRoom) {
        // Back to ConnectedToMaster even if the room was entered from the lobby; the lobby has to
        // be joined again.
        state_ = ClientState::ConnectedToMaster;
    }
    Notify([&](ClientListener& l) { l.OnLeftRoom(m.cause, m.reason); });
}

void Client::On(const msg::PlayerEntered& m) {
    if (!room_) return;
    NetPlayer player;
    player.number = m.number;
    player.nickname = m.nickname;
    player.properties = m.properties;
    player.isLocal = player.number == localNumber_;
    player.isMaster = player.number == master_;
    players_[player.number] = player;
    // The newcomer needs a whole update to start from: send one at once.
    for (auto& [id, stream] : outgoing_) stream.encoder.Refresh();
    // Before the room is ready these are the players who were already there, and they are filled
    // in without a callback.
    if (roomReady_) Notify([&](ClientListener& l) { l.OnPlayerEntered(player); });
}

void Client::On(const msg::PlayerLeft& m) {
    auto it = players_.find(m.player);
    if (it == players_.end()) return;
    // Copied because the entry is erased before the callback; a listener already sees a PlayerList
    // without this player.
    const NetPlayer player = it->second;
    players_.erase(it);
    Notify([&](ClientListener& l) { l.OnPlayerLeft(player); });
}

void Client::On(const msg::MasterChanged& m) {
    master_ = m.player;
    for (auto& [number, player] : players_) player.isMaster = number == master_;
    // The number may have no entry in players_; the listener then gets a player with nothing but
    // the number set.
    const NetPlayer player = PlayerCopy(master_);
    Notify([&](ClientListener& l) { l.OnMasterClientSwitched(player); });
}

void Client::On(const msg::RoomPropertiesChanged& m) {
    if (!room_) return;
    // The room's table is complete before the callback, which gets only the keys that changed.
    MergeProperties(room_->properties, m.changed);
    Notify([&](ClientListener& l) { l.OnRoomPropertiesChanged(m.changed); });
}

void Client::On(const msg::RoomFlagsChanged& m) {
    if (!room_) return;
    // No listener is told of this; readers find the new flags the next time they look at the room.
    room_->isOpen = m.open;
    room_->isVisible = m.visible;
}

void Client::On(const msg::PlayerPropertiesChanged& m) {
    auto it = players_.find(m.player);
    if (it == players_.end()) return;
    MergeProperties(it->second.properties, m.changed);
    const NetPlayer player = it->second;
    Notify([&](ClientListener& l) { l.OnPlayerPropertiesChanged(player, m.changed); });
}

void Client::On(const msg::PlayerNicknameChanged& m) {
    auto it = players_.find(m.player);
    if (it != players_.end()) it->second.nickname = m.nickname;
}

void Client::On(const msg::RemoteCallArrived& m) {
    if (!room_) return;
    RunHandlers(m.name, m.args, RemoteCallInfo{m.sender, m.objectId});
}

void Client::On(const msg::ObjectCreated& m) {
    if (!room_) return;
    NetworkObject object;
    object.id = m.objectId;
    object.owner = m.owner;
    object.resource = m.resource;
    object.position = m.position;
    object.rotation = m.rotation;
    object.group = m.group;
    // The test for 0 keeps an object without an owner from counting as this client's own.
    object.isMine = object.owner != 0 && object.owner == localNumber_;
    objects_[object.id] = object;
    if (roomReady_) Notify([&](ClientListener& l) { l.OnObjectCreated(object); });
}

void Client::On(const msg::ObjectDestroyed& m) {
    auto it = objects_.find(m.objectId);
    if (it == objects_.end()) return;
    const NetworkObject object = it->second;
    objects_.erase(it);
    // The decoder goes with the object, so another object with the same id starts from a fresh
    // stream. The observer stays registered until StopObserving.
    incoming_.erase(object.id);
    std::erase(unread_, object.id);
    Notify([&](ClientListener& l) { l.OnObjectDestroyed(object); });
}

void Client::OnStreamPacket(std::span<const uint8_t> bytes) {
    StreamHeader header;
    try {
        header = DecodeStreamHeader(bytes);
    } catch (const DecodeError& e) {
        // The server checks every header it relays: a bad one is the server's fault.
        Log::Warning(std::string("network: bad stream message from the server: ") + e.what());
        QueueDisconnected(DisconnectCause::ProtocolError, e.what());
        return;
    }
    auto object = objects_.find(header.objectId);
    // This client writes its own objects' state, so an update that comes back for one is ignored.
    // Updates for ids not known yet carry on below.
    if (object != objects_.end() && object->second.isMine) return;
    auto stream = incoming_.find(header.objectId);
    if (stream == incoming_.end()) {
        if (incoming_.size() >= kMaxIncomingStreams) return;
        stream = incoming_.emplace(header.objectId, StreamDecoder()).first;
    }
    try {
        const auto outcome =
            stream->second.Read(header.frame, static_cast<uint32_t>(header.sequence));
        // An id is listed once however many updates arrive: three between two deliveries lead to
        // one ReadState with the values decoded last.
        if (outcome == StreamDecoder::Outcome::Updated &&
            std::find(unread_.begin(), unread_.end(), header.objectId) == unread_.end()) {
            unread_.push_back(header.objectId);
        }
    } catch (const DecodeError& e) {
        // Another player's garbage: that update is lost, the copy keeps the last good one.
        Log::Warning("network: a bad update of object " + std::to_string(header.objectId) +
                     "'s stream was dropped: " + e.what());
    }
}

void Client::DeliverStreams() {
    // An observer may destroy objects or stop observing: take the list first.
    std::vector<int32_t> due;
    // Updates that come in during the callbacks land in the emptied unread_ and wait for the next
    // delivery.
    due.swap(unread_);
    for (int32_t id : due) {
        auto object = objects_.find(id);
        auto observer = observers_.find(id);
        auto stream = incoming_.find(id);
        // Checked for each id in turn, since an earlier ReadState may have changed these maps. An
        // id skipped here loses its mark and is looked at again only after another update.
        if (object == objects_.end() || object->second.isMine || observer == observers_.end() ||
            !observer->second || stream == incoming_.end()) {
            continue;
        }
        observer->second->ReadState(stream->second.Values());
    }
    due.clear();
    // Only if nothing new was marked meanwhile, as the swap would throw those ids away.
    if (unread_.empty()) unread_.swap(due);  // keep the capacity
}

void Client::ClearRoom() {
    // The room's objects go with the room, here as on the server.
    std::vector<NetworkObject> gone;
    // Copied first, so that everything can be emptied before a listener is called and none of them
    // sees a half-cleared room. Observers and remote call handlers are kept for the next room.
    for (const auto& [id, object] : objects_) gone.push_back(object);
    objects_.clear();
    outgoing_.clear();
    incoming_.clear();
    unread_.clear();
    players_.clear();
    const bool wasInRoom = room_ != nullptr;
    room_.reset();
    roomReady_ = false;
    localNumber_ = 0;
    master_ = 0;
    // Also called when there was no room, on the first join or on a disconnect outside one; then
    // there is nothing to report.
    if (!wasInRoom) return;
    for (const NetworkObject& object : gone) {
        Notify([&](ClientListener& l) { l.OnObjectDestroyed(object); });
    }
}

// --- Requests -------------------------------------------------------------------------------

bool Client::Sendable() const {
    // The transport is asked for separately because IsConnected stays true while a hand-off is
    // still connecting.
    return host_ && peer_ && transportUp_ && IsConnected();
}

bool Client::SendMessageOut(const Message& message) {
    // Tests the transport and not state_, so unlike Sendable it lets a message out while still
    // Connecting.
    if (!peer_ || !transportUp_) return false;
    if (SendMessage(peer_, kReliableChannel, message) == 0) {
        Log::Warning(std::string("network: could not send ") + MessageTypeName(message.type));
        return false;
    }
    return true;
}

bool Client::JoinLobby() {
    // Permitted while leaving a room: LeftRoom first brings state_ to ConnectedToMaster, and a
    // JoinedLobby after it can then move it to InLobby.
    if (!Sendable() || state_ == ClientState::InRoom || state_ == ClientState::JoiningRoom) {
        return false;
    }
    return Send(msg::JoinLobby{});
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& options) {
    // room_ is still set while leaving, so a new room cannot be asked for until LeftRoom has
    // arrived.
    if (!Sendable() || room_ || state_ == ClientState::JoiningRoom) return false;
    if (!Send(msg::CreateRoom{name, options.maxPlayers, options.isVisible, options.isOpen,
                              options.cleanupOnLeave, options.initialProperties,
                              options.lobbyProperties})) {
        return false;
    }
    // Recorded only once the request is out, for a refusal to restore. A failed send leaves state_
    // untouched.
    stateBeforeJoin_ = state_;
    state_ = ClientState::JoiningRoom;
    return true;
}

// The join ends in one of several ways: JoinedRoom followed by RoomReady, a Refusal that restores
// the old state, a RoomElsewhere that starts a hand-off, or a disconnect.
bool Client::JoinRoom(const std::string& name) {
    if (!Sendable() || room_ || state_ == ClientState::JoiningRoom) return false;
    if (!Send(msg::JoinRoom{name})) return false;
    stateBeforeJoin_ = state_;
    state_ = ClientState::JoiningRoom;
    return true;
}

bool Client::LeaveRoom() {
    if (!Sendable() || state_ != ClientState::InRoom) return false;
    if (!Send(msg::LeaveRoom{})) return false;
    // Stops the state streams at once, since Poll sends them only in InRoom. The room and its
    // objects stay until LeftRoom arrives.
    state_ = ClientState::LeavingRoom;
    return true;
}

const RoomInfo* Client::CurrentRoom() const {
    // The pointer dies when the room is cleared, so it must not be kept across a Poll.
    return roomReady_ ? room_.get() : nullptr;
}

bool Client::SetRoomProperties(const Table& properties) {
    if (!Sendable() || !IsInRoom()) return false;
    // Nothing changes here yet: the room's table is updated when RoomPropertiesChanged comes back.
    return Send(msg::SetRoomProperties{properties});
}

bool Client::SetRoomOpen(bool open) {
    if (!Sendable() || !IsInRoom()) return false;
    // The message carries both flags, so the one not being changed is filled in from the room's
    // copy.
    return Send(msg::SetRoomFlags{open, room_->isVisible});
}

bool Client::SetRoomVisible(bool visible) {
    if (!Sendable() || !IsInRoom()) return false;
    return Send(msg::SetRoomFlags{room_->isOpen, visible});
}

const NetPlayer* Client::LocalPlayer() const {
    return Player(localNumber_);
}

const NetPlayer* Client::Player(int32_t number) const {
    // The result points into players_ and lasts only until the player leaves or the room is
    // cleared; take a copy to keep it longer.
    if (!roomReady_) return nullptr;
    auto it = players_.find(number);
    return it == players_.end() ? nullptr : &it->second;
}

std::vector<NetPlayer> Client::PlayerList() const {
    std::vector<NetPlayer> list;
    if (!roomReady_) return list;
    for (const auto& [number, player] : players_) list.push_back(player);
    return list;
}

NetPlayer Client::PlayerCopy(int32_t number) const {
    auto it = players_.find(number);
    if (it != players_.end()) return it->second;
    NetPlayer player;
    player.number = number;
    return player;
}

bool Client::SetLocalPlayerProperties(const Table& properties) {
    if (!Sendable() || !IsInRoom()) return false;
    return Send(msg::SetPlayerProperties{localNumber_, properties});
}

bool Client::RemoteCall(const std::string& name, CallTarget target, const List& args,
                        int32_t objectId) {
    if (!Sendable() || !IsInRoom()) return false;
    // For All the call both runs here and goes out. For MasterClient it runs only here when this
    // client is the master, and only goes out when it is not. With any other target it only goes
    // out.
    const bool runsHere =
        target == CallTarget::All || (target == CallTarget::MasterClient && IsMasterClient());
    const bool goesOut = target != CallTarget::MasterClient || !IsMasterClient();
    // If sending fails, the call does not run here either, so false means it ran nowhere.
    if (goesOut && !Send(msg::RemoteCall{target, objectId, name, args})) {
        return false;
    }
    // Runs inside this call, ahead of messages still waiting in the queue.
    if (runsHere) RunHandlers(name, args, RemoteCallInfo{localNumber_, objectId});
    return true;
}

int Client::AddRemoteCallHandler(const std::string& name, RemoteCallHandler handler) {
    // Handles count up and are not given out again, so an old one cannot remove a handler added
    // later.
    const int handle = nextHandle_++;
    handlers_.push_back({handle, name, std::move(handler)});
    return handle;
}

void Client::RemoveRemoteCallHandler(int handle) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                   [&](const HandlerEntry& e) { return e.handle == handle; }),
                    handlers_.end());
}

void Client::RunHandlers(const std::string& name, const List& args, const RemoteCallInfo& info) {
    // A handler may add or remove handlers: run those present now and still present.
    std::vector<int> due;
    for (const auto& entry : handlers_) {
        if (entry.name == name) due.push_back(entry.handle);
    }
    if (due.empty()) {
        Log::Warning("network: no handler for the remote call '" + name + "'");
        return;
    }
    for (int handle : due) {
        // Looked up again by handle, because the handler before may have changed the vector and
        // moved its entries.
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [&](const HandlerEntry& e) { return e.handle == handle; });
        if (it == handlers_.end()) continue;
        RemoteCallHandler handler = it->handler;  // the entry may go while it runs
        handler(args, info);
    }
}

int32_t Client::NetworkedCreate(const std::string& resource, const engine::Vector3& position,
                                const engine::Quaternion& rotation, int32_t group) {
    if (!Sendable() || !IsInRoom()) return 0;
    // A number past the top would give identities beyond an int32 (the server never gives one).
    if (localNumber_ < 1 || localNumber_ > kMaxPlayerNumber) return 0;
    int32_t id = 0;
    for (int tries = 1; tries < kObjectIdsPerPlayer && id == 0; ++tries) {
        // Each player number has its own block of identities, so clients can pick them without
        // asking the server. If a block were 1000 long, player 2 would use 2001 to 2999.
        const int32_t candidate = localNumber_ * kObjectIdsPerPlayer + nextObjectIndex_;
        // Runs from 1 to the block size minus 1 and then starts over: with a block of 1000, 998
        // leads to 999 and 999 leads to 1. The loop tries each index once, so id stays 0 only when
        // all of them are in use.
        nextObjectIndex_ = nextObjectIndex_ % (kObjectIdsPerPlayer - 1) + 1;
        if (!objects_.count(candidate)) id = candidate;
    }
    if (id == 0) return 0;
    if (!Send(msg::CreateObject{id, resource, position, rotation, group})) {
        return 0;
    }
    NetworkObject object;
    object.id = id;
    object.owner = localNumber_;
    object.resource = resource;
    object.position = position;
    object.rotation = rotation;
    object.group = group;
    object.isMine = true;
    objects_[id] = object;
    // The object exists here without waiting for the server. Listeners hear of it before the
    // caller has the returned id.
    Notify([&](ClientListener& l) { l.OnObjectCreated(object); });
    return id;
}

bool Client::NetworkedDestroy(int32_t objectId) {
    if (!Sendable() || !IsInRoom()) return false;
    auto it = objects_.find(objectId);
    if (it == objects_.end()) return false;
    // Owner 0 marks an object without an owner; only the master may remove one, while other
    // objects can be destroyed only by the client they belong to.
    const bool leftBehind = it->second.owner == 0 && IsMasterClient();
    if (!it->second.isMine && !leftBehind) return false;
    if (!Send(msg::DestroyObject{objectId})) return false;
    const NetworkObject object = it->second;
    objects_.erase(it);
    // Another object with this id must start with a new encoder and sequence.
    outgoing_.erase(objectId);
    Notify([&](ClientListener& l) { l.OnObjectDestroyed(object); });
    return true;
}

// Unlike Player, this also answers before the room is ready. The pointer lasts only as long as the
// object does.
const NetworkObject* Client::Object(int32_t objectId) const {
    auto it = objects_.find(objectId);
    return it == objects_.end() ? nullptr : &it->second;
}

std::vector<NetworkObject> Client::Objects() const {
    std::vector<NetworkObject> list;
    for (const auto& [id, object] : objects_) list.push_back(object);
    return list;
}

bool Client::CloseConnection(int32_t playerNumber) {
    if (!Sendable() || !IsInRoom()) return false;
    // Only asks. Neither the number nor the caller's right to do this is checked here, and
    // players_ changes only when PlayerLeft arrives.
    return Send(msg::CloseConnection{playerNumber});
}

void Client::SetLevelLoader(std::function<void(const std::string&)> loader) {
    levelLoader_ = std::move(loader);
}

void Client::LoadLevel(const std::string& scene) {
    // Held before the loader runs, so calls and objects meant for the new scene wait for it.
    // Whoever loads the scene must call ResumeIncoming when done; until then messages pile up
    // toward kMaxHeldMessages.
    HoldIncoming();
    if (levelLoader_) {
        levelLoader_(scene);
    } else {
        Log::Warning("network: no level loader for '" + scene + "'");
        ResumeIncoming();
    }
}

// --- State streams --------------------------------------------------------------------------

void Client::Observe(int32_t objectId, StreamObserver* observer) {
    // Replaces any earlier observer of this id, and the object need not exist yet. The pointer is
    // not owned, so call StopObserving before the observer is destroyed.
    observers_[objectId] = observer;
}

void Client::StopObserving(int32_t objectId) {
    observers_.erase(objectId);
}

void Client::SendStreams() {
    const double now = Now();
    if (now < nextStreamSend_) return;
    // At 20 a second the interval is 0.05. With a send due at 10.00, a call at 10.02 sets the next
    // to 10.05, while a call at 10.30 sets it to 10.35.
    const double interval = 1.0 / sendRate_;
    // Keep the rhythm, but never send a burst to catch up after a long frame.
    nextStreamSend_ =
        nextStreamSend_ + interval < now ? now + interval : nextStreamSend_ + interval;
    for (const auto& [id, observer] : observers_) {
        auto object = objects_.find(id);
        if (!observer || object == objects_.end() || !object->second.isMine) continue;
        streamValues_.clear();
        // The observer must not stop observing its own object from here, since the loop is
        // standing on that entry.
        observer->WriteState(streamValues_);
        auto stream = outgoing_.find(id);
        if (stream == outgoing_.end()) {
            // A keyframe twice a second, so a lost one stalls a copy half a second at most;
            // the schema about every two seconds.
            StreamEncoder::Options options;
            // At 20 a second that is a keyframe every 10 updates and the schema every 40. At 1 a
            // second the division gives 0, which max raises to 1.
            options.keyframeEvery = static_cast<uint32_t>(std::max(1, sendRate_ / 2));
            options.schemaEvery = static_cast<uint32_t>(2 * sendRate_);
            stream = outgoing_.emplace(id, OutgoingStream{StreamEncoder(options), 0}).first;
        }
        // Counts per object from 1, and moves on even if encoding fails, so a number is not used
        // twice within a stream.
        const int32_t sequence = ++stream->second.sequence;
        streamFrame_.clear();
        try {
            stream->second.encoder.Encode(streamValues_, static_cast<uint32_t>(sequence),
                                          streamFrame_);
        } catch (const EncodeError& e) {
            Log::Warning("network: object " + std::to_string(id) +
                         "'s update not sent: " + e.what());
            // Only this object's update is lost; the others are still sent in this round.
            continue;
        }
        streamMessage_.clear();
        EncodeStreamMessage(static_cast<uint16_t>(MessageType::StreamState), id, sequence,
                            streamFrame_, streamMessage_);
        // A channel of its own, because ENet orders packets per channel and an update should not
        // wait behind a reliable message that is being resent.
        if (peer_ && transportUp_) SendBytes(peer_, kStreamChannel, streamMessage_);
    }
}

// --- Listeners ------------------------------------------------------------------------------

void Client::AddListener(ClientListener* listener) {
    // Registering twice has no effect, so an event reaches a listener once. The pointers are not
    // owned: remove a listener before destroying it.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void Client::RemoveListener(ClientListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template <class F>
void Client::Notify(F&& call) {
    // A listener may add or remove listeners while it runs.
    const std::vector<ClientListener*> now = listeners_;
    for (ClientListener* listener : now) {
        // A listener removed by an earlier one during this event may already be destroyed, so it
        // is skipped. One added meanwhile is not in the copy and hears only later events.
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            call(*listener);
        }
    }
}

}  // namespace engine::net

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/net/MessageForms.h"
#include "engine/net/Messages.h"
#include "engine/net/protocol/StreamCodec.h"

struct _ENetHost;
struct _ENetPeer;

namespace engine::net {

// Where the room server is.
struct ConnectSettings {
    std::string host = "127.0.0.1";
    uint16_t port = kDefaultServerPort;
    double connectTimeoutSeconds = 5.0;  // no answer by then: disconnected, ConnectFailed
    // The local address to send from; empty: any. Load runs on loopback give each room an
    // address of its own (127.0.0.0/8), as players on separate machines would have.
    std::string localAddress;
};

struct RoomOptions {
    int32_t maxPlayers = 0;  // 0: no limit but the server's
    bool isVisible = true;
    bool isOpen = true;
    bool cleanupOnLeave = true;  // a leaving player's networked objects go with it
    Table initialProperties;
    std::vector<std::string> lobbyProperties;  // keys shown in the lobby's room list
};

struct RoomInfo {
    std::string name;
    int32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Table properties;
    std::vector<std::string> lobbyProperties;
};

struct NetPlayer {
    int32_t number = 0;  // given on joining; the player list is ordered by it
    std::string nickname;
    Table properties;
    bool isMaster = false;
    bool isLocal = false;
};

struct NetworkObject {
    int32_t id = 0;
    int32_t owner = 0;  // a player number; 0 for an object its leaving owner left behind
    std::string resource;
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::IdentityRotation();
    int32_t group = 0;
    bool isMine = false;
};

struct RemoteCallInfo {
    int32_t sender = 0;    // player number
    int32_t objectId = 0;  // the network identity the call is addressed to
};
using RemoteCallHandler = std::function<void(const List& args, const RemoteCallInfo& info)>;

// The component a networked object's state stream observes: on the owner it writes the ordered
// values at the send rate, on every copy it reads them in the same order. A copy reads each
// update at most once, only ever newer ones, and always a whole update as its owner wrote it
// (StreamCodec.h says how exactly); updates lost on the way are simply never read.
class StreamObserver {
  public:
    virtual ~StreamObserver() = default;
    virtual void WriteState(List& values) = 0;
    virtual void ReadState(const List& values) = 0;
};

// The service's callbacks. Every one is delivered on the thread that calls Client::Poll.
class ClientListener {
  public:
    virtual ~ClientListener() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    virtual void OnJoinedRoom() {}
    virtual void OnLeftRoom(LeaveCause, const std::string& /*reason*/) {}
    virtual void OnDisconnected(DisconnectCause, const std::string& /*reason*/) {}
    virtual void OnRoomListUpdate(const std::vector<RoomEntry>&) {}
    virtual void OnPlayerEntered(const NetPlayer&) {}
    virtual void OnPlayerLeft(const NetPlayer&) {}
    virtual void OnMasterClientSwitched(const NetPlayer&) {}
    virtual void OnRoomPropertiesChanged(const Table& /*changed*/) {}
    virtual void OnPlayerPropertiesChanged(const NetPlayer&, const Table& /*changed*/) {}
    virtual void OnObjectCreated(const NetworkObject&) {}
    virtual void OnObjectDestroyed(const NetworkObject&) {}
    virtual void OnRefused(const Refusal&) {}
};

enum class ClientState {
    Disconnected,
    Connecting,         // waiting for the transport, then for the server's welcome
    ConnectedToMaster,  // welcomed; in neither lobby nor room
    InLobby,
    JoiningRoom,
    InRoom,
    LeavingRoom,
    Disconnecting,
};

// The client library of the multiplayer service. Requests are asynchronous and answered through
// the listeners' callbacks, which run inside Poll (call it once a frame on the main thread).
// Room and player properties change when the server passes the change back, so every player
// sees the same order of writes.
class Client {
  public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Only online play exists: offline mode on makes connecting fail.
    void SetOfflineMode(bool offline) { offlineMode_ = offline; }
    bool OfflineMode() const { return offlineMode_; }
    // Peers meet only with the same game version; it goes in the handshake.
    void SetGameVersion(std::string version) { gameVersion_ = std::move(version); }
    const std::string& GameVersion() const { return gameVersion_; }
    // This client never loads a scene on another client's behalf; kept for the game's set-up.
    void SetAutomaticSceneSync(bool sync) { automaticSceneSync_ = sync; }
    bool AutomaticSceneSync() const { return automaticSceneSync_; }
    void SetNickname(std::string nickname);
    const std::string& Nickname() const { return nickname_; }
    // Updates a second for the state streams of the objects this client owns (default 20).
    void SetSendRate(int perSecond);
    int SendRate() const { return sendRate_; }

    // Starts connecting; ends in OnConnectedToMaster or OnDisconnected. False when it cannot
    // start (already connected, offline mode, an address that does not resolve).
    bool ConnectWithSettings(const ConnectSettings& settings);
    // Ends in OnDisconnected(ClientDisconnect).
    void Disconnect();

    ClientState State() const { return state_; }
    bool IsConnected() const;
    // The socket this client's traffic arrives on (-1 without one), for a program that waits on
    // many clients at once and polls those with something to read.
    int SocketHandle() const;
    bool IsInLobby() const { return state_ == ClientState::InLobby; }
    bool IsInRoom() const { return state_ == ClientState::InRoom; }
    bool IsMasterClient() const;

    // Each returns whether the request could be sent. A room another server of the room
    // directory hosts is joined there: the client moves itself over, and the callbacks are
    // those of a join on this server (OnJoinedRoom, or OnRefused back in the lobby).
    bool JoinLobby();
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    bool LeaveRoom();

    // The room this client is in, or null.
    const RoomInfo* CurrentRoom() const;
    bool SetRoomProperties(const Table& properties);  // merged; a nil value removes a key
    bool SetRoomOpen(bool open);                      // master client only
    bool SetRoomVisible(bool visible);                // master client only

    const NetPlayer* LocalPlayer() const;
    const NetPlayer* Player(int32_t number) const;
    std::vector<NetPlayer> PlayerList() const;  // ordered by number
    bool SetLocalPlayerProperties(const Table& properties);

    // Calls name on every player the target names; for All (and for MasterClient on the
    // master) this client's own handlers run before it returns.
    bool RemoteCall(const std::string& name, CallTarget target, const List& args,
                    int32_t objectId = 0);
    // Handlers by call name; a handle for RemoveRemoteCallHandler.
    int AddRemoteCallHandler(const std::string& name, RemoteCallHandler handler);
    void RemoveRemoteCallHandler(int handle);

    // Creates the object for everyone in the room, owned by this client; OnObjectCreated runs
    // here before it returns. The new identity, or 0 when it could not be sent.
    int32_t NetworkedCreate(const std::string& resource, const engine::Vector3& position,
                            const engine::Quaternion& rotation, int32_t group);
    // Destroys an object this client owns, for everyone; OnObjectDestroyed runs here at once.
    bool NetworkedDestroy(int32_t objectId);
    const NetworkObject* Object(int32_t objectId) const;
    std::vector<NetworkObject> Objects() const;

    // Removes that player from the room (the server allows it to the master client only).
    bool CloseConnection(int32_t playerNumber);

    // Loads a scene through the game's loader with incoming messages held; the loader calls
    // ResumeIncoming once the scene is in place.
    void SetLevelLoader(std::function<void(const std::string& scene)> loader);
    void LoadLevel(const std::string& scene);
    void HoldIncoming() { holding_ = true; }
    void ResumeIncoming() { holding_ = false; }
    bool IsHoldingIncoming() const { return holding_; }

    // The observer of an object's state stream (writes on the owner, reads on copies).
    void Observe(int32_t objectId, StreamObserver* observer);
    void StopObserving(int32_t objectId);

    void AddListener(ClientListener* listener);
    void RemoveListener(ClientListener* listener);

    // Sends and receives, sends due stream updates, and delivers the callbacks.
    void Poll();

    // Takes bytes as if the server had sent them, and delivers what they say at once: for the
    // fuzz target, which runs a client without a connection.
    void ReceiveLocal(std::span<const uint8_t> bytes);

  private:
    struct Incoming {
        Message message;
        bool disconnected = false;
        DisconnectCause cause = DisconnectCause::None;
        std::string reason;
    };

    bool OpenTransport(const ConnectSettings& settings);
    void HandOff(const std::string& room, const std::string& address);
    void RefuseJoinHere(RefusalCode code, const std::string& reason);
    void Receive();
    void OnPacket(const uint8_t* data, size_t size);
    void QueueDisconnected(DisconnectCause cause, std::string reason);
    void DeliverQueued();
    void Apply(const Incoming& incoming);
    // One handler a message the server sends.
    void ApplyMessage(const Message& message);
    void On(const msg::Welcome&);
    void On(const msg::RoomElsewhere&);
    void On(const Refusal&);
    void On(const msg::JoinedLobby&);
    void On(const msg::RoomList&);
    void On(const msg::JoinedRoom&);
    void On(const msg::RoomReady&);
    void On(const msg::LeftRoom&);
    void On(const msg::PlayerEntered&);
    void On(const msg::PlayerLeft&);
    void On(const msg::MasterChanged&);
    void On(const msg::RoomPropertiesChanged&);
    void On(const msg::RoomFlagsChanged&);
    void On(const msg::PlayerPropertiesChanged&);
    void On(const msg::PlayerNicknameChanged&);
    void On(const msg::RemoteCallArrived&);
    void On(const msg::ObjectCreated&);
    void On(const msg::ObjectDestroyed&);
    void OnStreamPacket(std::span<const uint8_t> bytes);
    void DeliverStreams();
    void FinishDisconnect(DisconnectCause cause, const std::string& reason);
    void ClearRoom();
    void SendStreams();
    // Sends one message on the reliable channel (the streams have their own path).
    template <class M>
    bool Send(const M& message) {
        return SendMessageOut(msg::ToMessage(message));
    }
    bool SendMessageOut(const Message& message);
    bool Sendable() const;
    void RunHandlers(const std::string& name, const List& args, const RemoteCallInfo& info);
    template <class F>
    void Notify(F&& call);
    NetPlayer PlayerCopy(int32_t number) const;

    bool offlineMode_ = false;
    bool automaticSceneSync_ = false;
    std::string gameVersion_;
    std::string nickname_;
    int sendRate_ = 20;

    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    ClientState state_ = ClientState::Disconnected;
    ClientState stateBeforeJoin_ = ClientState::ConnectedToMaster;  // where a refused join returns
    bool transportUp_ = false;
    double connectDeadline_ = 0;
    double disconnectDeadline_ = 0;
    DisconnectCause goodbyeCause_ = DisconnectCause::None;
    std::string goodbyeReason_;
    bool disconnectRequested_ = false;
    bool disconnectQueued_ = false;
    ConnectSettings settings_;  // of the last connect, for a hand-off to another server
    // A join handed to the server that hosts the room: connecting there, then joining.
    enum class Handoff { None, Connecting, Joining };
    Handoff handoff_ = Handoff::None;
    std::string handoffRoom_;
    ClientState handoffFrom_ = ClientState::InLobby;
    bool quietLobby_ = false;  // a lobby rejoined after a refused hand-off: no second callback

    bool holding_ = false;
    std::deque<Incoming> queue_;

    std::unique_ptr<RoomInfo> room_;
    bool roomReady_ = false;
    int32_t localNumber_ = 0;
    int32_t master_ = 0;
    std::map<int32_t, NetPlayer> players_;
    std::map<int32_t, NetworkObject> objects_;
    int32_t nextObjectIndex_ = 1;

    std::map<int32_t, StreamObserver*> observers_;
    double nextStreamSend_ = 0;
    // Streams of the objects this client owns: the encoder and the last sequence sent.
    struct OutgoingStream {
        StreamEncoder encoder;
        int32_t sequence = 0;
    };
    std::map<int32_t, OutgoingStream> outgoing_;
    // Streams of other players' objects, read as they arrive (also while incoming messages are
    // held); the objects with an update not yet handed to their observer.
    std::map<int32_t, StreamDecoder> incoming_;
    std::vector<int32_t> unread_;
    List streamValues_;
    std::vector<uint8_t> streamFrame_, streamMessage_;

    std::vector<ClientListener*> listeners_;
    struct HandlerEntry {
        int handle;
        std::string name;
        RemoteCallHandler handler;
    };
    std::vector<HandlerEntry> handlers_;
    int nextHandle_ = 1;
    std::function<void(const std::string&)> levelLoader_;
};

}  // namespace engine::net

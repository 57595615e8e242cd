#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/net/protocol/Codec.h"

// The messages the room server and its clients exchange, on top of the wire protocol's typed
// values. Every message is checked against its layout (CheckMessage) before anything reads it,
// so the readers may take each field as the type the layout names.
namespace engine::net {

// The port the room server listens on unless told otherwise.
inline constexpr uint16_t kDefaultServerPort = 27960;

// ENet channels: requests, properties and remote calls go reliable and in order; state streams
// go unreliable and sequenced (a late update is dropped, never resent).
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kStreamChannel = 1;
inline constexpr size_t kChannelCount = 2;

// Networked object identities are handed out by their creator from its own block: player
// number * kObjectIdsPerPlayer + 1 ... + (kObjectIdsPerPlayer - 1). The creator knows the
// identity at once, and the server can tell whose block an identity is from.
inline constexpr int32_t kObjectIdsPerPlayer = 1000;
// The highest player number whose whole block of identities fits in an int32.
inline constexpr int32_t kMaxPlayerNumber =
    (INT32_MAX - (kObjectIdsPerPlayer - 1)) / kObjectIdsPerPlayer;

// Message types and their fields, in order (the layout table in Messages.cpp mirrors this).
//
// Client to server
//   Hello               version:text, nickname:text              first message, nothing before it
//   SetNickname         nickname:text
//   JoinLobby           (none)
//   CreateRoom          name:text, maxPlayers:int, visible:bool, open:bool, cleanupOnLeave:bool,
//                       properties:table, lobbyKeys:list of text
//   JoinRoom            name:text
//   LeaveRoom           (none)
//   SetRoomProperties   properties:table                         merged; a nil value removes a key
//   SetRoomFlags        open:bool, visible:bool                  master only
//   SetPlayerProperties player:int, properties:table             own player only
//   RemoteCall          target:int (CallTarget), objectId:int, name:text, args:list
//   CreateObject        objectId:int, resource:text, position:vector3, rotation:quaternion,
//                       group:int
//   DestroyObject       objectId:int                             owner only
//   CloseConnection     player:int                               master only
//   StreamState         objectId, sequence, frame                owner only; stream channel;
//                       not in the tagged form (StreamCodec.h)
//
// Server to client
//   Welcome             version:text, serverName:text
//   Refusal             request:int (MessageType), code:int (RefusalCode), reason:text
//   Goodbye             cause:int (DisconnectCause), reason:text  sent just before a disconnect
//   JoinedLobby         (none)
//   RoomList            rooms:list of RoomEntry                  only rooms that changed
//   JoinedRoom          name:text, maxPlayers:int, open:bool, visible:bool, properties:table,
//                       lobbyKeys:list of text, localPlayer:int, master:int
//                       then a PlayerEntered per player and an ObjectCreated per object already
//                       there (each its own message, so no room outgrows a message), then
//                       RoomReady
//   LeftRoom            cause:int (LeaveCause), reason:text
//   PlayerEntered       PlayerEntry's fields
//   PlayerLeft          player:int
//   MasterChanged       player:int
//   RoomPropertiesChanged  changed:table, by:int
//   RoomFlagsChanged    open:bool, visible:bool
//   PlayerPropertiesChanged  player:int, changed:table
//   PlayerNicknameChanged    player:int, nickname:text
//   RemoteCallArrived   sender:int, objectId:int, name:text, args:list
//   ObjectCreated       ObjectEntry's fields
//   ObjectDestroyed     objectId:int
//   RoomReady           (none)                                   the joined room is complete
//   StateUpdate         objectId, sequence, frame                stream channel; a StreamState
//                       relayed as it came (StreamCodec.h)
//   RoomElsewhere       name:text, address:text (host:port)      the answer to a JoinRoom for a
//                       room another server of the directory hosts: join it there
//
// Entries (each a list inside its message)
//   RoomEntry    name:text, players:int, maxPlayers:int, open:bool, visible:bool, removed:bool,
//                published:table
//   PlayerEntry  number:int, nickname:text, properties:table
//   ObjectEntry  objectId:int, owner:int, resource:text, position:vector3,
//                rotation:quaternion, group:int
enum class MessageType : uint16_t {
    Hello = 1,
    SetNickname = 2,
    JoinLobby = 3,
    CreateRoom = 4,
    JoinRoom = 5,
    LeaveRoom = 6,
    SetRoomProperties = 7,
    SetRoomFlags = 8,
    SetPlayerProperties = 9,
    RemoteCall = 10,
    CreateObject = 11,
    DestroyObject = 12,
    CloseConnection = 13,
    StreamState = 15,  // 14 was the tagged form of the stream, which no peer speaks now

    Welcome = 100,
    Refusal = 101,
    Goodbye = 102,
    JoinedLobby = 103,
    RoomList = 104,
    JoinedRoom = 105,
    LeftRoom = 106,
    PlayerEntered = 107,
    PlayerLeft = 108,
    MasterChanged = 109,
    RoomPropertiesChanged = 110,
    RoomFlagsChanged = 111,
    PlayerPropertiesChanged = 112,
    PlayerNicknameChanged = 113,
    RemoteCallArrived = 114,
    ObjectCreated = 115,
    ObjectDestroyed = 116,
    RoomReady = 118,
    StateUpdate = 119,  // 117 was the tagged form
    RoomElsewhere = 120,
};

// Who a remote call goes to. The sender's own handler runs at once for All; the server relays
// the call to the others.
enum class CallTarget : int32_t { All = 0, Others = 1, MasterClient = 2 };

// Why the server turned a request down (the player stays connected).
enum class RefusalCode : int32_t {
    NameTaken = 1,
    RoomFull = 2,
    RoomClosed = 3,
    RoomMissing = 4,
    NotInRoom = 5,
    AlreadyInRoom = 6,
    NotMaster = 7,
    NotOwner = 8,
    NotYourPlayer = 9,
    NoSuchPlayer = 10,
    NoSuchObject = 11,
    BadObjectId = 12,
    TooLong = 13,
    TooMany = 14,
    BadValue = 15,
    DirectoryDown = 16,  // a room of another server, while the room directory is unreachable
};

// Why a connection ended. Travels in the Goodbye message and as ENet's disconnect data.
enum class DisconnectCause : uint32_t {
    None = 0,
    ClientDisconnect = 1,  // this client asked to leave
    VersionMismatch = 2,   // the server serves another game version
    ProtocolError = 3,     // a message that breaks the protocol
    Flooding = 4,          // over the client's message or byte rate
    ServerFull = 5,
    ServerShutdown = 6,
    Timeout = 7,           // the other side stopped answering
    ConnectFailed = 8,     // no server answered
    HandshakeTimeout = 9,  // connected but never said Hello
};

// Why a player left its room.
enum class LeaveCause : int32_t { Requested = 0, ClosedByMaster = 1, Disconnected = 2 };

// One room as the lobby's room list reports it.
struct RoomEntry {
    std::string name;
    int32_t playerCount = 0;
    int32_t maxPlayers = 0;
    bool isOpen = false;
    bool isVisible = false;
    bool removedFromList = false;
    Table properties;  // the lobby-published ones only
};

// A request the server turned down, and why.
struct Refusal {
    MessageType request = MessageType::Hello;
    RefusalCode code = RefusalCode::BadValue;
    std::string reason;
};

const char* MessageTypeName(uint16_t type);
const char* DisconnectCauseName(DisconnectCause cause);
const char* RefusalCodeName(RefusalCode code);

// Whether the type is one a client may send (Hello ... StreamState).
bool IsClientMessage(uint16_t type);
// Whether the type is a stream message (StreamState, StateUpdate), which has a form of its own.
bool IsStreamMessage(uint16_t type);

// Checks the message's type, field count and field types (and the entries of its lists that
// have a layout). Nothing when it is well-formed, else one sentence saying what is wrong.
std::optional<std::string> CheckMessage(const Message& message);

// Merges changes into a property table, as the service does for every write: a nil value
// removes its key.
void MergeProperties(Table& properties, const Table& changes);

}  // namespace engine::net

/*
 * Holds the table of fields each message type carries and tests decoded messages against it.
 * CheckMessage finds the Spec for a type in Specs, refuses unknown and stream types, then hands
 * the fields to CheckFields, which compares count and kinds position by position and descends into
 * lists. The answer is an empty optional for a well-formed message, else a sentence naming the
 * field at fault. The other functions turn types, causes and codes into text, tell client and
 * stream types apart, and merge property changes.
 */
#include "engine/net/Messages.h"

#include <map>
#include <vector>

namespace engine::net {
namespace {

// The kinds a layout can ask for. A new one needs a case in both KindName and HasKind: without it
// HasKind falls through to false and the field is refused whatever it holds.
enum class Kind { Any, Bool, Int, Float, Text, Vector3, Quaternion, List, Table };

struct Field;
using Layout = std::vector<Field>;

// One position in a layout. The name serves only the error text; matching is by position. The
// layout that entry points to must outlive the Field, as the namespace-level tables below do.
struct Field {
    Kind kind;
    const char* name;
    Kind element = Kind::Any;       // for lists: the type of every entry
    const Layout* entry = nullptr;  // for lists: every entry is a list of this layout
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Any:
            return "any value";
        case Kind::Bool:
            return "bool";
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::Text:
            return "text";
        case Kind::Vector3:
            return "vector3";
        case Kind::Quaternion:
            return "quaternion";
        case Kind::List:
            return "list";
        case Kind::Table:
            return "table";
    }
    return "?";
}

// Tests the type the value holds and converts nothing. Any accepts everything, a nil included, so
// the args of a remote call may be any mix.
bool HasKind(const Value& value, Kind kind) {
    switch (kind) {
        case Kind::Any:
            return true;
        case Kind::Bool:
            return value.Is<bool>();
        case Kind::Int:
            return value.Is<int32_t>();
        case Kind::Float:
            return value.Is<float>();
        case Kind::Text:
            return value.Is<std::string>();
        case Kind::Vector3:
            return value.Is<engine::Vector3>();
        case Kind::Quaternion:
            return value.Is<engine::Quaternion>();
        case Kind::List:
            return value.Is<List>();
        case Kind::Table:
            return value.Is<Table>();
    }
    return false;
}

// RoomList points here and applies it to each entry of its rooms list, so a room must be a list of
// exactly these seven fields in this order.
const Layout kRoomEntry = {
    {Kind::Text, "name"},       {Kind::Int, "players"},  {Kind::Int, "maxPlayers"},
    {Kind::Bool, "open"},       {Kind::Bool, "visible"}, {Kind::Bool, "removed"},
    {Kind::Table, "published"},
};
// Specs copies this as the whole field list of PlayerEntered, so the player's fields sit directly
// in that message and not in a nested list. kObjectEntry serves ObjectCreated the same way.
const Layout kPlayerEntry = {
    {Kind::Int, "number"}, {Kind::Text, "nickname"}, {Kind::Table, "properties"}};
const Layout kObjectEntry = {
    {Kind::Int, "objectId"},     {Kind::Int, "owner"},           {Kind::Text, "resource"},
    {Kind::Vector3, "position"}, {Kind::Quaternion, "rotation"}, {Kind::Int, "group"},
};

struct Spec {
    const char* name;
    Layout fields;
    bool stream = false;  // a stream message: not in the tagged form
};

// Built on the first call and shared from then on; C++ guards that first build against several
// threads. It copies kPlayerEntry and kObjectEntry, so a call while the program's globals are
// still being constructed could copy them empty. A type without a line here is unknown to
// CheckMessage and MessageTypeName, so a new message needs one, with its fields in the order they
// are sent.
const std::map<MessageType, Spec>& Specs() {
    using T = MessageType;
    static const std::map<MessageType, Spec> specs = {
        {T::Hello, {"Hello", {{Kind::Text, "version"}, {Kind::Text, "nickname"}}}},
        {T::SetNickname, {"SetNickname", {{Kind::Text, "nickname"}}}},
        {T::JoinLobby, {"JoinLobby", {}}},
        {T::CreateRoom,
         {"CreateRoom",
          {{Kind::Text, "name"},
           {Kind::Int, "maxPlayers"},
           {Kind::Bool, "visible"},
           {Kind::Bool, "open"},
           {Kind::Bool, "cleanupOnLeave"},
           {Kind::Table, "properties"},
           {Kind::List, "lobbyKeys", Kind::Text}}}},
        {T::JoinRoom, {"JoinRoom", {{Kind::Text, "name"}}}},
        {T::LeaveRoom, {"LeaveRoom", {}}},
        {T::SetRoomProperties, {"SetRoomProperties", {{Kind::Table, "properties"}}}},
        {T::SetRoomFlags, {"SetRoomFlags", {{Kind::Bool, "open"}, {Kind::Bool, "visible"}}}},
        {T::SetPlayerProperties,
         {"SetPlayerProperties", {{Kind::Int, "player"}, {Kind::Table, "properties"}}}},
        {T::RemoteCall,
         {"RemoteCall",
          {{Kind::Int, "target"},
           {Kind::Int, "objectId"},
           {Kind::Text, "name"},
           {Kind::List, "args"}}}},
        {T::CreateObject,
         {"CreateObject",
          {{Kind::Int, "objectId"},
           {Kind::Text, "resource"},
           {Kind::Vector3, "position"},
           {Kind::Quaternion, "rotation"},
           {Kind::Int, "group"}}}},
        {T::DestroyObject, {"DestroyObject", {{Kind::Int, "objectId"}}}},
        {T::CloseConnection, {"CloseConnection", {{Kind::Int, "player"}}}},
        {T::StreamState, {"StreamState", {}, true}},

        {T::Welcome, {"Welcome", {{Kind::Text, "version"}, {Kind::Text, "serverName"}}}},
        {T::Refusal,
         {"Refusal", {{Kind::Int, "request"}, {Kind::Int, "code"}, {Kind::Text, "reason"}}}},
        {T::Goodbye, {"Goodbye", {{Kind::Int, "cause"}, {Kind::Text, "reason"}}}},
        {T::JoinedLobby, {"JoinedLobby", {}}},
        {T::RoomList, {"RoomList", {{Kind::List, "rooms", Kind::Any, &kRoomEntry}}}},
        {T::JoinedRoom,
         {"JoinedRoom",
          {{Kind::Text, "name"},
           {Kind::Int, "maxPlayers"},
           {Kind::Bool, "open"},
           {Kind::Bool, "visible"},
           {Kind::Table, "properties"},
           {Kind::List, "lobbyKeys", Kind::Text},
           {Kind::Int, "localPlayer"},
           {Kind::Int, "master"}}}},
        {T::LeftRoom, {"LeftRoom", {{Kind::Int, "cause"}, {Kind::Text, "reason"}}}},
        {T::PlayerEntered, {"PlayerEntered", kPlayerEntry}},
        {T::PlayerLeft, {"PlayerLeft", {{Kind::Int, "player"}}}},
        {T::MasterChanged, {"MasterChanged", {{Kind::Int, "player"}}}},
        {T::RoomPropertiesChanged,
         {"RoomPropertiesChanged", {{Kind::Table, "changed"}, {Kind::Int, "by"}}}},
        {T::RoomFlagsChanged,
         {"RoomFlagsChanged", {{Kind::Bool, "open"}, {Kind::Bool, "visible"}}}},
        {T::PlayerPropertiesChanged,
         {"PlayerPropertiesChanged", {{Kind::Int, "player"}, {Kind::Table, "changed"}}}},
        {T::PlayerNicknameChanged,
         {"PlayerNicknameChanged", {{Kind::Int, "player"}, {Kind::Text, "nickname"}}}},
        {T::RemoteCallArrived,
         {"RemoteCallArrived",
          {{Kind::Int, "sender"},
           {Kind::Int, "objectId"},
           {Kind::Text, "name"},
           {Kind::List, "args"}}}},
        {T::ObjectCreated, {"ObjectCreated", kObjectEntry}},
        {T::ObjectDestroyed, {"ObjectDestroyed", {{Kind::Int, "objectId"}}}},
        {T::RoomReady, {"RoomReady", {}}},
        {T::StateUpdate, {"StateUpdate", {}, true}},
        {T::RoomElsewhere, {"RoomElsewhere", {{Kind::Text, "name"}, {Kind::Text, "address"}}}},
    };
    return specs;
}

// Stops at the first mismatch and lengthens the text as it descends. With where as RoomList, a
// second room whose maxPlayers is text gives: RoomList field 1 (rooms) entry 2 field 3
// (maxPlayers) should be int, followed by what it was. The recursion goes only as deep as the
// layouts nest, here one level, however deep the sender's data is.
std::optional<std::string> CheckFields(const List& fields, const Layout& layout,
                                       const std::string& where) {
    // The count must match exactly, with no optional or extra fields, and must be tested first:
    // the loop below indexes fields by the layout's positions.
    if (fields.size() != layout.size()) {
        return where + " has " + std::to_string(fields.size()) + " fields, expected " +
               std::to_string(layout.size());
    }
    for (size_t i = 0; i < layout.size(); ++i) {
        const Field& field = layout[i];
        const Value& value = fields[i];
        const std::string what =
            where + " field " + std::to_string(i + 1) + " (" + field.name + ")";
        if (!HasKind(value, field.kind)) {
            return what + " should be " + KindName(field.kind) + ", not " + value.TypeName();
        }
        // Tables pass on their kind alone; what they hold is not looked at. An empty list passes
        // too.
        if (field.kind != Kind::List) continue;
        const List& entries = value.As<List>();
        for (size_t e = 0; e < entries.size(); ++e) {
            const std::string entryWhere = what + " entry " + std::to_string(e + 1);
            // A nested layout takes precedence over element, which RoomList leaves as Any.
            if (field.entry) {
                const List* entry = entries[e].Get<List>();
                if (!entry) return entryWhere + " should be list, not " + entries[e].TypeName();
                if (auto problem = CheckFields(*entry, *field.entry, entryWhere)) return problem;
            } else if (!HasKind(entries[e], field.element)) {
                return entryWhere + " should be " + KindName(field.element) + ", not " +
                       entries[e].TypeName();
            }
        }
    }
    return std::nullopt;
}

}  // namespace

const char* MessageTypeName(uint16_t type) {
    const auto& specs = Specs();
    // Any uint16_t may be cast, since the enum has that as its fixed underlying type; a number
    // that is no enumerator is just not found.
    auto it = specs.find(static_cast<MessageType>(type));
    return it == specs.end() ? "unknown" : it->second.name;
}

const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "none";
        case DisconnectCause::ClientDisconnect:
            return "client disconnect";
        case DisconnectCause::VersionMismatch:
            return "version mismatch";
        case DisconnectCause::ProtocolError:
            return "protocol error";
        case DisconnectCause::Flooding:
            return "flooding";
        case DisconnectCause::ServerFull:
            return "server full";
        case DisconnectCause::ServerShutdown:
            return "server shutdown";
        case DisconnectCause::Timeout:
            return "timeout";
        case DisconnectCause::ConnectFailed:
            return "connect failed";
        case DisconnectCause::HandshakeTimeout:
            return "handshake timeout";
    }
    return "unknown";
}

const char* RefusalCodeName(RefusalCode code) {
    switch (code) {
        case RefusalCode::NameTaken:
            return "name taken";
        case RefusalCode::RoomFull:
            return "room full";
        case RefusalCode::RoomClosed:
            return "room closed";
        case RefusalCode::RoomMissing:
            return "room missing";
        case RefusalCode::NotInRoom:
            return "not in a room";
        case RefusalCode::AlreadyInRoom:
            return "already in a room";
        case RefusalCode::NotMaster:
            return "not the master client";
        case RefusalCode::NotOwner:
            return "not the owner";
        case RefusalCode::NotYourPlayer:
            return "not your player";
        case RefusalCode::NoSuchPlayer:
            return "no such player";
        case RefusalCode::NoSuchObject:
            return "no such object";
        case RefusalCode::BadObjectId:
            return "bad object identity";
        case RefusalCode::TooLong:
            return "too long";
        case RefusalCode::TooMany:
            return "too many";
        case RefusalCode::BadValue:
            return "bad value";
        case RefusalCode::DirectoryDown:
            return "directory down";
    }
    return "unknown";
}

// A plain range test from 1 to 15. It takes 14 too, which has no Spec, so CheckMessage still has
// to refuse that one as unknown. A client type numbered above StreamState would need the upper
// bound moved.
bool IsClientMessage(uint16_t type) {
    return type >= static_cast<uint16_t>(MessageType::Hello) &&
           type <= static_cast<uint16_t>(MessageType::StreamState);
}

bool IsStreamMessage(uint16_t type) {
    return type == static_cast<uint16_t>(MessageType::StreamState) ||
           type == static_cast<uint16_t>(MessageType::StateUpdate);
}

std::optional<std::string> CheckMessage(const Message& message) {
    const auto& specs = Specs();
    auto it = specs.find(static_cast<MessageType>(message.type));
    if (it == specs.end()) return "unknown message type " + std::to_string(message.type);
    // A stream Spec has an empty field list, so without this stop a tagged StreamState with no
    // fields would pass CheckFields.
    if (it->second.stream) {
        return std::string(it->second.name) + " in the tagged form (a stream message has its own)";
    }
    return CheckFields(message.fields, it->second.fields, it->second.name);
}

// Each key stands alone: {a: 1, b: 2} merged with {b: nil, c: 3} gives {a: 1, c: 3}. The changes
// must not be the same table as properties, because the erase would pull the entry from under the
// loop.
void MergeProperties(Table& properties, const Table& changes) {
    for (const auto& [key, value] : changes) {
        if (value.IsNil()) {
            properties.erase(key);
        } else {
            // The value replaces the old one whole; a table inside it is not merged key by key.
            properties[key] = value;
        }
    }
}

}  // namespace engine::net

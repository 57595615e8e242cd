/*
 * Converts between typed message structs and the untyped field lists that travel on the wire. Each
 * Form holds a tuple of member pointers; Write walks it to turn members into Values, and Read
 * walks it in the same order to fill them back in. FromValue and ToValue choose the conversion by
 * the member's type and call Read or Write again for nested entries. ToMessage adds the message
 * type to what Write gives. To add a message, declare its struct and give it a form with the same
 * name as its MessageType enumerator.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/net/Messages.h"

// Every message of the room service in a typed form: a struct with the message's fields in wire
// order, and a Form<> that names its type and lists its members in that order. Read() takes a
// message that CheckMessage has passed; Write() gives the fields to send. A test checks each
// form against the layout table in Messages.cpp, so the two cannot drift apart.
namespace engine::net::msg {

// The general template stays undefined, so a type without a specialisation has no fields and fails
// HasForm, and calling Read or Write on it does not compile.
template <class T>
struct Form;  // Form<T>::type (messages only) and Form<T>::fields, the members in wire order

// Client to server
struct Hello {
    std::string version, nickname;
};
struct SetNickname {
    std::string nickname;
};
struct JoinLobby {};
// The three flags share a type, so swapping two of them in the form would still compile and
// silently exchange their meaning. Note that visible comes before open here, while SetRoomFlags
// and JoinedRoom put open first.
struct CreateRoom {
    std::string name;
    int32_t maxPlayers = 0;
    bool visible = true, open = true, cleanupOnLeave = true;
    Table properties;
    std::vector<std::string> lobbyKeys;
};
struct JoinRoom {
    std::string name;
};
struct LeaveRoom {};
struct SetRoomProperties {
    Table properties;
};
struct SetRoomFlags {
    bool open = true, visible = true;
};
struct SetPlayerProperties {
    int32_t player = 0;
    Table properties;
};
// The target travels as an int32_t, as enums do in these forms.
struct RemoteCall {
    CallTarget target = CallTarget::All;
    int32_t objectId = 0;
    std::string name;
    List args;
};
struct CreateObject {
    int32_t objectId = 0;
    std::string resource;
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::IdentityRotation();
    int32_t group = 0;
};
struct DestroyObject {
    int32_t objectId = 0;
};
struct CloseConnection {
    int32_t player = 0;
};

// Server to client
struct Welcome {
    std::string version, serverName;
};
struct Goodbye {
    DisconnectCause cause = DisconnectCause::None;
    std::string reason;
};
struct JoinedLobby {};
// A single field that holds a list of lists: two rooms give one outer List with two entries, each
// a List of seven values.
struct RoomList {
    std::vector<RoomEntry> rooms;
};
struct JoinedRoom {
    std::string name;
    int32_t maxPlayers = 0;
    bool open = true, visible = true;
    Table properties;
    std::vector<std::string> lobbyKeys;
    int32_t localPlayer = 0, master = 0;
};
struct LeftRoom {
    LeaveCause cause = LeaveCause::Requested;
    std::string reason;
};
struct PlayerEntered {
    int32_t number = 0;
    std::string nickname;
    Table properties;
};
struct PlayerLeft {
    int32_t player = 0;
};
struct MasterChanged {
    int32_t player = 0;
};
// The table comes first and the player number second, the reverse of PlayerPropertiesChanged.
struct RoomPropertiesChanged {
    Table changed;
    int32_t by = 0;
};
struct RoomFlagsChanged {
    bool open = true, visible = true;
};
struct PlayerPropertiesChanged {
    int32_t player = 0;
    Table changed;
};
struct PlayerNicknameChanged {
    int32_t player = 0;
    std::string nickname;
};
// Carries the sender in the place where RemoteCall has its target; the remaining fields keep the
// same order.
struct RemoteCallArrived {
    int32_t sender = 0, objectId = 0;
    std::string name;
    List args;
};
// CreateObject with the owner inserted as the second field, so the two field lists are not
// interchangeable.
struct ObjectCreated {
    int32_t objectId = 0, owner = 0;
    std::string resource;
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::IdentityRotation();
    int32_t group = 0;
};
struct ObjectDestroyed {
    int32_t objectId = 0;
};
struct RoomReady {};
struct RoomElsewhere {
    std::string name, address;
};

// T serves both as the struct name and as the MessageType enumerator, so the two must be spelled
// alike. The order of the arguments, not that of the struct's members, sets the wire order.
#define RUSTWING_MESSAGE_FORM(T, ...)                                \
    template <>                                                      \
    struct Form<T> {                                                 \
        static constexpr MessageType type = MessageType::T;          \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__); \
    }
#define RUSTWING_EMPTY_FORM(T)                              \
    template <>                                             \
    struct Form<T> {                                        \
        static constexpr MessageType type = MessageType::T; \
        static constexpr auto fields = std::make_tuple();   \
    }

RUSTWING_MESSAGE_FORM(Hello, &Hello::version, &Hello::nickname);
RUSTWING_MESSAGE_FORM(SetNickname, &SetNickname::nickname);
RUSTWING_EMPTY_FORM(JoinLobby);
RUSTWING_MESSAGE_FORM(CreateRoom, &CreateRoom::name, &CreateRoom::maxPlayers, &CreateRoom::visible,
                      &CreateRoom::open, &CreateRoom::cleanupOnLeave, &CreateRoom::properties,
                      &CreateRoom::lobbyKeys);
RUSTWING_MESSAGE_FORM(JoinRoom, &JoinRoom::name);
RUSTWING_EMPTY_FORM(LeaveRoom);
RUSTWING_MESSAGE_FORM(SetRoomProperties, &SetRoomProperties::properties);
RUSTWING_MESSAGE_FORM(SetRoomFlags, &SetRoomFlags::open, &SetRoomFlags::visible);
RUSTWING_MESSAGE_FORM(SetPlayerProperties, &SetPlayerProperties::player,
                      &SetPlayerProperties::properties);
RUSTWING_MESSAGE_FORM(RemoteCall, &RemoteCall::target, &RemoteCall::objectId, &RemoteCall::name,
                      &RemoteCall::args);
RUSTWING_MESSAGE_FORM(CreateObject, &CreateObject::objectId, &CreateObject::resource,
                      &CreateObject::position, &CreateObject::rotation, &CreateObject::group);
RUSTWING_MESSAGE_FORM(DestroyObject, &DestroyObject::objectId);
RUSTWING_MESSAGE_FORM(CloseConnection, &CloseConnection::player);

RUSTWING_MESSAGE_FORM(Welcome, &Welcome::version, &Welcome::serverName);
// Refusal has no struct in this header; the form attaches to the type that comes in through the
// includes.
RUSTWING_MESSAGE_FORM(Refusal, &Refusal::request, &Refusal::code, &Refusal::reason);
RUSTWING_MESSAGE_FORM(Goodbye, &Goodbye::cause, &Goodbye::reason);
RUSTWING_EMPTY_FORM(JoinedLobby);
RUSTWING_MESSAGE_FORM(RoomList, &RoomList::rooms);
RUSTWING_MESSAGE_FORM(JoinedRoom, &JoinedRoom::name, &JoinedRoom::maxPlayers, &JoinedRoom::open,
                      &JoinedRoom::visible, &JoinedRoom::properties, &JoinedRoom::lobbyKeys,
                      &JoinedRoom::localPlayer, &JoinedRoom::master);
RUSTWING_MESSAGE_FORM(LeftRoom, &LeftRoom::cause, &LeftRoom::reason);
RUSTWING_MESSAGE_FORM(PlayerEntered, &PlayerEntered::number, &PlayerEntered::nickname,
                      &PlayerEntered::properties);
RUSTWING_MESSAGE_FORM(PlayerLeft, &PlayerLeft::player);
RUSTWING_MESSAGE_FORM(MasterChanged, &MasterChanged::player);
RUSTWING_MESSAGE_FORM(RoomPropertiesChanged, &RoomPropertiesChanged::changed,
                      &RoomPropertiesChanged::by);
RUSTWING_MESSAGE_FORM(RoomFlagsChanged, &RoomFlagsChanged::open, &RoomFlagsChanged::visible);
RUSTWING_MESSAGE_FORM(PlayerPropertiesChanged, &PlayerPropertiesChanged::player,
                      &PlayerPropertiesChanged::changed);
RUSTWING_MESSAGE_FORM(PlayerNicknameChanged, &PlayerNicknameChanged::player,
                      &PlayerNicknameChanged::nickname);
RUSTWING_MESSAGE_FORM(RemoteCallArrived, &RemoteCallArrived::sender, &RemoteCallArrived::objectId,
                      &RemoteCallArrived::name, &RemoteCallArrived::args);
RUSTWING_MESSAGE_FORM(ObjectCreated, &ObjectCreated::objectId, &ObjectCreated::owner,
                      &ObjectCreated::resource, &ObjectCreated::position, &ObjectCreated::rotation,
                      &ObjectCreated::group);
RUSTWING_MESSAGE_FORM(ObjectDestroyed, &ObjectDestroyed::objectId);
RUSTWING_EMPTY_FORM(RoomReady);
RUSTWING_MESSAGE_FORM(RoomElsewhere, &RoomElsewhere::name, &RoomElsewhere::address);

#undef RUSTWING_MESSAGE_FORM
#undef RUSTWING_EMPTY_FORM

// The lobby's room entries travel as lists inside RoomList.
template <>
struct Form<RoomEntry> {
    // There is no type constant here, since an entry is not a message of its own: Read and Write
    // accept it, but ToMessage does not compile for it.
    static constexpr auto fields = std::make_tuple(
        &RoomEntry::name, &RoomEntry::playerCount, &RoomEntry::maxPlayers, &RoomEntry::isOpen,
        &RoomEntry::isVisible, &RoomEntry::removedFromList, &RoomEntry::properties);
};

namespace detail {

// Tests only for fields, which lets RoomEntry count as well as the messages.
template <class T>
concept HasForm = requires {
    Form<T>::fields;
};
// Picks out the vectors that must be converted entry by entry. The callers exclude List, which a
// Value holds directly.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Declared ahead because Read and Write name them with detail:: before their definitions, and
// those definitions call Read and Write in turn.
template <class T>
void FromValue(const Value& value, T& out);
template <class T>
Value ToValue(const T& in);

}  // namespace detail

// Reads a message or entry whose fields CheckMessage has passed (std::bad_variant_access
// otherwise).
template <class T>
T Read(const List& fields) {
    T out;
    size_t i = 0;
    // The comma fold runs left to right, so i++ pairs the first value with the first member and so
    // on. Nothing here compares the counts: fields must hold at least as many values as the form
    // has members.
    std::apply([&](auto... member) { (detail::FromValue(fields[i++], out.*member), ...); },
               Form<T>::fields);
    return out;
}

// Gives exactly one Value per member of the form, in tuple order, so an empty form gives an empty
// list.
template <class T>
List Write(const T& in) {
    List fields;
    fields.reserve(std::tuple_size_v<decltype(Form<T>::fields)>);
    std::apply([&](auto... member) { (fields.push_back(detail::ToValue(in.*member)), ...); },
               Form<T>::fields);
    return fields;
}

template <class T>
Message ToMessage(const T& in) {
    return Message{static_cast<uint16_t>(Form<T>::type), Write(in)};
}

namespace detail {

// The branch is chosen at compile time from the member's type, and the Value must already hold the
// matching type, as nothing is converted between types here. It must stay the mirror of ToValue: a
// new branch in one needs its partner in the other.
template <class T>
void FromValue(const Value& value, T& out) {
    if constexpr (std::is_enum_v<T>) {
        out = static_cast<T>(value.As<int32_t>());
    } else if constexpr (HasForm<T>) {
        // A nested entry arrives as a List of its own, which Read unpacks with that entry's form.
        out = Read<T>(value.As<List>());
    } else if constexpr (IsVector<T>::value && !std::is_same_v<T, List>) {
        // Clearing first makes the result hold just the received entries. Each one is then filled
        // in place through the reference that emplace_back returns.
        out.clear();
        for (const Value& entry : value.As<List>()) FromValue(entry, out.emplace_back());
    } else {
        // Strings, numbers, flags, tables, vectors, rotations and List itself are taken as they
        // are.
        out = value.As<T>();
    }
}

// Mirrors FromValue branch by branch, so that what Write produces can be read back by Read.
template <class T>
Value ToValue(const T& in) {
    if constexpr (std::is_enum_v<T>) {
        return Value(static_cast<int32_t>(in));
    } else if constexpr (HasForm<T>) {
        // The entry's fields are wrapped as one List value instead of being spliced into the outer
        // list, so the outer field count stays fixed.
        return Value(Write(in));
    } else if constexpr (IsVector<T>::value && !std::is_same_v<T, List>) {
        List list;
        list.reserve(in.size());
        // Entries go through ToValue again, so a vector of strings and a vector of RoomEntry both
        // work: lobbyKeys becomes a List of strings, rooms a List of Lists.
        for (const auto& entry : in) list.push_back(ToValue(entry));
        return Value(std::move(list));
    } else {
        return Value(in);
    }
}

}  // namespace detail
}  // namespace engine::net::msg

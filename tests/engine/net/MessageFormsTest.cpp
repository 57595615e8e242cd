// The typed forms of the messages agree with the layout table that checks what arrives: every
// form, written with every field set, passes the check and reads back the same, and every
// message type the service speaks has a form.
#include <gtest/gtest.h>

#include <set>

#include "engine/net/MessageForms.h"

namespace engine::net {
namespace {

template <class T>
void SetSamples(T& value);

// A value of the member's type that differs from its default, different for each field.
template <class T>
void SetSample(T& field, int index) {
    if constexpr (std::is_same_v<T, bool>) {
        field = !field;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        field = 100 + index;
    } else if constexpr (std::is_enum_v<T>) {
        field = static_cast<T>(index + 1);
    } else if constexpr (std::is_same_v<T, std::string>) {
        field = "field" + std::to_string(index);
    } else if constexpr (std::is_same_v<T, Table>) {
        field = Table{{"k", Value(int32_t{index})}};
    } else if constexpr (std::is_same_v<T, List>) {
        field = List{Value(int32_t{index}), Value("arg")};
    } else if constexpr (std::is_same_v<T, engine::Vector3>) {
        field = engine::Vector3(1.0f, 2.0f, float(index));
    } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
        field = engine::Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        field = {"a", "b"};
    } else if constexpr (std::is_same_v<T, std::vector<RoomEntry>>) {
        RoomEntry entry;
        SetSamples(entry);
        field = {entry, RoomEntry{}};
    } else {
        static_assert(sizeof(T) == 0, "a member type the forms test cannot fill");
    }
}

template <class T>
void SetSamples(T& value) {
    int index = 0;
    std::apply([&](auto... member) { (SetSample(value.*member, index++), ...); },
               msg::Form<T>::fields);
}

template <class T>
void CheckForm(std::set<MessageType>& covered) {
    constexpr MessageType type = msg::Form<T>::type;
    covered.insert(type);
    const std::string name = MessageTypeName(static_cast<uint16_t>(type));

    EXPECT_EQ(CheckMessage(msg::ToMessage(T{})), std::nullopt) << name << " with its defaults";
    T sample;
    SetSamples(sample);
    const Message written = msg::ToMessage(sample);
    EXPECT_EQ(CheckMessage(written), std::nullopt) << name;
    EXPECT_EQ(msg::ToMessage(msg::Read<T>(written.fields)), written) << name << " read back";
}

template <class... T>
std::set<MessageType> CheckForms() {
    std::set<MessageType> covered;
    (CheckForm<T>(covered), ...);
    return covered;
}

TEST(MessageFormsTest, EveryFormMatchesTheLayoutTableAndEveryMessageHasOne) {
    using namespace msg;
    const std::set<MessageType> covered =
        CheckForms<Hello, SetNickname, JoinLobby, CreateRoom, JoinRoom, LeaveRoom,
                   SetRoomProperties, SetRoomFlags, SetPlayerProperties, RemoteCall, CreateObject,
                   DestroyObject, CloseConnection, Welcome, Refusal, Goodbye, JoinedLobby, RoomList,
                   JoinedRoom, LeftRoom, PlayerEntered, PlayerLeft, MasterChanged,
                   RoomPropertiesChanged, RoomFlagsChanged, PlayerPropertiesChanged,
                   PlayerNicknameChanged, RemoteCallArrived, ObjectCreated, ObjectDestroyed,
                   RoomReady, RoomElsewhere>();
    for (uint16_t type = 0; type < 1000; ++type) {
        if (std::string(MessageTypeName(type)) == "unknown" || IsStreamMessage(type)) continue;
        EXPECT_TRUE(covered.count(static_cast<MessageType>(type)))
            << MessageTypeName(type) << " has no typed form";
    }
}

// Two fields of one kind side by side are where an order slip would pass the kind check: the
// forms put them where the layout names them.
TEST(MessageFormsTest, FieldsOfOneKindKeepTheirPlaces) {
    const Message flags = msg::ToMessage(msg::SetRoomFlags{false, true});
    EXPECT_EQ(flags.fields, (List{Value(false), Value(true)}));  // open, then visible
    const Message create = msg::ToMessage(msg::CreateRoom{"Bowl", 5, true, false, false, {}, {}});
    EXPECT_EQ(create.fields[2], Value(true));   // visible
    EXPECT_EQ(create.fields[3], Value(false));  // open
    const Message call = msg::ToMessage(msg::RemoteCallArrived{7, 8001, "StartRace", {}});
    EXPECT_EQ(call.fields[0], Value(int32_t{7}));     // sender
    EXPECT_EQ(call.fields[1], Value(int32_t{8001}));  // object
}

}  // namespace
}  // namespace engine::net

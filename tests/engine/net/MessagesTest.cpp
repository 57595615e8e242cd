/*
 * Holds CheckMessage to its contract: nullopt for a message whose fields fit its type's layout,
 * otherwise a text that says what is wrong. Messages are built by hand through Make, so a case can
 * carry too few fields or a wrong kind, and the refusals are matched by a fragment of their text.
 * Two further tests pin which type numbers count as sent by a client and which have the separate
 * stream form.
 */
#include <gtest/gtest.h>

#include "engine/net/Messages.h"

namespace engine::net {
namespace {

// Checks nothing itself, so a case can pair a type with fields that do not belong to it.
Message Make(MessageType type, List fields) {
    return Message{static_cast<uint16_t>(type), std::move(fields)};
}

// Seven values in the order a RoomList entry carries them. Only the player count can be replaced,
// which lets one case put text where an integer belongs while the other six stay right.
List RoomEntry(Value players = Value(int32_t{2})) {
    return List{Value("R"),
                std::move(players),
                Value(int32_t{5}),
                Value(true),
                Value(true),
                Value(false),
                Value(Table{{"l", Value("N/A")}})};
}

TEST(MessagesTest, WellFormedMessagesPass) {
    // Includes the edges that must pass: an empty room name, a message with no fields and a room
    // list with no rooms.
    const Message good[] = {
        Make(MessageType::Hello, {Value("Rustwing.0.1"), Value("Player12")}),
        Make(MessageType::JoinLobby, {}),
        Make(MessageType::CreateRoom,
             {Value(""), Value(int32_t{5}), Value(true), Value(true), Value(true),
              Value(Table{{"s", Value(false)}}), Value(List{Value("l"), Value("s")})}),
        Make(MessageType::RemoteCall, {Value(int32_t{0}), Value(int32_t{0}), Value("StartRace"),
                                       Value(List{Value("track3")})}),
        Make(MessageType::RoomList, {Value(List{Value(RoomEntry()), Value(RoomEntry())})}),
        Make(MessageType::RoomList, {Value(List{})}),
    };
    for (const Message& message : good) {
        EXPECT_EQ(CheckMessage(message), std::nullopt) << MessageTypeName(message.type);
    }
}

TEST(MessagesTest, EachFaultIsRefusedNamingWhatIsWrong) {
    struct Case {
        const char* what;
        Message message;
        const char* mentions;
    };
    // Fields and list entries are counted from 1 in the text: in the lobby key case the list is
    // "l", 1, so the integer is reported as entry 2.
    const Case cases[] = {
        {"too few fields", Make(MessageType::Hello, {Value("v")}), "has 1 fields, expected 2"},
        {"too many fields", Make(MessageType::JoinLobby, {Value(true)}), "expected 0"},
        {"a wrong type", Make(MessageType::JoinRoom, {Value(int32_t{3})}),
         "field 1 (name) should be text, not int"},
        {"a float where an int goes", Make(MessageType::CloseConnection, {Value(1.0f)}),
         "(player) should be int"},
        {"a lobby key that is not text",
         Make(MessageType::CreateRoom,
              {Value("R"), Value(int32_t{5}), Value(true), Value(true), Value(true), Value(Table{}),
               Value(List{Value("l"), Value(int32_t{1})})}),
         "lobbyKeys) entry 2 should be text"},
        {"a room entry that is not a list", Make(MessageType::RoomList, {Value(List{Value("R")})}),
         "entry 1 should be list"},
        {"a room entry with a wrong field",
         Make(MessageType::RoomList, {Value(List{Value(RoomEntry(Value("two")))})}),
         "(players) should be int"},
        {"an unknown type", Message{999, {}}, "unknown message type 999"},
        {"a stream message in the tagged form",
         Make(MessageType::StreamState,
              {Value(int32_t{1001}), Value(int32_t{9}), Value(List{Value(0.5f)})}),
         "StreamState in the tagged form"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto problem = CheckMessage(test.message);
        // Stops here if the message passed, since the next line reads the text through the
        // optional.
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(test.mentions), std::string::npos) << *problem;
    }
}

TEST(MessagesTest, OnlyRequestsCountAsClientMessages) {
    EXPECT_TRUE(IsClientMessage(static_cast<uint16_t>(MessageType::Hello)));
    EXPECT_TRUE(IsClientMessage(static_cast<uint16_t>(MessageType::StreamState)));
    EXPECT_FALSE(IsClientMessage(static_cast<uint16_t>(MessageType::Welcome)));
    EXPECT_FALSE(IsClientMessage(static_cast<uint16_t>(MessageType::StateUpdate)));
    // Zero has to be answered with false too, not only the types a server sends.
    EXPECT_FALSE(IsClientMessage(0));
}

TEST(MessagesTest, OnlyTheTwoStreamMessagesHaveTheirOwnForm) {
    EXPECT_TRUE(IsStreamMessage(static_cast<uint16_t>(MessageType::StreamState)));
    EXPECT_TRUE(IsStreamMessage(static_cast<uint16_t>(MessageType::StateUpdate)));
    EXPECT_FALSE(IsStreamMessage(static_cast<uint16_t>(MessageType::RemoteCall)));
    EXPECT_FALSE(IsStreamMessage(14)) << "the old tagged stream's type";
}

}  // namespace
}  // namespace engine::net

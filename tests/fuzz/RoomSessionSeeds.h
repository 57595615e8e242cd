/*
 * Builds two byte scripts for fuzz_rooms to replay: one where clients drive the room server, and
 * one where server messages drive the game's client. Each call on SessionSeed appends a step to a
 * single buffer and returns the same object, so the order of the chain is the order of the replay.
 * The messages come from EncodeMessage and follow the wire format, but the framing around them is
 * written here by hand and must stay in step with ReadLength and the step loop in fuzz_rooms.cpp.
 */
#pragma once

// Seeds for fuzz_rooms: whole sessions as its input format has them. Each step is one byte
// saying who gets it, then (for a message) its length as a varint and its encoded bytes:
//   step & 7 in 0..3  a message from one of the server's four clients (step & 8: stream channel)
//   step & 7 == 4     a message from the server to the game's client
//   otherwise         the end of a service pass
// MakeCorpus.cpp writes them to tests/fuzz/rooms_corpus/.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/Messages.h"

namespace engine::net::fuzz {

class SessionSeed {
  public:
    // The party has to be 0 to 4: fuzz_rooms takes a larger value in the low three bits as the end
    // of a pass and would then read the length and message bytes as steps. The stream flag sets
    // bit 3, so client 1 on the stream channel gives 9. It makes no difference for the game's
    // client.
    SessionSeed& To(uint8_t party, MessageType type, List fields, bool stream = false) {
        bytes_.push_back(static_cast<uint8_t>(party | (stream ? 8 : 0)));
        const auto encoded = EncodeMessage(Message{static_cast<uint16_t>(type), std::move(fields)});
        // Writes seven bits at a time, lowest first, with the top bit set while more follow: 300
        // becomes 0xAC, 0x02. The loop tests its end after writing, so a length of zero would
        // still give one byte. The reader takes at most four such bytes.
        for (uint32_t size = static_cast<uint32_t>(encoded.size());; size >>= 7) {
            bytes_.push_back(static_cast<uint8_t>((size & 0x7F) | (size >= 0x80 ? 0x80 : 0)));
            if (size < 0x80) break;
        }
        bytes_.insert(bytes_.end(), encoded.begin(), encoded.end());
        return *this;
    }
    // Has no length or message after it. Any step whose low three bits are 5, 6 or 7 would do the
    // same in fuzz_rooms.
    SessionSeed& Pass() {
        bytes_.push_back(7);
        return *this;
    }
    // Refers to the builder's own buffer, so a caller that outlives the builder needs a copy, as
    // the seed list makes.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// Must equal kGameClientParty in fuzz_rooms.cpp, or the client session would reach the wrong
// receiver.
inline constexpr uint8_t kGameClient = 4;

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> RoomSessionSeeds() {
    using T = MessageType;
    const Value here(engine::Vector3(1.0f, 0.0f, 2.0f));
    const Value turned(engine::IdentityRotation());
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;

    SessionSeed server;
    // The texts fit the small bounds fuzz_rooms sets, for example 17 of 24 resource bytes for the
    // car. Messages to client 0 are also passed on to the game's client, so this session exercises
    // both sides. Client 1 leaves and joins again, and client 3 first speaks at the very end.
    server.To(0, T::Hello, {Value("Rustwing.0.1"), Value("Alice")})
        .To(1, T::Hello, {Value("Rustwing.0.1"), Value("Bob")})
        .To(2, T::Hello, {Value("Rustwing.0.1"), Value("Carol")})
        .To(0, T::JoinLobby, {})
        .To(1, T::JoinLobby, {})
        .To(0, T::CreateRoom,
            {Value("R"), Value(int32_t{3}), Value(true), Value(true), Value(false),
             Value(Table{{"l", Value("Canyon")}, {"s", Value(false)}}), Value(List{Value("l")})})
        .Pass()
        .To(1, T::JoinRoom, {Value("R")})
        .To(2, T::JoinRoom, {Value("R")})
        .To(0, T::SetRoomProperties, {Value(Table{{"l", Value("Docks")}, {"s", Value{}}})})
        .To(1, T::SetPlayerProperties, {Value(int32_t{2}), Value(Table{{"r", Value(1)}})})
        .To(1, T::SetNickname, {Value("Bobby")})
        .To(0, T::RemoteCall,
            {Value(int32_t{0}), Value(int32_t{0}), Value("ChatMessage"), Value(List{Value("hi")})})
        .To(1, T::RemoteCall,
            {Value(int32_t{2}), Value(int32_t{1001}), Value("StartRace"), Value(List{})})
        .To(0, T::CreateObject,
            {Value(int32_t{1001}), Value("car1prefabSkylink"), here, turned, Value(int32_t{0})})
        .To(0, T::StreamState, {Value(int32_t{1001}), Value(int32_t{1}), Value(List{Value(0.5f)})},
            true)
        .To(1, T::StreamState, {Value(int32_t{1001}), Value(int32_t{2}), Value(List{})}, true)
        .Pass()
        .To(0, T::SetRoomFlags, {Value(false), Value(true)})
        .To(0, T::CloseConnection, {Value(int32_t{3})})
        .To(1, T::LeaveRoom, {})
        .To(0, T::DestroyObject, {Value(int32_t{1001})})
        .Pass()
        .To(1, T::JoinRoom, {Value("R")})
        .To(3, T::Hello, {Value("Rustwing.0.1"), Value("Dan")})
        .Pass();
    seeds.emplace_back("server_session", server.Bytes());

    // Needs no passes, since each step goes straight to the game's client. Object 1001 is created
    // before its state update and destroyed later, and both players enter before the messages that
    // name them.
    SessionSeed client;
    const Value none(Table{});
    client.To(kGameClient, T::Welcome, {Value("Rustwing.0.1"), Value("rustwing-server")})
        .To(kGameClient, T::JoinedLobby, {})
        .To(kGameClient, T::RoomList,
            {Value(List{
                Value(List{Value("R"), Value(int32_t{1}), Value(int32_t{4}), Value(true),
                           Value(true), Value(false), Value(Table{{"l", Value("Canyon")}})})})})
        .To(kGameClient, T::JoinedRoom,
            {Value("R"), Value(int32_t{4}), Value(true), Value(true),
             Value(Table{{"l", Value("Canyon")}}), Value(List{Value("l")}), Value(int32_t{2}),
             Value(int32_t{1})})
        .To(kGameClient, T::PlayerEntered, {Value(int32_t{1}), Value("Alice"), none})
        .To(kGameClient, T::PlayerEntered, {Value(int32_t{2}), Value("Bob"), none})
        .To(kGameClient, T::ObjectCreated,
            {Value(int32_t{1001}), Value(int32_t{1}), Value("car1prefabSkylink"), here, turned,
             Value(int32_t{0})})
        .To(kGameClient, T::RoomReady, {})
        .To(kGameClient, T::StateUpdate,
            {Value(int32_t{1001}), Value(int32_t{4}), Value(List{Value(1.0f)})})
        .To(kGameClient, T::PlayerPropertiesChanged,
            {Value(int32_t{1}), Value(Table{{"r", Value(1)}})})
        .To(kGameClient, T::RoomPropertiesChanged,
            {Value(Table{{"l", Value("Docks")}}), Value(int32_t{1})})
        .To(kGameClient, T::RoomFlagsChanged, {Value(false), Value(true)})
        .To(kGameClient, T::PlayerNicknameChanged, {Value(int32_t{1}), Value("Al")})
        .To(kGameClient, T::RemoteCallArrived,
            {Value(int32_t{1}), Value(int32_t{0}), Value("ChatMessage"), Value(List{Value("x")})})
        .To(kGameClient, T::Refusal,
            {Value(int32_t{4}), Value(int32_t{1}), Value("a room named 'R' already exists")})
        .To(kGameClient, T::MasterChanged, {Value(int32_t{2})})
        .To(kGameClient, T::ObjectDestroyed, {Value(int32_t{1001})})
        .To(kGameClient, T::PlayerLeft, {Value(int32_t{1})})
        .To(kGameClient, T::LeftRoom, {Value(int32_t{1}), Value("closed by the master client")})
        .To(kGameClient, T::Goodbye, {Value(int32_t{6}), Value("the server stops")});
    seeds.emplace_back("client_session", client.Bytes());
    return seeds;
}

}  // namespace engine::net::fuzz

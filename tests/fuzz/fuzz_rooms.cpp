// The room server's message handlers and the client's message application under arbitrary
// message sequences: a room server with four clients that have no connection, and a game
// client, in one process. The input is a list of steps (see RoomSessionSeeds.h). Nothing may
// crash or overflow, and every message the server sends must be one a client accepts. What the
// server sends its first client goes on to the game client too, so that client also sees the
// sequences a real server produces. Runs under libFuzzer (RUSTWING_FUZZ=ON with clang) or under
// FuzzDriver.cpp (ctest fuzz.rooms_brief).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/Client.h"
#include "engine/net/RoomServer.h"

using namespace engine::net;

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_rooms: %s %s\n", what, detail.c_str());
    std::abort();
}

// Small bounds, so every refusal and cut-off is within a short input's reach.
ServerSettings TightSettings() {
    ServerSettings settings;
    settings.maxConnectionsPerAddress = 2;
    settings.lobbyUpdateSeconds = 0;
    ClientBounds& b = settings.bounds;
    b.maxNicknameBytes = 8;
    b.maxRoomNameBytes = 8;
    b.maxCallNameBytes = 16;
    b.maxCallTextBytes = 32;
    b.maxCallArgsBytes = 96;
    b.maxResourceBytes = 24;
    b.maxPlayersPerRoom = 3;
    b.maxObjectsPerPlayer = 3;
    b.maxLobbyKeys = 2;
    b.maxRoomPropertyBytes = 256;
    b.maxPlayerPropertyBytes = 96;
    b.maxPublishedBytes = 64;
    b.maxPlayerNumber = 5;
    return settings;
}

// Whatever the server sends must decode and pass the checks a client makes.
void CheckSent(std::span<const uint8_t> bytes) {
    Message message;
    try {
        DecodeMessage(bytes, message);
    } catch (const DecodeError& error) {
        Broken("the server sent bytes that do not decode:", error.what());
    }
    if (IsClientMessage(message.type)) Broken("the server sent a client's message", "");
    if (auto problem = CheckMessage(message)) Broken("the server sent a bad message:", *problem);
}

// Reads a varint; false when the input ends first.
bool ReadLength(const uint8_t*& at, const uint8_t* end, size_t& length) {
    length = 0;
    for (int shift = 0; shift < 28 && at < end; shift += 7) {
        const uint8_t byte = *at++;
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// The game client's step; 0 ... 3 are the server's clients, above it the end of a pass.
constexpr uint8_t kGameClientParty = 4;

struct Quiet {
    Quiet() { engine::Log::SetStderrEnabled(false); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Quiet quiet;
    static const ServerSettings settings = TightSettings();
    Client game;
    game.SetGameVersion("Rustwing.0.1");
    std::vector<std::vector<uint8_t>> forwarded;
    RoomServer server(settings);
    uint32_t ids[4];
    for (uint32_t k = 0; k < 4; ++k) {
        ids[k] = server.AttachLocal(k < 3 ? "10.0.0.1" : "10.0.0.2",
                                    [&, k](uint8_t, std::span<const uint8_t> bytes) {
                                        CheckSent(bytes);
                                        if (k == 0)
                                            forwarded.emplace_back(bytes.begin(), bytes.end());
                                    });
    }
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while (at < end) {
        const uint8_t step = *at++;
        const uint8_t party = step & 7;
        if (party > kGameClientParty) {
            server.FinishPass();
        } else {
            size_t length = 0;
            if (!ReadLength(at, end, length) || length > static_cast<size_t>(end - at)) break;
            const std::span<const uint8_t> bytes(at, length);
            at += length;
            if (party == kGameClientParty) {
                game.ReceiveLocal(bytes);
            } else {
                server.ReceiveLocal(ids[party], (step & 8) ? kStreamChannel : kReliableChannel,
                                    bytes);
            }
        }
        // What the server told its first client reaches the game client as well.
        for (const auto& bytes : forwarded) game.ReceiveLocal(bytes);
        forwarded.clear();
    }
    server.FinishPass();
    for (const auto& bytes : forwarded) game.ReceiveLocal(bytes);
    return 0;
}

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Directory.h"
#include "engine/net/Messages.h"

namespace engine::net {

// What one client may send, and how much. A client over a rate is cut off; one over a size or
// count gets a refusal (or, for a message that breaks the protocol, is cut off).
struct ClientBounds {
    double messagesPerSecond = 240.0;
    double messageBurst = 480.0;
    double bytesPerSecond = 128.0 * 1024.0;
    double byteBurst = 256.0 * 1024.0;
    // Writes of room and player properties, room flags and nicknames each go to the whole room
    // and perhaps the lobby: they have a share of their own within the message rate.
    double propertyWritesPerSecond = 20.0;
    double propertyWriteBurst = 60.0;
    size_t maxVersionBytes = 64;
    size_t maxNicknameBytes = 64;
    size_t maxRoomNameBytes = 64;
    size_t maxCallNameBytes = 64;
    // Each text a remote call carries (at any depth of its arguments): calls are short signals
    // between players, never bulk data.
    size_t maxCallTextBytes = 1024;
    // A remote call's arguments as a whole, encoded.
    size_t maxCallArgsBytes = 4096;
    size_t maxResourceBytes = 128;
    int maxPlayersPerRoom = 64;
    size_t maxObjectsPerPlayer = 32;
    size_t maxLobbyKeys = 16;
    // Encoded sizes after a merge, so a room (and its join) always fits in a message.
    size_t maxRoomPropertyBytes = 16 * 1024;
    size_t maxPlayerPropertyBytes = 1024;
    // A room's lobby-published properties, encoded: every lobby member gets them.
    size_t maxPublishedBytes = 512;
    // A connection that says nothing for this long is closed. Generous, so that a burst of
    // joins, whose first messages may need a resend or two, still gets in.
    double helloSeconds = 15.0;
    // What the server holds for one client, sent and unacknowledged or waiting to go. A client
    // that does not take its messages is disconnected once the next reliable one would not fit;
    // stream updates that do not fit are left out.
    size_t maxQueuedBytes = 1024 * 1024;
    // Log lines one address can cause; the rest are counted, and the count logged.
    double logLinesPerSecond = 5.0;
    double logLineBurst = 50.0;
    // Player numbers rise with every join and start again from the lowest free one past this
    // (never above kMaxPlayerNumber, so every object identity fits).
    int32_t maxPlayerNumber = kMaxPlayerNumber;
};

// For tests only: a poor link on the way out of the server. Each stream update relayed to a
// player is dropped with dropPercent's chance, or else held for delayMs plus a random share of
// jitterMs (so updates also overtake one another). Reliable messages are not touched.
struct TestLink {
    double dropPercent = 0.0;
    double delayMs = 0.0;
    double jitterMs = 0.0;
    uint64_t seed = 1;
    bool Active() const { return dropPercent > 0.0 || delayMs > 0.0 || jitterMs > 0.0; }
};

struct ServerSettings {
    std::string bindAddress = "127.0.0.1";  // "0.0.0.0" listens on every interface
    uint16_t port = kDefaultServerPort;     // 0: any free port (see RoomServer::Port)
    size_t maxClients = 1024;
    // Connections from one address (handshake done or not); one more is turned away as full.
    size_t maxConnectionsPerAddress = 8;
    // Room list updates go to a lobby at most this often, each changed room once, as it is then.
    double lobbyUpdateSeconds = 0.25;
    // A connection told goodbye that has not gone after this long is dropped.
    double closingSeconds = 2.0;
    // Game versions served, each in a lobby of its own. Empty: any version (still apart).
    std::vector<std::string> gameVersions;
    std::string serverName = "rustwing-server";
    // Threads that send and receive, each with a socket of its own on the port. 1: the thread
    // that calls Service does everything, for the least CPU per update passed on, but tops out
    // near 280,000 updates a second; four carried 800 rooms of five (320,000) with a p99 under
    // 10 ms, each update costing up to twice the CPU.
    size_t ioThreads = 1;
    ClientBounds bounds;
    Limits limits;
    TestLink testLink;  // off unless a test asks for it
    // The room directory shared with other servers (started and stopped with this server).
    // Null: this server alone, its lobby listing only its own rooms.
    std::shared_ptr<Directory> directory;
    // One line per event (connections, rooms, refusals). Null: quiet. Called with the server's
    // lock held: from the I/O threads when there are several, never two at once.
    std::function<void(const std::string&)> log;
};

// Running totals since Start.
struct ServerStats {
    size_t clients = 0;  // connected (handshake done or not)
    size_t rooms = 0;
    size_t playersInRooms = 0;
    uint64_t messagesIn = 0;
    uint64_t messagesOut = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    uint64_t streamUpdatesRelayed = 0;  // stream updates passed on, one per receiver
    uint64_t streamUpdatesDropped = 0;  // by the test link
    // Left out because the reader's queue, or its I/O thread's hand-over queue, was full.
    uint64_t streamUpdatesLeftOut = 0;
    // Handed to the I/O thread of a reader on another socket (counted again once relayed).
    uint64_t streamUpdatesHandedOver = 0;
    // Connected clients on each I/O thread's socket, in thread order.
    std::vector<size_t> ioClients;
    // The room directory: its state (empty without one), and the rooms and players of every
    // server in it (this one included), as far as this server knows them.
    std::string directory;
    size_t directoryRooms = 0;
    size_t directoryPlayers = 0;
};

}  // namespace engine::net

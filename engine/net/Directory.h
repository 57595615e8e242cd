#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/protocol/Value.h"

// The room directory that lets several room servers share one lobby: each server registers
// itself, publishes the rooms it hosts and claims their names, and hears of the rooms of the
// others. The room server talks to it only through this interface; the store behind it (Redis,
// in RedisDirectory.cpp) does its I/O away from the server's thread.
namespace engine::net {

// One room as the directory knows it.
struct DirectoryRoom {
    std::string server;   // the id of the server that hosts it
    std::string address;  // where its players connect: host:port
    std::string version;  // game version
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    Table published;  // the lobby-published properties

    bool operator==(const DirectoryRoom&) const = default;
};

// A room record as stored: the bytes hold the server id first, so a store can tell the owner
// without decoding the rest. Nothing when the bytes are not a record.
std::string EncodeDirectoryRoom(const DirectoryRoom& room);
std::optional<DirectoryRoom> DecodeDirectoryRoom(const std::string& bytes);

enum class DirectoryState {
    Connecting,  // not registered yet
    Up,          // registered, its heartbeat running
    Down,        // the store is unreachable; trying again
};
const char* DirectoryStateName(DirectoryState state);

// What the directory tells the server, in the order it happened.
struct DirectoryEvent {
    enum class Kind {
        StateChanged,   // state, text
        ClaimAnswered,  // room (as claimed), won; owner: who holds the name when lost
        RoomChanged,    // room: of another server, as it is now
        RoomRemoved,    // room.version, room.name, room.server: gone (closed, or its server died)
        Note,           // text: worth a log line
    };
    Kind kind = Kind::StateChanged;
    DirectoryState state = DirectoryState::Connecting;
    std::string text;
    DirectoryRoom room;
    bool won = false;
    std::string owner;
};

// Every call returns at once; answers come back through Poll.
class Directory {
  public:
    virtual ~Directory() = default;
    // Starts registering; false and error set when it cannot even start.
    virtual bool Start(std::string& error) = 0;
    // Takes the room's name for this server, or learns who has it (ClaimAnswered).
    virtual void Claim(const DirectoryRoom& room) = 0;
    // The room as it is now, for every other server. Only for rooms this server won.
    virtual void Publish(const DirectoryRoom& room) = 0;
    // Gives the name back: the room is gone.
    virtual void Release(const std::string& version, const std::string& name) = 0;
    // What happened since the last call.
    virtual std::vector<DirectoryEvent> Poll() = 0;
    virtual DirectoryState State() const = 0;
    // Unregisters: this server's rooms and heartbeat go from the store. Blocks briefly.
    virtual void Stop() = 0;
    virtual const std::string& ServerId() const = 0;
    virtual const std::string& PublicAddress() const = 0;
};

struct DirectorySettings {
    std::string url;  // redis://HOST:PORT
    std::string serverId;
    std::string publicAddress;  // host:port players connect to
    // The heartbeat key lives this long unless renewed; it is renewed every beat. A server
    // gone silent drops out of every lobby within about ttl + beat.
    double heartbeatSeconds = 1.0;
    double ttlSeconds = 3.0;
    double retrySeconds = 1.0;  // between attempts to reach the store when it is down
};

// Splits redis://HOST[:PORT] (port 6379 when left out). False with error set when malformed.
bool ParseDirectoryUrl(const std::string& url, std::string& host, uint16_t& port,
                       std::string& error);
// Splits HOST:PORT. False when malformed.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);

// The Redis directory, or null with error set (a bad URL, or a build without Redis support).
std::unique_ptr<Directory> MakeRedisDirectory(const DirectorySettings& settings,
                                              std::string& error);
// Whether this build can reach Redis at all.
bool RedisDirectoryBuilt();

}  // namespace engine::net

#pragma once

// What the room server keeps per connection and per address; only the server's own files see it.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/net/RoomServer.h"

namespace engine::net {

// A token bucket: a burst of capacity, refilled at rate per second.
struct RateBucket {
    double rate = 0;
    double capacity = 0;
    double level = 0;
    double last = 0;

    void Reset(double perSecond, double burst, double now) {
        rate = perSecond;
        capacity = burst;
        level = burst;
        last = now;
    }
    bool Take(double amount, double now) {
        level = std::min(capacity, level + (now - last) * rate);
        last = now;
        if (level < amount) return false;
        level -= amount;
        return true;
    }
};

// What the server keeps per address: its connections and its share of the log.
struct RoomServer::Source {
    size_t connections = 0;
    RateBucket logLines;
    uint64_t leftOut = 0;  // log lines over the share since the last count was logged
};

struct RoomServer::Client {
    uint32_t id = 0;
    _ENetPeer* peer = nullptr;
    std::string address;
    std::string host;  // the address without its port
    LocalSink sink;    // for a client without a connection
    bool welcomed = false;
    bool closing = false;  // said goodbye; what it sends now is ignored
    bool stalled = false;  // a reliable message did not fit its queue: dropped after this pass
    double connectedAt = 0;
    double closingAt = 0;
    size_t heldBytes = 0;  // what ENet held when last counted, plus what was queued since
    RateBucket messages;
    RateBucket bytes;
    RateBucket propertyWrites;
};

}  // namespace engine::net

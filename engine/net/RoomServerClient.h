#pragma once

// What the room server keeps per connection and per address; only the server's own files see it.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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

// One ENet host and what its thread keeps. Only that thread calls ENet on the host and its
// peers; the rest is guarded by the server's lock.
struct RoomServer::IoHost {
    size_t index = 0;
    _ENetHost* host = nullptr;
    // Deadlines by client id, in the order they were set (each kind's wait is the same for
    // all, so the earliest is always in front): a pass looks only at those that are due.
    std::deque<std::pair<double, uint32_t>> helloDue;    // connected, no Hello yet
    std::deque<std::pair<double, uint32_t>> closingDue;  // told goodbye, not gone yet
    std::vector<uint32_t> dropSoon;                      // stalled, or closing without a connection
    // The packet being handled: a stream update is passed on in it, with no copy.
    _ENetPacket* received = nullptr;

    // What other threads left for this host's clients, in the order they left it: one packet
    // for a run of clients (the packet held once for the run), or a disconnect. Clients are
    // named by id, so one that left meanwhile is simply not found.
    struct Handover {
        _ENetPacket* packet = nullptr;  // null: disconnect, with cause
        uint8_t channel = 0;
        uint32_t cause = 0;
        size_t first = 0;  // into handedTo
        size_t count = 0;
    };
    std::vector<Handover> handovers;
    std::vector<uint32_t> handedTo;  // the clients of each run, in order
    size_t streamUpdates = 0;        // stream updates waiting among them, against the bound
    size_t clients = 0;              // connected to this host
};

struct RoomServer::Client {
    uint32_t id = 0;
    size_t host = 0;  // the index of the host it connected to
    _ENetPeer* peer = nullptr;
    std::string address;
    std::string hostName;  // the address without its port
    LocalSink sink;        // for a client without a connection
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

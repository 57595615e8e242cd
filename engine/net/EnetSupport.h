#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <span>
#include <string>

#include "engine/net/protocol/Codec.h"

// What the room server and the client share on top of ENet: start-up, addresses, and sending one
// encoded message on a channel.
namespace engine::net {

// Starts ENet once for the process (safe from any thread).
void EnsureEnetStarted();

// The address for host (a numeric address or a name) and port. False and error set when the
// host cannot be resolved.
bool ResolveAddress(const std::string& host, uint16_t port, ENetAddress& out, std::string& error);

// "a.b.c.d:port".
std::string AddressText(const ENetAddress& address);

// Encodes message and queues it on the peer: reliable on kReliableChannel, unreliable sequenced on
// kStreamChannel. Returns the bytes queued, 0 when the message could not be encoded or queued.
size_t SendMessage(ENetPeer* peer, uint8_t channel, const Message& message,
                   const Limits& limits = {});
// Queues bytes already encoded, the same way. Returns the bytes queued, 0 when it could not.
size_t SendBytes(ENetPeer* peer, uint8_t channel, std::span<const uint8_t> bytes);

}  // namespace engine::net

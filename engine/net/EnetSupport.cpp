/*
 * Wraps ENet start-up, address conversion and packet sending. SendMessage encodes first and hands
 * the bytes to SendBytes, so a message that fails to encode queues nothing.
 */
#include "engine/net/EnetSupport.h"

#include <cstdlib>
#include <mutex>

#include "engine/net/Messages.h"

namespace engine::net {

void EnsureEnetStarted() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Shutdown is registered only if start-up succeeded; call_once does not repeat a failed
        // attempt.
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

bool ResolveAddress(const std::string& host, uint16_t port, ENetAddress& out, std::string& error) {
    EnsureEnetStarted();
    out = {};
    out.port = port;
    if (host.empty() || host == "0.0.0.0" || host == "*") {
        out.host = ENET_HOST_ANY;
        return true;
    }
    // A numeric address is tried first, which avoids a name lookup; the lookup after it can block.
    if (enet_address_set_host_ip(&out, host.c_str()) == 0) return true;
    if (enet_address_set_host(&out, host.c_str()) == 0) return true;
    error = "cannot resolve the address '" + host + "'";
    return false;
}

std::string AddressText(const ENetAddress& address) {
    char text[64] = {};
    if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return "?";
    return std::string(text) + ":" + std::to_string(address.port);
}

size_t SendMessage(ENetPeer* peer, uint8_t channel, const Message& message, const Limits& limits) {
    std::vector<uint8_t> bytes;
    try {
        EncodeMessage(message, bytes, limits);
    } catch (const EncodeError&) {
        return 0;
    }
    return SendBytes(peer, channel, bytes);
}

size_t SendBytes(ENetPeer* peer, uint8_t channel, std::span<const uint8_t> bytes) {
    // Zero flags mean unreliable but sequenced: ENet drops a packet that arrives after a newer
    // one.
    const enet_uint32 flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    // ENet copies the bytes here, so the caller's buffer may go once this returns.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return 0;
    if (enet_peer_send(peer, channel, packet) != 0) {
        // ENet takes the packet over only when the send succeeds; after a failure it still belongs
        // to this function.
        enet_packet_destroy(packet);
        return 0;
    }
    return bytes.size();
}

}  // namespace engine::net

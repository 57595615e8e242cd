// The server's way out: the stream relay, queues and their bounds, and closing connections.
#include <algorithm>
#include <chrono>

#include "engine/net/EnetSupport.h"
#include "engine/net/LogText.h"
#include "engine/net/MessageForms.h"
#include "engine/net/RoomServerClient.h"
#include "engine/net/protocol/StreamCodec.h"

namespace engine::net {
namespace {

constexpr double kSourceSweepSeconds = 1.0;
// Stream updates waiting for one host's thread: about a fifth of a second of a full server's.
constexpr size_t kMaxHandedOverUpdates = 65536;

// The bytes ENet still holds for a peer: sent and unacknowledged, or waiting to be sent.
size_t HeldBytes(const ENetPeer* peer) {
    size_t bytes = 0;
    for (const ENetList* list : {&peer->sentReliableCommands, &peer->outgoingCommands}) {
        for (const ENetListNode* node = list->sentinel.next; node != &list->sentinel;
             node = node->next) {
            const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(node);
            if (command->packet) bytes += command->fragmentLength;
        }
    }
    return bytes;
}

}  // namespace

void RoomServer::OnStreamState(Client& client, std::span<const uint8_t> bytes) {
    StreamHeader header;
    try {
        header = DecodeStreamHeader(bytes);
    } catch (const DecodeError& e) {
        CutOff(client, DisconnectCause::ProtocolError,
               std::string("bad stream update: ") + e.what());
        return;
    }
    const RoomRules::Seats* seats =
        rules_.AcceptStream(client.id, header.objectId, header.sequence);
    if (seats) RelayStream(*seats, client, bytes);
}

void RoomServer::RelayStream(const RoomRules::Seats& seats, const Client& sender,
                             std::span<const uint8_t> bytes) {
    // The frame is the owner's business: the same bytes go on, only the type changes. They go
    // in the packet they came in, unreliable whichever way the sender sent them.
    IoHost& io = *hosts_[sender.host];
    ENetPacket* packet = nullptr;
    if (io.received && io.received->data == bytes.data() &&
        io.received->dataLength == bytes.size()) {
        packet = io.received;
        packet->flags = 0;
    } else {
        packet = enet_packet_create(bytes.data(), bytes.size(), 0);
    }
    if (!packet) return;
    const auto type = static_cast<uint16_t>(MessageType::StateUpdate);
    packet->data[0] = static_cast<uint8_t>(type);
    packet->data[1] = static_cast<uint8_t>(type >> 8);
    const TestLink& link = settings_.testLink;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (const auto& [number, connection] : seats) {
        if (connection == sender.id) continue;
        auto found = clients_.find(connection);
        if (found == clients_.end()) continue;
        Client* player = found->second.get();
        if (player->closing || player->stalled || !player->peer) continue;
        if (link.Active()) {
            if (share(linkRandom_) * 100.0 < link.dropPercent) {
                ++stats_.streamUpdatesDropped;
                continue;
            }
            const double holdMs = link.delayMs + share(linkRandom_) * link.jitterMs;
            if (holdMs > 0.0) {
                delayed_.emplace(
                    Now() + holdMs / 1000.0,
                    Delayed{player->id,
                            std::vector<uint8_t>(packet->data, packet->data + packet->dataLength)});
                continue;
            }
        }
        if (OwnedHere(*player)) {
            SendStream(*player, packet);
        } else {
            HandOverStream(*player, packet);
        }
    }
    // The copies for other hosts are theirs now.
    std::fill(relayCopies_.begin(), relayCopies_.end(), nullptr);
    if (packet != io.received && packet->referenceCount == 0) enet_packet_destroy(packet);
}

void RoomServer::SendStream(Client& player, ENetPacket* packet) {
    // A reader that falls behind misses updates; the next one replaces what it missed.
    if (!Fits(player, packet->dataLength)) {
        ++stats_.streamUpdatesLeftOut;
        return;
    }
    if (enet_peer_send(player.peer, kStreamChannel, packet) == 0) {
        player.heldBytes += packet->dataLength;
        ++stats_.messagesOut;
        ++stats_.streamUpdatesRelayed;
        stats_.bytesOut += packet->dataLength;
    }
}

void RoomServer::HandOverStream(Client& player, const ENetPacket* update) {
    IoHost& to = *hosts_[player.host];
    // A host that falls behind misses updates too, however many readers wait on it.
    if (to.streamUpdates >= kMaxHandedOverUpdates) {
        ++stats_.streamUpdatesLeftOut;
        return;
    }
    // A packet is only ever touched by one host's thread: each other host with readers gets
    // one copy, shared by its readers.
    ENetPacket*& copy = relayCopies_[player.host];
    if (!copy) copy = enet_packet_create(update->data, update->dataLength, 0);
    if (!copy) return;
    HandOver(player, kStreamChannel, copy);
    ++to.streamUpdates;
    ++stats_.streamUpdatesHandedOver;
}

void RoomServer::HandOver(Client& client, uint8_t channel, ENetPacket* packet) {
    IoHost& to = *hosts_[client.host];
    IoHost::Handover* last = to.handovers.empty() ? nullptr : &to.handovers.back();
    if (!last || !packet || last->packet != packet) {
        IoHost::Handover handover;
        handover.packet = packet;
        handover.channel = channel;
        handover.first = to.handedTo.size();
        to.handovers.push_back(handover);
        last = &to.handovers.back();
        // Held until the host's thread has sent it to the whole run.
        if (packet) ++packet->referenceCount;
    }
    to.handedTo.push_back(client.id);
    ++last->count;
}

void RoomServer::DrainHandovers(IoHost& io) {
    if (io.handovers.empty()) return;
    std::vector<IoHost::Handover> handovers;
    handovers.swap(io.handovers);
    std::vector<uint32_t> ids;
    ids.swap(io.handedTo);
    io.streamUpdates = 0;
    for (const IoHost::Handover& handover : handovers) {
        for (size_t i = handover.first; i < handover.first + handover.count; ++i) {
            auto it = clients_.find(ids[i]);
            if (it == clients_.end()) continue;  // left meanwhile
            Client& client = *it->second;
            if (!client.peer) continue;
            if (!handover.packet) {
                enet_peer_disconnect_later(client.peer, handover.cause);
            } else if (handover.channel == kStreamChannel) {
                if (!client.closing && !client.stalled) SendStream(client, handover.packet);
            } else {
                // Checked for closing when it was handed over: a goodbye still goes.
                QueueHere(client, handover.channel, handover.packet);
            }
        }
        if (handover.packet && --handover.packet->referenceCount == 0) {
            enet_packet_destroy(handover.packet);
        }
    }
    // Kept for the next pass: no allocation once they have grown.
    handovers.clear();
    ids.clear();
    if (io.handovers.empty()) {
        io.handovers.swap(handovers);
        io.handedTo.swap(ids);
    }
}

void RoomServer::SendDelayedStreams() {
    const double now = Now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
        const Delayed& held = delayed_.begin()->second;
        auto it = clients_.find(held.clientId);
        if (it != clients_.end() && !it->second->closing && it->second->peer) {
            Client& player = *it->second;
            ENetPacket* packet = enet_packet_create(held.bytes.data(), held.bytes.size(), 0);
            if (packet && OwnedHere(player)) {
                if (enet_peer_send(player.peer, kStreamChannel, packet) == 0) {
                    ++stats_.messagesOut;
                    ++stats_.streamUpdatesRelayed;
                    stats_.bytesOut += held.bytes.size();
                } else {
                    enet_packet_destroy(packet);
                }
            } else if (packet) {
                HandOver(player, kStreamChannel, packet);  // its hold is the only one
            }
        }
        delayed_.erase(delayed_.begin());
    }
}

uint32_t RoomServer::WaitBeforeDelayed(uint32_t timeoutMs) const {
    if (delayed_.empty()) return timeoutMs;
    const double untilDue = (delayed_.begin()->first - Now()) * 1000.0;
    if (untilDue <= 0.0) return 0;
    return std::min(timeoutMs, static_cast<uint32_t>(untilDue) + 1);
}

// --- Sending and closing --------------------------------------------------------------------

void RoomServer::CutOff(Client& client, DisconnectCause cause, const std::string& reason) {
    if (client.closing) return;
    LogFor(client, Who(client) + " cut off: " + DisconnectCauseName(cause) + ", " + reason);
    rules_.Disconnect(client.id, reason);
    Send(client, msg::ToMessage(msg::Goodbye{cause, reason}));
    client.closing = true;
    client.closingAt = Now();
    hosts_[client.host]->closingDue.emplace_back(client.closingAt + settings_.closingSeconds,
                                                 client.id);
    if (!client.peer) {
        DropSoon(client);
    } else if (OwnedHere(client)) {
        // Later: the goodbye leaves first, then ENet ends the connection.
        enet_peer_disconnect_later(client.peer, static_cast<uint32_t>(cause));
    } else {
        HandOver(client, kReliableChannel, nullptr);
        hosts_[client.host]->handovers.back().cause = static_cast<uint32_t>(cause);
    }
}

void RoomServer::DropSoon(const Client& client) {
    hosts_[client.host]->dropSoon.push_back(client.id);
}

void RoomServer::CloseSilentConnections(IoHost& io) {
    const double now = Now();
    while (!io.helloDue.empty() && io.helloDue.front().first < now) {
        const uint32_t id = io.helloDue.front().second;
        io.helloDue.pop_front();
        auto it = clients_.find(id);
        if (it == clients_.end()) continue;
        Client& client = *it->second;
        if (!client.welcomed && !client.closing) {
            CutOff(client, DisconnectCause::HandshakeTimeout, "no Hello in time");
        }
    }
}

void RoomServer::DropStalledAndClosed(IoHost& io) {
    const double now = Now();
    std::vector<uint32_t> due;
    due.swap(io.dropSoon);
    while (!io.closingDue.empty() && io.closingDue.front().first <= now) {
        due.push_back(io.closingDue.front().second);
        io.closingDue.pop_front();
    }
    if (due.empty()) return;
    // In the order they connected, whatever the order they came due.
    std::sort(due.begin(), due.end());
    due.erase(std::unique(due.begin(), due.end()), due.end());
    std::vector<Client*> gone;
    for (uint32_t id : due) {
        auto it = clients_.find(id);
        if (it == clients_.end()) continue;
        Client* client = it->second.get();
        // A goodbye that is never acknowledged would hold the slot until ENet's own timeout.
        const bool closed = client->closing &&
                            (!client->peer || now >= client->closingAt + settings_.closingSeconds);
        if (client->stalled || closed) gone.push_back(client);
    }
    for (Client* client : gone) {
        if (client->stalled && !client->closing) {
            // Its queue is full: nothing more would reach it, so the goodbye goes as ENet's
            // disconnect data alone.
            LogFor(*client, Who(*client) +
                                " cut off: " + DisconnectCauseName(DisconnectCause::Timeout) +
                                ", does not take its messages (" +
                                std::to_string(client->heldBytes) + " bytes waiting)");
            client->closing = true;
        }
        ENetPeer* peer = client->peer;
        RemoveClient(*client);
        if (peer) enet_peer_disconnect_now(peer, static_cast<uint32_t>(DisconnectCause::Timeout));
    }
}

void RoomServer::SweepSources() {
    const double now = Now();
    if (now < nextSourceSweep_) return;
    nextSourceSweep_ = now + kSourceSweepSeconds;
    for (auto it = sources_.begin(); it != sources_.end();) {
        Source& source = *it->second;
        if (source.leftOut > 0) {
            Log(std::to_string(source.leftOut) + " log lines from " + it->first +
                " left out (over its share)");
            source.leftOut = 0;
        }
        // Kept while its share of the log is spent, so reconnecting does not refill it.
        source.logLines.Take(0.0, now);
        if (source.connections == 0 && source.logLines.level >= source.logLines.capacity) {
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RoomServer::Fits(Client& client, size_t bytes) {
    const size_t bound = settings_.bounds.maxQueuedBytes;
    if (client.heldBytes + bytes > bound) {
        // The count only grows between recounts; a recount is needed only near the bound.
        client.heldBytes = client.peer ? HeldBytes(client.peer) : 0;
    }
    return client.heldBytes + bytes <= bound;
}

bool RoomServer::Queue(Client& client, uint8_t channel, const std::vector<uint8_t>& bytes,
                       ENetPacket* shared) {
    if (client.closing || client.stalled) return false;
    if (!client.peer) {
        if (!Fits(client, bytes.size())) {
            if (channel != kStreamChannel) {
                client.stalled = true;
                DropSoon(client);
            }
            return false;
        }
        if (client.sink) client.sink(channel, bytes);
        ++stats_.messagesOut;
        stats_.bytesOut += bytes.size();
        return true;
    }
    ENetPacket* packet = shared;
    if (!packet) {
        const enet_uint32 flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
        packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (!packet) return false;
    }
    bool sent = true;
    if (OwnedHere(client)) {
        sent = QueueHere(client, channel, packet);
    } else {
        HandOver(client, channel, packet);
    }
    if (!shared && packet->referenceCount == 0) enet_packet_destroy(packet);
    return sent;
}

bool RoomServer::QueueHere(Client& client, uint8_t channel, ENetPacket* packet) {
    if (client.stalled) return false;
    if (!Fits(client, packet->dataLength)) {
        // A stream update may be left out (the next one replaces it); a reliable message may
        // not, so the client is dropped.
        if (channel != kStreamChannel) {
            client.stalled = true;
            DropSoon(client);
        }
        return false;
    }
    if (enet_peer_send(client.peer, channel, packet) != 0) return false;
    client.heldBytes += packet->dataLength;
    ++stats_.messagesOut;
    stats_.bytesOut += packet->dataLength;
    return true;
}

void RoomServer::Send(Client& client, const Message& message) {
    if (client.closing || client.stalled) return;
    std::vector<uint8_t> bytes;
    try {
        EncodeMessage(message, bytes, settings_.limits);
    } catch (const EncodeError& e) {
        Log(std::string("could not send ") + MessageTypeName(message.type) + " to " + Who(client) +
            ": " + e.what());
        return;
    }
    Queue(client, kReliableChannel, bytes, nullptr);
}

void RoomServer::Send(uint32_t connection, const Message& message) {
    auto it = clients_.find(connection);
    if (it != clients_.end()) Send(*it->second, message);
}

void RoomServer::SendToEach(std::span<const uint32_t> connections, const Message& message) {
    // One encoding, one packet shared by every receiver.
    std::vector<uint8_t> bytes;
    try {
        EncodeMessage(message, bytes);
    } catch (const EncodeError& e) {
        Log(std::string("could not send ") + MessageTypeName(message.type) + ": " + e.what());
        return;
    }
    // A packet for each host with receivers: each is only ever touched by its host's thread.
    std::vector<ENetPacket*> packets(hosts_.size(), nullptr);
    for (uint32_t connection : connections) {
        auto it = clients_.find(connection);
        if (it == clients_.end()) continue;
        ENetPacket*& packet = packets[it->second->host];
        if (!packet)
            packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet) Queue(*it->second, kReliableChannel, bytes, packet);
    }
    for (ENetPacket* packet : packets) {
        if (packet && packet->referenceCount == 0) enet_packet_destroy(packet);
    }
}

void RoomServer::Log(const std::string& line) {
    if (settings_.log) settings_.log(EscapeForLog(line));
}

void RoomServer::LogFor(uint32_t connection, const std::string& line) {
    auto it = clients_.find(connection);
    if (it != clients_.end()) {
        LogFor(*it->second, line);
    } else {
        Log(line);
    }
}

void RoomServer::LogFor(const Client& client, const std::string& line) {
    if (!settings_.log) return;
    auto it = sources_.find(client.hostName);
    if (it != sources_.end() && !it->second->logLines.Take(1.0, Now())) {
        ++it->second->leftOut;
        return;
    }
    Log(line);
}

std::string RoomServer::Who(const Client& client) const {
    return rules_.Who(client.id);
}

double RoomServer::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine::net

/*
 * Turns a DirectoryRoom into the byte string kept for it and back again, and parses the addresses
 * the directory is given. A record is the server id, a newline, then the other eight fields
 * encoded as one message, so the encoder and the decoder must agree on the order and types of
 * those fields. Address parsing runs from ParseDirectoryUrl through ParseHostPort to ParsePort.
 * Malformed input comes back as nullopt or false.
 */
#include "engine/net/Directory.h"

#include <charconv>

#include "engine/net/protocol/Codec.h"

namespace engine::net {
namespace {

// A record is never sent to a client: this type is only for the store.
constexpr uint16_t kRecordType = 0;

// The whole text must be digits: "80x" stops short of end, "65536" overflows uint16_t, and an
// empty text has no number. "0" parses but is refused, with port already overwritten.
bool ParsePort(const std::string& text, uint16_t& port) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, port);
    return ec == std::errc() && ptr == end && port != 0;
}

}  // namespace

std::string EncodeDirectoryRoom(const DirectoryRoom& room) {
    const Message message{
        kRecordType,
        {Value(room.address), Value(room.version), Value(room.name), Value(room.players),
         Value(room.maxPlayers), Value(room.open), Value(room.visible), Value(room.published)}};
    const std::vector<uint8_t> bytes = EncodeMessage(message);
    // The id must hold no newline, since decoding splits at the first one. The message bytes after
    // it may hold newlines freely.
    std::string record = room.server + "\n";
    record.append(bytes.begin(), bytes.end());
    return record;
}

std::optional<DirectoryRoom> DecodeDirectoryRoom(const std::string& record) {
    const size_t split = record.find('\n');
    if (split == std::string::npos || split == 0) return std::nullopt;
    try {
        // For "s1\n" plus a body, split is 2 and the body starts at offset 3.
        const auto* data = reinterpret_cast<const uint8_t*>(record.data()) + split + 1;
        const Message message =
            DecodeMessage(std::span<const uint8_t>(data, record.size() - split - 1));
        const List& f = message.fields;
        // The size is tested before any field is indexed, and each type before As, because the
        // catch below handles only DecodeError.
        if (message.type != kRecordType || f.size() != 8 || !f[0].Is<std::string>() ||
            !f[1].Is<std::string>() || !f[2].Is<std::string>() || !f[3].Is<int32_t>() ||
            !f[4].Is<int32_t>() || !f[5].Is<bool>() || !f[6].Is<bool>() || !f[7].Is<Table>()) {
            return std::nullopt;
        }
        DirectoryRoom room;
        room.server = record.substr(0, split);
        room.address = f[0].As<std::string>();
        room.version = f[1].As<std::string>();
        room.name = f[2].As<std::string>();
        room.players = f[3].As<int32_t>();
        room.maxPlayers = f[4].As<int32_t>();
        room.open = f[5].As<bool>();
        room.visible = f[6].As<bool>();
        room.published = f[7].As<Table>();
        return room;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

const char* DirectoryStateName(DirectoryState state) {
    switch (state) {
        case DirectoryState::Connecting:
            return "connecting";
        case DirectoryState::Up:
            return "up";
        case DirectoryState::Down:
            return "down";
    }
    return "?";
}

bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    // The last colon splits, so "a:b:80" gives host "a:b" and port 80. A text starting with its
    // only colon has no host.
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    return ParsePort(text.substr(colon + 1), port);
}

bool ParseDirectoryUrl(const std::string& url, std::string& host, uint16_t& port,
                       std::string& error) {
    const std::string scheme = "redis://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        error = "the directory must be given as redis://HOST:PORT, not '" + url + "'";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find(':') == std::string::npos) {
        host = rest;
        port = 6379;
    } else if (!ParseHostPort(rest, host, port)) {
        error = "the directory address '" + url + "' needs HOST:PORT with a port of 1 to 65535";
        return false;
    }
    if (host.empty() || host.find('/') != std::string::npos ||
        host.find('@') != std::string::npos) {
        error = "the directory address '" + url + "' has no usable host";
        return false;
    }
    return true;
}

}  // namespace engine::net

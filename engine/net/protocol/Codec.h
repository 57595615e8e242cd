#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/net/protocol/Limits.h"
#include "engine/net/protocol/Value.h"

namespace engine::net {

// One message of the service: what it is (a type the client and server agree on) and its fields.
struct Message {
    uint16_t type = 0;
    List fields;
    bool operator==(const Message&) const = default;
};

// Bytes that are not a well-formed message within the limits. The text is one sentence saying
// what is wrong and at which byte offset of the message.
class DecodeError : public std::runtime_error {
    using runtime_error::runtime_error;
};

// A value that cannot be sent: over the limits, or a text that is not valid UTF-8.
class EncodeError : public std::runtime_error {
    using runtime_error::runtime_error;
};

// The message's bytes. Throws EncodeError when it breaks the limits.
std::vector<uint8_t> EncodeMessage(const Message& message, const Limits& limits = {});
// Appends the message's bytes to out; with enough capacity in out this allocates nothing. On
// EncodeError out is left as it was.
void EncodeMessage(const Message& message, std::vector<uint8_t>& out, const Limits& limits = {});

// The message in bytes, which must hold exactly one message. Throws DecodeError.
Message DecodeMessage(std::span<const uint8_t> bytes, const Limits& limits = {});
// The same into an existing message, reusing the capacity of its field list (a stream of
// same-shaped updates then decodes without allocating). On DecodeError out is unspecified.
void DecodeMessage(std::span<const uint8_t> bytes, Message& out, const Limits& limits = {});

}  // namespace engine::net

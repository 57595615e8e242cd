/*
 * Converts a Message to and from its bytes: a two-byte type, a varint field count, then the fields
 * one after another. Encoding measures with Writer::EncodedSize and then writes with Writer::Put
 * through a bare pointer, so the two must agree on every value's size. Decoding drives one Reader
 * from front to back. The overloads that return a result wrap those that fill the caller's buffer
 * or message.
 */
#include "engine/net/protocol/Codec.h"

#include <string>

#include "engine/net/protocol/Reader.h"
#include "engine/net/protocol/Writer.h"

namespace engine::net {

std::vector<uint8_t> EncodeMessage(const Message& message, const Limits& limits) {
    std::vector<uint8_t> out;
    EncodeMessage(message, out, limits);
    return out;
}

void EncodeMessage(const Message& message, std::vector<uint8_t>& out, const Limits& limits) {
    // Measure (checking every limit) before writing, so a refused message leaves out untouched
    // and an accepted one is written with a single resize.
    const auto where = [&] { return " (message type " + std::to_string(message.type); };
    const List& fields = message.fields;
    if (fields.size() > limits.maxFields) {
        throw EncodeError("a field list of " + std::to_string(fields.size()) +
                          " entries is over the limit of " + std::to_string(limits.maxFields) +
                          where() + ")");
    }
    // Two bytes hold the type; with 3 fields the count takes one more, so the fields start at byte
    // 3.
    size_t size = 2 + Writer::VarintSize(static_cast<uint32_t>(fields.size()));
    for (size_t field = 0; field < fields.size(); ++field) {
        try {
            size += Writer::EncodedSize(fields[field], limits);
        } catch (const EncodeError& error) {
            // where() leaves its parenthesis open so that the field index fits inside: "(message
            // type 7, field 2)".
            throw EncodeError(error.what() + where() + ", field " + std::to_string(field) + ")");
        }
    }
    if (size > limits.maxMessageBytes) {
        throw EncodeError("a message of " + std::to_string(size) + " bytes is over the limit of " +
                          std::to_string(limits.maxMessageBytes) + " bytes" + where() + ")");
    }
    // Kept as an offset, not a pointer, because resize may move the buffer.
    const size_t start = out.size();
    out.resize(start + size);
    uint8_t* at = Writer::PutU16(message.type, out.data() + start);
    at = Writer::PutVarint(static_cast<uint32_t>(fields.size()), at);
    for (const Value& field : fields) at = Writer::Put(field, at);
}

Message DecodeMessage(std::span<const uint8_t> bytes, const Limits& limits) {
    Message message;
    DecodeMessage(bytes, message, limits);
    return message;
}

void DecodeMessage(std::span<const uint8_t> bytes, Message& out, const Limits& limits) {
    if (bytes.size() > limits.maxMessageBytes) {
        throw DecodeError("a message of " + std::to_string(bytes.size()) +
                          " bytes is over the limit of " + std::to_string(limits.maxMessageBytes) +
                          " bytes");
    }
    Reader reader(bytes, limits);
    out.type = reader.ReadU16("the message type");
    // A field takes at least its tag byte, so the count, and the resize below, cannot exceed the
    // bytes that remain.
    const size_t count = reader.ReadCount(limits.maxFields, 1, "field list");
    out.fields.resize(count);
    for (Value& field : out.fields) reader.ReadValue(field);
    reader.ExpectEnd();
}

}  // namespace engine::net

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/net/protocol/Codec.h"

namespace engine::net {

// Appends values in the wire format (WireFormat.h) to a byte buffer. A value is measured and
// checked against the limits first, then written in one go: a value that throws EncodeError has
// appended nothing, and with enough capacity in the buffer writing allocates nothing.
class Writer {
  public:
    explicit Writer(std::vector<uint8_t>& out, const Limits& limits = {});

    // Tag and payload. depth is the nesting the value sits at (0 for a message's own field).
    void WriteValue(const Value& value, int depth = 0);

    void WriteU8(uint8_t value) { out_.push_back(value); }
    void WriteU16(uint16_t value);
    void WriteVarint(uint32_t value);
    void WriteFloat(float value);
    // Length and bytes, no tag: the form of texts and table keys. Checks the limit and UTF-8.
    void WriteText(std::string_view text);
    // A count of lists, tables or fields, refused when over limit (what names it in the error).
    void WriteCount(size_t count, size_t limit, const char* what);

    size_t Size() const { return out_.size(); }

    // The bytes value takes on the wire; throws EncodeError when it breaks the limits.
    static size_t EncodedSize(const Value& value, const Limits& limits, int depth = 0);
    // Writes value's EncodedSize bytes at `at` and returns the end. No checks: only for a value
    // EncodedSize has accepted, into room it has measured.
    static uint8_t* Put(const Value& value, uint8_t* at);
    static uint8_t* PutU16(uint16_t value, uint8_t* at);
    static uint8_t* PutVarint(uint32_t value, uint8_t* at);
    static size_t VarintSize(uint32_t value);

  private:
    std::vector<uint8_t>& out_;
    Limits limits_;
};

}  // namespace engine::net

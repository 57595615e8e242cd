#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/net/protocol/Codec.h"

namespace engine::net {

// Reads values in the wire format (WireFormat.h) from a byte span. Every read is checked against
// the bytes remaining, and every count and length against both the limits and the bytes
// remaining before anything is allocated for it. Throws DecodeError naming the byte offset.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes, const Limits& limits = {});

    // Tag and payload. depth is the nesting the value sits at (0 for a message's own field).
    Value ReadValue(int depth = 0);
    void ReadValue(Value& out, int depth = 0);

    uint8_t ReadU8(const char* what);
    uint16_t ReadU16(const char* what);
    uint32_t ReadVarint(const char* what);
    float ReadFloat(const char* what);
    // Length and UTF-8 bytes, no tag.
    void ReadText(std::string& out, const char* what);
    // A count of entries that each take at least minEntryBytes, checked against the limit and
    // against what the remaining bytes could hold.
    size_t ReadCount(size_t limit, size_t minEntryBytes, const char* what);

    // Throws unless every byte has been read.
    void ExpectEnd() const;

    size_t Offset() const { return offset_; }
    size_t Remaining() const { return bytes_.size() - offset_; }

    [[noreturn, gnu::cold, gnu::noinline]] void Fail(size_t offset, const std::string& what) const;

  private:
    void Need(size_t count, const char* what) const;
    uint32_t ReadLongVarint(const char* what);
    // The failures' texts are built out of line, keeping the paths that succeed small.
    [[noreturn, gnu::cold, gnu::noinline]] void FailShort(size_t count, const char* what) const;
    [[noreturn, gnu::cold, gnu::noinline]] void FailDepth(size_t offset, int depth,
                                                          const char* what) const;
    [[noreturn, gnu::cold, gnu::noinline]] void FailBool(uint8_t byte) const;
    [[noreturn, gnu::cold, gnu::noinline]] void FailTag(size_t offset, uint8_t tag) const;

    std::span<const uint8_t> bytes_;
    Limits limits_;
    size_t offset_ = 0;
};

}  // namespace engine::net

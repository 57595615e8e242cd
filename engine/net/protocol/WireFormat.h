#pragma once

#include <cstdint>

// The bytes of one message, all little-endian:
//
//   message  = type:u16  fieldCount:varint  value*fieldCount      (nothing may follow)
//   value    = tag:u8 payload
//     Nil         0x00  (no payload)
//     Bool        0x01  one byte, 0 or 1
//     Int         0x02  zigzag varint of the 32-bit value (small magnitudes take one byte)
//     Float       0x03  4 bytes, IEEE-754 bits as they are (NaN payloads and infinities kept)
//     Text        0x04  length:varint, then that many bytes of valid UTF-8
//     Vector3     0x05  x y z, 4 bytes each
//     Quaternion  0x06  x y z w, 4 bytes each
//     List        0x07  count:varint, then count values
//     Table       0x08  count:varint, then count pairs of key (length:varint, UTF-8 bytes) and
//                       value; keys unique (the encoder writes them in ascending byte order)
//
// A varint is an unsigned 32-bit number in 7-bit groups, lowest first, high bit meaning "more";
// at most 5 bytes, and only its shortest form is accepted, so every value has exactly one
// encoding.
namespace engine::net::wire {

enum class Tag : uint8_t {
    Nil = 0x00,
    Bool = 0x01,
    Int = 0x02,
    Float = 0x03,
    Text = 0x04,
    Vector3 = 0x05,
    Quaternion = 0x06,
    List = 0x07,
    Table = 0x08,
};

constexpr uint8_t kLastTag = static_cast<uint8_t>(Tag::Table);
constexpr size_t kMaxVarintBytes = 5;
constexpr size_t kHeaderMinBytes = 3;  // type and a one-byte field count

inline uint32_t ZigZag(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
inline int32_t UnZigZag(uint32_t value) {
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
}

}  // namespace engine::net::wire

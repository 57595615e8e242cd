/*
 * Turns values into wire bytes in two passes: EncodedSize walks a value, checks it against the
 * limits and adds up its bytes, then Put walks it again and stores them unchecked. WriteValue
 * joins the two by growing the buffer by exactly the measured size, so both switches must agree on
 * the length of every payload. The Put helpers take a write position and return the one just after
 * what they wrote, which lets calls be nested or chained.
 */
#include "engine/net/protocol/Writer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/core/Utf8.h"
#include "engine/net/protocol/WireFormat.h"

namespace engine::net {

using wire::Tag;

namespace {

// The wire tags follow the order of Value's alternatives, so a value's index is its tag.
template <Tag tag, typename T>
constexpr bool TagHolds =
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(tag), decltype(Value::data)>, T>;
// EncodedSize and Put cast data.index() straight to a Tag, so reordering the alternatives would
// change the bytes sent; here it stops the build instead.
static_assert(TagHolds<Tag::Nil, std::monostate> && TagHolds<Tag::Bool, bool> &&
              TagHolds<Tag::Int, int32_t> && TagHolds<Tag::Float, float> &&
              TagHolds<Tag::Text, std::string> && TagHolds<Tag::Vector3, engine::Vector3> &&
              TagHolds<Tag::Quaternion, engine::Quaternion> && TagHolds<Tag::List, List> &&
              TagHolds<Tag::Table, Table>);

[[noreturn, gnu::cold]] void Refuse(const std::string& what) {
    throw EncodeError(what);
}

void CheckText(std::string_view text, const Limits& limits) {
    // The length is tested first, so an oversized text is refused without being scanned.
    if (text.size() > limits.maxTextBytes) [[unlikely]] {
        Refuse("a text of " + std::to_string(text.size()) + " bytes is over the limit of " +
               std::to_string(limits.maxTextBytes) + " bytes");
    }
    size_t bad = 0;
    if (!utf8::IsValid(text, &bad)) [[unlikely]] {
        Refuse("a text is not valid UTF-8 (bad byte at offset " + std::to_string(bad) +
               " of the text)");
    }
}

void CheckCount(size_t count, size_t limit, const char* what) {
    // The second test holds even when limit is larger than 32 bits can count: callers cast the
    // count to uint32_t, and a bigger one would be cut short.
    if (count > limit || count > std::numeric_limits<uint32_t>::max()) [[unlikely]] {
        Refuse(std::string("a ") + what + " of " + std::to_string(count) +
               " entries is over the limit of " + std::to_string(limit));
    }
}

void CheckDepth(int depth, const Limits& limits, const char* what) {
    // depth is the number of lists and tables around this one. With an effective depth of 8, a
    // list at depth 7 passes and one at depth 8 is refused as "nested 9 deep". Testing before the
    // entries are visited also bounds the recursion, here and later in Put.
    if (depth >= limits.EffectiveDepth()) [[unlikely]] {
        Refuse(std::string("a ") + what + " nested " + std::to_string(depth + 1) +
               " deep is over the limit of " + std::to_string(limits.EffectiveDepth()));
    }
}

size_t TextSize(std::string_view text) {
    return Writer::VarintSize(static_cast<uint32_t>(text.size())) + text.size();
}

uint8_t* PutFloat(float value, uint8_t* at) {
    // Shifting the bits out gives little-endian order on any host: 1.0f is 0x3F800000 and becomes
    // 00 00 80 3F.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(bits);
    at[1] = static_cast<uint8_t>(bits >> 8);
    at[2] = static_cast<uint8_t>(bits >> 16);
    at[3] = static_cast<uint8_t>(bits >> 24);
    return at + 4;
}

uint8_t* PutText(std::string_view text, uint8_t* at) {
    at = Writer::PutVarint(static_cast<uint32_t>(text.size()), at);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

}  // namespace

size_t Writer::VarintSize(uint32_t value) {
    size_t size = 1;
    // One byte per 7-bit group, and one for 0: 127 takes 1 byte, 128 takes 2. The loop has to
    // mirror PutVarint's.
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

uint8_t* Writer::PutVarint(uint32_t value, uint8_t* at) {
    // Stops at the first remainder below 0x80, which yields the shortest form. 300 (0x12C) gives
    // AC, the low seven bits with the "more" bit, then 02. The caller provides room for up to 5
    // bytes.
    while (value >= 0x80) {
        *at++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<uint8_t>(value);
    return at;
}

uint8_t* Writer::PutU16(uint16_t value, uint8_t* at) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    return at + 2;
}

size_t Writer::EncodedSize(const Value& value, const Limits& limits, int depth) {
    switch (static_cast<Tag>(value.data.index())) {
        case Tag::Nil:
            return 1;
        case Tag::Bool:
            return 2;
        case Tag::Int:
            // Zigzag keeps small negatives short: -64 maps to 127 and takes 2 bytes with its tag,
            // while 64 maps to 128 and takes 3.
            return 1 + VarintSize(wire::ZigZag(*value.Get<int32_t>()));
        case Tag::Float:
            return 5;
        case Tag::Text: {
            const std::string& text = *value.Get<std::string>();
            CheckText(text, limits);
            return 1 + TextSize(text);
        }
        case Tag::Vector3:
            return 13;
        case Tag::Quaternion:
            return 17;
        case Tag::List: {
            // Depth and count are checked before any entry is visited. An empty list still costs 2
            // bytes, its tag and a zero count.
            CheckDepth(depth, limits, "list");
            const List& list = *value.Get<List>();
            CheckCount(list.size(), limits.maxListEntries, "list");
            size_t size = 1 + VarintSize(static_cast<uint32_t>(list.size()));
            for (const Value& entry : list) size += EncodedSize(entry, limits, depth + 1);
            return size;
        }
        case Tag::Table: {
            CheckDepth(depth, limits, "table");
            const Table& table = *value.Get<Table>();
            CheckCount(table.size(), limits.maxTableEntries, "table");
            size_t size = 1 + VarintSize(static_cast<uint32_t>(table.size()));
            for (const auto& [key, entry] : table) {
                CheckText(key, limits);
                // A key has no tag, only length and bytes. A table holding just "hp" = int 5
                // measures 2 for tag and count, 3 for the key and 2 for the value: 7 bytes.
                size += TextSize(key) + EncodedSize(entry, limits, depth + 1);
            }
            return size;
        }
    }
    return 0;  // unreachable: every alternative has a tag
}

uint8_t* Writer::Put(const Value& value, uint8_t* at) {
    const Tag tag = static_cast<Tag>(value.data.index());
    *at++ = static_cast<uint8_t>(tag);
    switch (tag) {
        case Tag::Nil:
            return at;
        case Tag::Bool:
            *at++ = *value.Get<bool>() ? 1 : 0;
            return at;
        case Tag::Int:
            return PutVarint(wire::ZigZag(*value.Get<int32_t>()), at);
        case Tag::Float:
            return PutFloat(*value.Get<float>(), at);
        case Tag::Text:
            return PutText(*value.Get<std::string>(), at);
        case Tag::Vector3: {
            const auto& v = *value.Get<engine::Vector3>();
            // The innermost call runs first, so the bytes come out as x, y, z.
            return PutFloat(v.z, PutFloat(v.y, PutFloat(v.x, at)));
        }
        case Tag::Quaternion: {
            const auto& q = *value.Get<engine::Quaternion>();
            return PutFloat(q.w, PutFloat(q.z, PutFloat(q.y, PutFloat(q.x, at))));
        }
        case Tag::List: {
            const List& list = *value.Get<List>();
            at = PutVarint(static_cast<uint32_t>(list.size()), at);
            for (const Value& entry : list) at = Put(entry, at);
            return at;
        }
        case Tag::Table: {
            const Table& table = *value.Get<Table>();
            at = PutVarint(static_cast<uint32_t>(table.size()), at);
            // PutText runs first as the inner argument, so the key precedes its value. The map
            // iterates in key order, which gives equal tables the same bytes.
            for (const auto& [key, entry] : table) at = Put(entry, PutText(key, at));
            return at;
        }
    }
    return at;
}

// The buffer is held by reference and must outlive the writer; the limits are copied, so a
// temporary will do.
Writer::Writer(std::vector<uint8_t>& out, const Limits& limits) : out_(out), limits_(limits) {}

void Writer::WriteValue(const Value& value, int depth) {
    const size_t size = EncodedSize(value, limits_, depth);
    const size_t start = out_.size();
    out_.resize(start + size);
    // data() is read only after the resize, which may have moved the buffer.
    Put(value, out_.data() + start);
}

void Writer::WriteU16(uint16_t value) {
    uint8_t bytes[2];
    PutU16(value, bytes);
    out_.insert(out_.end(), bytes, bytes + 2);
}

void Writer::WriteVarint(uint32_t value) {
    uint8_t bytes[wire::kMaxVarintBytes];
    // PutVarint fills the array while the arguments are evaluated, before insert reads it; the end
    // it returns leaves the unused bytes out.
    out_.insert(out_.end(), bytes, PutVarint(value, bytes));
}

void Writer::WriteFloat(float value) {
    uint8_t bytes[4];
    out_.insert(out_.end(), bytes, PutFloat(value, bytes));
}

void Writer::WriteText(std::string_view text) {
    // Checked before the length goes out, so a refused text leaves no stray prefix in the buffer.
    CheckText(text, limits_);
    WriteVarint(static_cast<uint32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
}

void Writer::WriteCount(size_t count, size_t limit, const char* what) {
    // A refused count appends nothing. Once it is written, the caller must follow it with exactly
    // that many entries, as nothing here keeps track of them.
    CheckCount(count, limit, what);
    WriteVarint(static_cast<uint32_t>(count));
}

}  // namespace engine::net

/*
 * Decodes values from a byte span, front to back, by moving offset_ forward. Reads check what
 * remains before touching it, and failures end in Fail, which throws DecodeError with a byte
 * offset. ReadValue takes a tag, picks the matching read and calls itself for the entries of lists
 * and tables. ReadCount and ReadText hold sizes against both the limits and the remaining input
 * before any storage grows to fit them.
 */
#include "engine/net/protocol/Reader.h"

#include <bit>
#include <cstdio>

#include "engine/core/Utf8.h"
#include "engine/net/protocol/WireFormat.h"

namespace engine::net {

using wire::Tag;

namespace {

// A key as it may appear in an error: short, and only printable ASCII (a peer chose it).
std::string Shown(const std::string& key) {
    constexpr size_t kShown = 32;
    std::string shown = "\"";
    for (size_t i = 0; i < key.size() && i < kShown; ++i) {
        const char c = key[i];
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    shown += key.size() > kShown ? "...\"" : "\"";
    return shown;
}

// Stores x in value, in place when the value already holds that type (a reused message).
template <typename T>
void Assign(Value& value, const T& x) {
    if (T* held = value.Get<T>()) {
        *held = x;
    } else {
        value.data.emplace<T>(x);
    }
}

}  // namespace

Reader::Reader(std::span<const uint8_t> bytes, const Limits& limits)
    : bytes_(bytes), limits_(limits) {}

// Must not return: ReadLongVarint and ReadValue end in a failure call with no return value or
// further handling after it.
void Reader::Fail(size_t offset, const std::string& what) const {
    throw DecodeError(what + " at byte offset " + std::to_string(offset));
}

void Reader::Need(size_t count, const char* what) const {
    // Comparing with Remaining() avoids the sum offset_ + count, which could wrap. The error text
    // is built only in FailShort, so a passing check costs one comparison.
    if (Remaining() < count) [[unlikely]]
        FailShort(count, what);
}

void Reader::FailShort(size_t count, const char* what) const {
    Fail(offset_, std::string("message cut short: ") + what + " needs " + std::to_string(count) +
                      (count == 1 ? " byte" : " bytes") + " but " + std::to_string(Remaining()) +
                      " remain");
}

uint8_t Reader::ReadU8(const char* what) {
    Need(1, what);
    return bytes_[offset_++];
}

uint16_t Reader::ReadU16(const char* what) {
    Need(2, what);
    // Low byte first: 0x34 0x12 reads as 0x1234.
    const uint16_t value = static_cast<uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return value;
}

uint32_t Reader::ReadVarint(const char* what) {
    // Counts, lengths and small integers mostly take one byte.
    if (offset_ < bytes_.size() && bytes_[offset_] < 0x80) [[likely]]
        return bytes_[offset_++];
    // Taken for a first byte with its high bit set, and also when no bytes remain, which the loop
    // there reports as cut short.
    return ReadLongVarint(what);
}

uint32_t Reader::ReadLongVarint(const char* what) {
    // Errors about the varint as a whole point at its first byte, while offset_ moves on.
    const size_t start = offset_;
    uint32_t value = 0;
    for (size_t i = 0; i < wire::kMaxVarintBytes; ++i) {
        if (Remaining() == 0) {
            Fail(offset_, std::string("message cut short inside the varint of ") + what);
        }
        const uint8_t byte = bytes_[offset_++];
        // The fifth byte's bits start at position 28, so only its low four fit in 32 bits. The
        // test also refuses a continuation bit there.
        if (i == wire::kMaxVarintBytes - 1 && byte > 0x0F) {
            Fail(start, std::string("varint of ") + what + " does not fit in 32 bits");
        }
        // Seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
        value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            // A last byte of zero adds nothing: 0x80 0x00 would be a second spelling of 0.
            // Refusing it leaves each number one encoding.
            if (byte == 0 && i > 0) {
                Fail(start, std::string("varint of ") + what + " is not in its shortest form");
            }
            return value;
        }
    }
    // Unreachable: the fifth byte is at most 0x0F, so it ends the varint.
    Fail(start, std::string("varint of ") + what + " is too long");
}

float Reader::ReadFloat(const char* what) {
    Need(4, what);
    // Low byte first, so 00 00 80 3F becomes 0x3F800000, which is 1.0.
    const uint32_t bits = static_cast<uint32_t>(bytes_[offset_]) |
                          (static_cast<uint32_t>(bytes_[offset_ + 1]) << 8) |
                          (static_cast<uint32_t>(bytes_[offset_ + 2]) << 16) |
                          (static_cast<uint32_t>(bytes_[offset_ + 3]) << 24);
    offset_ += 4;
    return std::bit_cast<float>(bits);
}

size_t Reader::ReadCount(size_t limit, size_t minEntryBytes, const char* what) {
    const size_t start = offset_;
    const uint32_t count = ReadVarint(what);
    if (count > limit) {
        Fail(start, std::string(what) + " of " + std::to_string(count) +
                        " entries is over the limit of " + std::to_string(limit));
    }
    // Shows that the input could hold the claimed entries before a caller allocates for them: with
    // 9 bytes left and 2 per entry, at most 4 pass. minEntryBytes must not be zero.
    if (count > Remaining() / minEntryBytes) {
        Fail(start, std::string(what) + " of " + std::to_string(count) +
                        " entries needs at least " + std::to_string(count * minEntryBytes) +
                        " bytes but " + std::to_string(Remaining()) + " remain");
    }
    return count;
}

void Reader::ReadText(std::string& out, const char* what) {
    const size_t start = offset_;
    const uint32_t length = ReadVarint(what);
    if (length > limits_.maxTextBytes) {
        Fail(start, std::string(what) + " of " + std::to_string(length) +
                        " bytes is over the limit of " + std::to_string(limits_.maxTextBytes) +
                        " bytes");
    }
    if (length > Remaining()) {
        Fail(start, std::string(what) + " of " + std::to_string(length) +
                        " bytes needs more than the " + std::to_string(Remaining()) +
                        " bytes that remain");
    }
    const auto* begin = reinterpret_cast<const char*>(bytes_.data() + offset_);
    const std::string_view text(begin, length);
    size_t bad = 0;
    // offset_ still stands at the first text byte here, so adding bad gives the offending byte's
    // place in the message. out is assigned only after this check, so a refused text leaves it
    // unchanged.
    if (!utf8::IsValid(text, &bad)) Fail(offset_ + bad, std::string(what) + " is not valid UTF-8");
    out.assign(text);
    offset_ += length;
}

Value Reader::ReadValue(int depth) {
    Value value;
    ReadValue(value, depth);
    return value;
}

void Reader::ReadValue(Value& out, int depth) {
    // Depth and tag errors point at the tag itself, which ReadU8 has passed by then.
    const size_t tagOffset = offset_;
    const uint8_t tag = ReadU8("a value's tag");
    const auto checkDepth = [&](const char* what) {
        // depth counts the lists and tables around this value. With the default limit of 8, a list
        // at depth 7 is accepted and one at depth 8 is refused as nested 9 deep. Plain values skip
        // the check.
        if (depth >= limits_.EffectiveDepth()) [[unlikely]]
            FailDepth(tagOffset, depth, what);
    };
    switch (static_cast<Tag>(tag)) {
        case Tag::Nil:
            out.data.emplace<std::monostate>();
            return;
        case Tag::Bool: {
            const uint8_t byte = ReadU8("a boolean");
            if (byte > 1) [[unlikely]]
                FailBool(byte);
            Assign(out, byte == 1);
            return;
        }
        case Tag::Int:
            // Zigzag keeps small negative numbers short: 1 stands for -1, 2 for 1 and 3 for -2.
            Assign(out, wire::UnZigZag(ReadVarint("an integer")));
            return;
        case Tag::Float:
            Assign(out, ReadFloat("a float"));
            return;
        case Tag::Text: {
            if (auto* text = out.Get<std::string>()) {
                ReadText(*text, "text");  // reuses the text's buffer
            } else {
                // Read apart first, so out keeps its old value if the text is refused.
                std::string fresh;
                ReadText(fresh, "text");
                out.data.emplace<std::string>(std::move(fresh));
            }
            return;
        }
        case Tag::Vector3: {
            // Checked as a whole, so a cut-off vector is reported as needing 12 bytes rather than
            // failing at a later component.
            Need(12, "a vector3");
            const float x = ReadFloat("a vector3");
            const float y = ReadFloat("a vector3");
            const float z = ReadFloat("a vector3");
            Assign(out, engine::Vector3(x, y, z));
            return;
        }
        case Tag::Quaternion: {
            Need(16, "a quaternion");
            engine::Quaternion q;
            q.x = ReadFloat("a quaternion");
            q.y = ReadFloat("a quaternion");
            q.z = ReadFloat("a quaternion");
            q.w = ReadFloat("a quaternion");
            Assign(out, q);
            return;
        }
        case Tag::List: {
            checkDepth("list");
            // The minimum is 1 because a Nil entry is its tag byte alone.
            const size_t count = ReadCount(limits_.maxListEntries, 1, "list");
            List* list = out.Get<List>();
            if (!list) list = &out.data.emplace<List>();
            list->resize(count);  // keeps the entries already there, and their buffers
            for (Value& entry : *list) ReadValue(entry, depth + 1);
            return;
        }
        case Tag::Table: {
            checkDepth("table");
            // Each entry is at least a key length and a value tag.
            const size_t count = ReadCount(limits_.maxTableEntries, 2, "table");
            // Built from empty rather than in the table out may already hold: keys left from an
            // earlier message would otherwise count as duplicates.
            Table table;
            for (size_t i = 0; i < count; ++i) {
                const size_t keyOffset = offset_;
                std::string key;
                ReadText(key, "table key");
                // Has to come before the insertion below, where operator[] would find the first
                // entry and overwrite it. keyOffset is where the key's length starts.
                if (table.contains(key)) Fail(keyOffset, "duplicate table key " + Shown(key));
                ReadValue(table[std::move(key)], depth + 1);
            }
            out.data.emplace<Table>(std::move(table));
            return;
        }
    }
    // Each case above returns, so only a byte that matches none of them arrives here.
    FailTag(tagOffset, tag);
}

void Reader::FailDepth(size_t offset, int depth, const char* what) const {
    Fail(offset, std::string(what) + " nested " + std::to_string(depth + 1) +
                     " deep is over the limit of " + std::to_string(limits_.EffectiveDepth()));
}

void Reader::FailBool(uint8_t byte) const {
    // ReadU8 has already stepped past the byte, hence the minus one.
    Fail(offset_ - 1, "boolean byte is " + std::to_string(byte) + " where only 0 or 1 is allowed");
}

void Reader::FailTag(size_t offset, uint8_t tag) const {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", tag);
    Fail(offset, std::string("unknown value tag ") + hex);
}

// Meant for after the last value: a single leftover byte fails the whole message.
void Reader::ExpectEnd() const {
    if (Remaining() != 0) {
        const size_t extra = Remaining();
        Fail(offset_, std::to_string(extra) + (extra == 1 ? " byte follows" : " bytes follow") +
                          " the end of the message");
    }
}

}  // namespace engine::net

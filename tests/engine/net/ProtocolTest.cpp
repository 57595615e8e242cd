/*
 * Pins the tagged message encoding from both sides. Round trips show that a message survives
 * EncodeMessage and DecodeMessage, but they would also pass if both changed together, so fixed
 * byte sequences and the checked-in corpus hold the format itself still. The refusal tests feed in
 * values over the limits and hand-built broken bytes, and compare the error text and the offset it
 * names. Those bytes come from Raw, Cat and AppendVarint, which do not use the Writer, so a
 * mistake there cannot hide itself. The last tests cover storage reused between messages and
 * reading single values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/net/protocol/Codec.h"
#include "engine/net/protocol/Reader.h"
#include "engine/net/protocol/Writer.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace engine::net {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bits unchanged, which is how the tests get NaNs with a chosen payload that no float
// literal can express.
float FloatFromBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}
// The way back. Floats are compared through it where == will not do: a NaN is unequal to itself,
// and 0.0f equals -0.0f.
uint32_t BitsOf(float value) {
    return std::bit_cast<uint32_t>(value);
}

// The same limits apply in both directions, so a message the encoder accepts is judged by the
// decoder under equal terms.
Message RoundTrip(const Message& message, const Limits& limits = {}) {
    return DecodeMessage(EncodeMessage(message, limits), limits);
}

// A list nested `levels` deep around a single integer.
Value NestedList(int levels) {
    // With 0 levels the result is the bare integer; with 2 it is a list holding a list holding 7.
    Value value = int32_t{7};
    for (int i = 0; i < levels; ++i) {
        List outer;
        outer.push_back(std::move(value));  // a braced List{...} would copy the whole tree
        value = std::move(outer);
    }
    return value;
}

// Seven bits per byte, lowest first, with the top bit set while more follow. 300 gives 0xAC 0x02:
// the low seven bits are 0x2C, marked with 0x80, and 300 >> 7 leaves 2. Zero still writes one
// byte, because the last push is outside the loop.
void AppendVarint(Bytes& out, uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Bytes of a message of type 1 whose fields are the given raw bytes, after a field count.
Bytes Raw(uint32_t fieldCount, const Bytes& fieldBytes) {
    // The count is written as given and not compared with fieldBytes, so a case can claim more
    // fields than it supplies. A count below 128 takes one byte, which puts the first field's tag
    // at offset 3; the offsets in the rejection cases are counted from that.
    Bytes out = {0x01, 0x00};
    AppendVarint(out, fieldCount);
    out.insert(out.end(), fieldBytes.begin(), fieldBytes.end());
    return out;
}

// Takes its first part by value and extends the copy, so shared bytes passed in stay unchanged.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// For a length or count in the middle of hand-built bytes, where it may take more than one byte:
// 2049 becomes 0x81 0x10.
Bytes VarintBytes(uint32_t value) {
    Bytes out;
    AppendVarint(out, value);
    return out;
}

// --- Round trips ------------------------------------------------------------------------------

TEST(ProtocolRoundTrip, EveryTypeAtItsEdges) {
    // Both texts are exactly as long as allowed, counted in bytes and not in characters. The wide
    // one repeats a group of 2 + 3 + 4 = 9 bytes: at a limit of 2048, 227 groups make 2043 and
    // five 'a' fill the rest, so no character is cut in half.
    const std::string longest(Limits{}.maxTextBytes, 'x');
    // Two-, three- and four-byte sequences filling the limit exactly.
    std::string longestWide;
    while (longestWide.size() + 9 <= Limits{}.maxTextBytes) longestWide += "é✓🚗";
    while (longestWide.size() < Limits{}.maxTextBytes) longestWide += 'a';
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"nil", Value{}},
        {"false", false},
        {"true", true},
        {"zero", int32_t{0}},
        {"minus one", int32_t{-1}},
        {"int min", std::numeric_limits<int32_t>::min()},
        {"int max", std::numeric_limits<int32_t>::max()},
        {"float zero", 0.0f},
        {"negative zero", -0.0f},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min()},
        {"float max", std::numeric_limits<float>::max()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
        {"quiet NaN with payload", FloatFromBits(0x7FC01234)},
        {"signalling NaN", FloatFromBits(0x7F800001)},
        {"negative NaN", FloatFromBits(0xFFC00000)},
        {"empty text", ""},
        {"text with NUL", std::string("a\0b", 3)},
        {"longest ASCII text", longest},
        {"longest multi-byte text", longestWide},
        {"vector", engine::Vector3(1.5f, -0.0f, 1e30f)},
        {"vector with NaN", engine::Vector3(FloatFromBits(0x7FC00001), 0.0f, 2.0f)},
        {"quaternion", engine::Quaternion(0.5f, -0.5f, 0.25f, -0.75f)},
        {"empty list", List{}},
        {"empty table", Table{}},
        {"mixed list", List{Value{}, true, int32_t{-5}, 2.5f, "t", List{}, Table{}}},
        {"table", Table{{"", int32_t{1}}, {"l", "N/A"}, {"s", false}, {"PLAYER_READY", 2}}},
        {"lists nested to the limit", NestedList(Limits{}.maxDepth)},
        {"tables nested to the limit",
         [] {
             // Wraps outwards from the text, one table per level, and stops at the deepest nesting
             // the default limits accept.
             Value value = "deep";
             for (int i = 0; i < Limits{}.maxDepth; ++i) value = Table{{"k", std::move(value)}};
             return value;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is the message's single field. Comparing whole messages works for the NaN
        // cases too, because Value compares floats by their bits.
        const Message message{.type = 7, .fields = {c.value}};
        EXPECT_EQ(RoundTrip(message), message);
    }
}

TEST(ProtocolRoundTrip, FloatsKeepTheirExactBits) {
    // Both zeros, both infinities, the smallest subnormal, 1.0 and three NaNs. 0x7FBFFFFF is a NaN
    // with its quiet bit clear, the kind that arithmetic or a conversion on the way could turn
    // into another pattern.
    for (uint32_t bits : {0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                          0x7FBFFFFFu, 0xFFFFFFFFu, 0x00000001u, 0x3F800000u}) {
        SCOPED_TRACE(bits);
        const Message message{
            .type = 1,
            .fields = {FloatFromBits(bits), engine::Vector3(FloatFromBits(bits), 0.0f, 0.0f),
                       // glm's constructor takes w first
                       engine::Quaternion(FloatFromBits(bits), FloatFromBits(bits), 0.0f, 0.0f)}};
        const Message back = RoundTrip(message);
        // Compared as bits, so a changed NaN payload or a lost sign of zero shows up. The
        // quaternion was given the pattern in w and x, and those two are looked at.
        EXPECT_EQ(BitsOf(back.fields[0].As<float>()), bits);
        EXPECT_EQ(BitsOf(back.fields[1].As<engine::Vector3>().x), bits);
        EXPECT_EQ(BitsOf(back.fields[2].As<engine::Quaternion>().x), bits);
        EXPECT_EQ(BitsOf(back.fields[2].As<engine::Quaternion>().w), bits);
    }
}

TEST(ProtocolRoundTrip, CarStateUpdateOfSixtyEightValues) {
    const Message update = fuzz::CarStateSeed();
    // Stops if the seed changes size, since the round trip alone would pass with fewer values.
    ASSERT_EQ(update.fields.size(), 68u);
    EXPECT_EQ(RoundTrip(update), update);
}

TEST(ProtocolRoundTrip, MessageTypeAndFieldCountAtTheirLimits) {
    // Parentheses matter: List(n, value) makes n copies, while braces would make a list of two
    // entries. At 256 fields the count no longer fits in one varint byte.
    Message message{.type = 0xFFFF, .fields = List(Limits{}.maxFields, Value{int32_t{1}})};
    EXPECT_EQ(RoundTrip(message), message);
}

TEST(ProtocolRoundTrip, TableKeysInAnyOrderDecode) {
    // Our encoder writes keys in ascending order; a peer that writes them otherwise is fine.
    const Bytes bytes = Raw(1, {0x08, 0x02, 0x01, 's', 0x01, 0x01, 0x01, 'l', 0x02, 0x06});
    const Message message = DecodeMessage(bytes);
    EXPECT_EQ(message.fields.at(0), (Table{{"l", int32_t{3}}, {"s", true}}));
}

// --- The bytes on the wire, which two builds must agree on -----------------------------------

TEST(ProtocolWireFormat, KnownMessagesHaveKnownBytes) {
    // Zigzag maps 0, -1, 1 to 0, 1, 2, so 64 becomes 128 and takes two bytes, 0x80 0x01, and the
    // smallest integer becomes 4294967295 and takes five. The quaternion is built with w = 1
    // first, but its w is the last float on the wire. The table is given as "s", "l" and comes out
    // as "l", "s".
    const struct {
        const char* name;
        Message message;
        Bytes bytes;
    } cases[] = {
        {"empty", Message{}, {0x00, 0x00, 0x00}},
        {"type is little-endian", Message{.type = 0x1234, .fields = {}}, {0x34, 0x12, 0x00}},
        {"nil and booleans",
         Message{.type = 1, .fields = {Value{}, false, true}},
         {0x01, 0x00, 0x03, 0x00, 0x01, 0x00, 0x01, 0x01}},
        {"integers are zigzag varints",
         Message{.type = 1,
                 .fields = {int32_t{0}, int32_t{-1}, int32_t{1}, int32_t{64},
                            std::numeric_limits<int32_t>::min()}},
         {0x01, 0x00, 0x05, 0x02, 0x00, 0x02, 0x01, 0x02, 0x02, 0x02, 0x80, 0x01, 0x02, 0xFF, 0xFF,
          0xFF, 0xFF, 0x0F}},
        {"float bits little-endian",
         Message{.type = 1, .fields = {1.0f}},
         {0x01, 0x00, 0x01, 0x03, 0x00, 0x00, 0x80, 0x3F}},
        {"vector and quaternion x y z (w)",
         Message{.type = 1,
                 .fields = {engine::Vector3(1.0f, 2.0f, -2.0f),
                            engine::Quaternion(1.0f, 0.0f, 0.0f, 2.0f)}},
         {0x01, 0x00, 0x02, 0x05, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
          0x40, 0x00, 0x00, 0x00, 0xC0, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F}},
        {"room properties table, keys ascending",
         Message{.type = 20, .fields = {Table{{"s", false}, {"l", "N/A"}}}},
         {0x14, 0x00, 0x01, 0x08, 0x02, 0x01, 'l', 0x04, 0x03, 'N', '/', 'A', 0x01, 's', 0x01,
          0x00}},
        {"remote call with an argument list",
         Message{.type = 30, .fields = {"StartRace", List{"track3"}}},
         {0x1E, 0x00, 0x02, 0x04, 0x09, 'S',  't', 'a', 'r', 't', 'R', 'a',
          'c',  'e',  0x07, 0x01, 0x04, 0x06, 't', 'r', 'a', 'c', 'k', '3'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in each direction against the same bytes, so an encoder and a decoder that drift
        // together still fail.
        EXPECT_EQ(EncodeMessage(c.message), c.bytes);
        EXPECT_EQ(DecodeMessage(c.bytes), c.message);
    }
}

TEST(ProtocolWireFormat, CheckedInFuzzCorpusMatchesTheEncoder) {
    // A stale corpus still runs, but no longer starts the fuzzer from valid messages.
    const auto dir = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/corpus";
    // The folder is found from this source file's own path, so the source tree has to be there
    // when the test runs.
    for (const auto& [name, message] : fuzz::FuzzSeeds()) {
        SCOPED_TRACE(name + " (regenerate with: fuzz_make_corpus tests/fuzz/corpus)");
        std::ifstream file(dir / (name + ".bin"), std::ios::binary);
        // A missing file ends the test at once, and the trace names the seed it belongs to.
        ASSERT_TRUE(file) << "missing corpus file";
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes, EncodeMessage(message));
    }
    // These seeds are already bytes, so they are compared as they are and EncodeMessage is not
    // involved.
    for (const auto& [name, expected] : fuzz::StreamSeeds()) {
        SCOPED_TRACE(name + " (regenerate with: fuzz_make_corpus tests/fuzz/corpus)");
        std::ifstream file(dir / (name + ".bin"), std::ios::binary);
        ASSERT_TRUE(file) << "missing corpus file";
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes, expected);
    }
}

// --- Values ----------------------------------------------------------------------------------

TEST(ProtocolValue, TextLiteralIsTextNotBool) {
    // A string literal is a pointer, and C++ prefers the built-in conversion from pointer to bool
    // over one that constructs a std::string. Without care in Value's constructors the text would
    // silently become true.
    const Value value = "StartRace";
    EXPECT_TRUE(value.Is<std::string>());
    EXPECT_STREQ(value.TypeName(), "text");
}

TEST(ProtocolValue, WrongTypeThrowsOrGivesNull) {
    const Value value = int32_t{5};
    // Two ways to read a value: As throws when the type differs, Get returns a null pointer. Get
    // is for callers that can go on without the value.
    EXPECT_THROW(value.As<bool>(), std::bad_variant_access);
    EXPECT_EQ(value.Get<float>(), nullptr);
    ASSERT_NE(value.Get<int32_t>(), nullptr);
    EXPECT_EQ(*value.Get<int32_t>(), 5);
}

// Values are equal when they would be sent as the same bytes. That parts from ordinary float
// comparison both ways: a NaN equals one with the same bits, and the two zeros differ.
TEST(ProtocolValue, EqualityIsByWireIdentity) {
    EXPECT_EQ(Value(FloatFromBits(0x7FC01234)), Value(FloatFromBits(0x7FC01234)));
    EXPECT_NE(Value(FloatFromBits(0x7FC01234)), Value(FloatFromBits(0x7FC00000)));
    EXPECT_NE(Value(0.0f), Value(-0.0f));
    // The kind counts as well as the number, so integer 1 is not float 1.0, integer 0 is not
    // false, and an empty list is not an empty table.
    EXPECT_NE(Value(int32_t{1}), Value(1.0f));
    EXPECT_NE(Value(int32_t{0}), Value(false));
    EXPECT_NE(Value(List{}), Value(Table{}));
    EXPECT_NE(Value(List{int32_t{1}}), Value(List{int32_t{1}, int32_t{1}}));
}

// --- Encoding refuses what a peer would reject -----------------------------------------------

TEST(ProtocolEncode, RefusesValuesOverTheLimitsAndLeavesTheBufferAsItWas) {
    // Small enough that each limit case goes over one limit alone. The last case uses texts of 8
    // bytes and four fields, both just allowed, yet needs 3 + 4 * (1 + 1 + 8) = 43 bytes against a
    // limit of 32.
    Limits tight;
    tight.maxMessageBytes = 32;
    tight.maxTextBytes = 8;
    tight.maxListEntries = 3;
    tight.maxTableEntries = 2;
    tight.maxDepth = 2;
    tight.maxFields = 4;
    const struct {
        const char* name;
        Message message;
        const char* says;
    } cases[] = {
        {"text over the limit", {1, {std::string(9, 'a')}}, "text of 9 bytes is over the limit"},
        {"invalid UTF-8 text", {1, {std::string("ok\xC0\xAF")}}, "not valid UTF-8"},
        {"key over the limit", {1, {Table{{std::string(9, 'k'), 1}}}}, "over the limit of 8"},
        {"invalid UTF-8 key", {1, {Table{{std::string("\xFF"), 1}}}}, "not valid UTF-8"},
        {"list over the limit",
         {1, {List(4, Value{})}},
         "list of 4 entries is over the limit of 3"},
        {"table over the limit",
         {1, {Table{{"a", 1}, {"b", 2}, {"c", 3}}}},
         "table of 3 entries is over the limit of 2"},
        {"lists nested too deep", {1, {NestedList(3)}}, "nested 3 deep is over the limit of 2"},
        {"too many fields", {1, List(5, Value{})}, "field list of 5 entries is over the limit"},
        {"message over the limit",
         {1, {"12345678", "12345678", "12345678", "12345678"}},
         "is over the limit of 32 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two bytes stand for content the caller already had in the buffer. They must be all that
        // is left after a refusal, with no half-written message behind them.
        Bytes out = {0xAB, 0xCD};
        try {
            EncodeMessage(c.message, out, tight);
            // Records the failure and goes on, so the buffer is still compared and the remaining
            // cases still run.
            ADD_FAILURE() << "encoded without error";
        } catch (const EncodeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
        EXPECT_EQ(out, (Bytes{0xAB, 0xCD}));
    }
}

// A caller can put several messages in one buffer, or clear it and use it again for each update
// without a new allocation.
TEST(ProtocolEncode, AppendsAndReusesTheBuffer) {
    const Message update = fuzz::CarStateSeed();
    Bytes out = {0xAB};
    EncodeMessage(update, out);
    EXPECT_EQ(out[0], 0xAB);
    // What follows the first byte must match an encoding into an empty buffer, so the result does
    // not depend on where in the buffer it starts.
    EXPECT_EQ(Bytes(out.begin() + 1, out.end()), EncodeMessage(update));

    // Once the buffer has grown to fit, encoding the next update into it does not reallocate it.
    out.clear();
    EncodeMessage(update, out);
    // Taken after the buffer has held this message once. clear() keeps the storage, so with the
    // same message again both the address and the capacity must stay the same.
    const uint8_t* storage = out.data();
    const size_t capacity = out.capacity();
    for (int i = 0; i < 3; ++i) {
        out.clear();
        EncodeMessage(update, out);
    }
    EXPECT_EQ(out.data(), storage);
    EXPECT_EQ(out.capacity(), capacity);
}

// --- Decoding rejects every malformed input with a clear sentence -----------------------------

struct Malformed {
    const char* name;
    Bytes bytes;
    const char* says;  // part of the error text
    // Counted from the start of the whole message, type included. For a length or count that is
    // too large it is where that number starts, not where the data would run out.
    size_t offset;     // the byte offset the error names
};

class ProtocolDecodeRejects : public testing::TestWithParam<Malformed> {};

// Runs once per case. The text and the offset are checked apart, so the wording around them can
// change without touching the table.
TEST_P(ProtocolDecodeRejects, WithADecodeErrorNamingWhatAndWhere) {
    const Malformed& c = GetParam();
    try {
        DecodeMessage(c.bytes);
        // Leaves the test if the bytes decoded, as there is no error to look at.
        FAIL() << "decoded without error";
    } catch (const DecodeError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("at byte offset " + std::to_string(c.offset)), std::string::npos)
            << text;
    }
}

// The largest number 32 bits hold: four bytes carry 28 bits and 0x0F the last four.
const Bytes kHugeVarint = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};  // 4294967295

// The openings of `levels` nested one-entry lists, waiting for their innermost value.
Bytes ListsAround(int levels) {
    // Each level is a list tag and a count of 1, two bytes in all, so level n + 1 starts 2 * n
    // bytes after the first.
    Bytes out;
    for (int i = 0; i < levels; ++i) out.insert(out.end(), {0x07, 0x01});
    return out;
}

Bytes NestedListBytes(int levels) {
    // Closes the nest with a nil, one byte, so the nesting itself is the only thing that can be
    // wrong with it.
    return Cat(ListsAround(levels), {0x00});
}

// In the duplicate key case the table tag is at 3, its count at 4, the first entry at 5 to 7 and
// the second key's length at 8, the offset reported. Nine nested lists fail at the ninth tag, 3 +
// 2 * 8 = 19. A table entry needs at least two bytes, a key length and a value tag, so 3 entries
// ask for 6. When adding a case, work out its offset the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolDecodeRejects,
    testing::Values(
        Malformed{"empty input", {}, "message cut short: the message type needs 2 bytes", 0},
        Malformed{"no field count", {0x01, 0x00}, "cut short inside the varint of field list", 2},
        Malformed{"unknown tag", Raw(1, {0x09}), "unknown value tag 0x09", 3},
        Malformed{"tag 0xFF", Raw(1, {0xFF}), "unknown value tag 0xFF", 3},
        Malformed{"bool byte 2", Raw(1, {0x01, 0x02}), "boolean byte is 2 where only 0 or 1", 4},
        Malformed{"bool byte 0xFF", Raw(1, {0x01, 0xFF}), "boolean byte is 255", 4},
        Malformed{"overlong UTF-8", Raw(1, {0x04, 0x02, 0xC0, 0xAF}), "text is not valid UTF-8", 5},
        Malformed{"UTF-8 surrogate", Raw(1, {0x04, 0x04, 'a', 0xED, 0xA0, 0x80}), "not valid UTF-8",
                  6},
        Malformed{"UTF-8 above U+10FFFF", Raw(1, {0x04, 0x04, 0xF4, 0x90, 0x80, 0x80}),
                  "not valid UTF-8", 5},
        Malformed{"UTF-8 cut short", Raw(1, {0x04, 0x02, 0xE2, 0x82}), "not valid UTF-8", 5},
        Malformed{"UTF-8 stray continuation", Raw(1, {0x04, 0x01, 0x80}), "not valid UTF-8", 5},
        Malformed{"invalid UTF-8 key", Raw(1, {0x08, 0x01, 0x01, 0xFE, 0x00}),
                  "table key is not valid UTF-8", 6},
        Malformed{"duplicate table key", Raw(1, {0x08, 0x02, 0x01, 'l', 0x00, 0x01, 'l', 0x00}),
                  "duplicate table key \"l\"", 8},
        Malformed{"text length over the limit", Raw(1, Cat({0x04}, VarintBytes(2049))),
                  "text of 2049 bytes is over the limit of 2048 bytes", 4},
        Malformed{"text length over the bytes left", Raw(1, {0x04, 0x0A, 'a', 'b', 'c'}),
                  "text of 10 bytes needs more than the 3 bytes that remain", 4},
        Malformed{"key length over the limit", Raw(1, Cat({0x08, 0x01}, VarintBytes(5000))),
                  "table key of 5000 bytes is over the limit", 5},
        Malformed{"list count over the limit", Raw(1, Cat({0x07}, VarintBytes(1025))),
                  "list of 1025 entries is over the limit of 1024", 4},
        Malformed{"list count over the bytes left", Raw(1, {0x07, 0x05, 0x00, 0x00}),
                  "list of 5 entries needs at least 5 bytes but 2 remain", 4},
        Malformed{"list count of 2^32-1", Raw(1, Cat({0x07}, kHugeVarint)),
                  "list of 4294967295 entries is over the limit", 4},
        Malformed{"table count over the limit", Raw(1, Cat({0x08}, VarintBytes(257))),
                  "table of 257 entries is over the limit of 256", 4},
        Malformed{"table count over the bytes left", Raw(1, {0x08, 0x03, 0x01, 'a', 0x00}),
                  "table of 3 entries needs at least 6 bytes but 3 remain", 4},
        Malformed{"field count over the limit", Raw(257, {}),
                  "field list of 257 entries is over the limit of 256", 2},
        Malformed{"field count over the bytes left", Raw(4, {0x00, 0x00}),
                  "field list of 4 entries needs at least 4 bytes but 2 remain", 2},
        Malformed{"lists nested past the limit", Raw(1, NestedListBytes(9)),
                  "list nested 9 deep is over the limit of 8", 3 + 2 * 8},
        Malformed{"table inside lists past the limit", Raw(1, Cat(ListsAround(8), {0x08, 0x00})),
                  "table nested 9 deep is over the limit of 8", 3 + 2 * 8},
        Malformed{"one trailing byte", Cat(Raw(1, {0x00}), {0x00}),
                  "1 byte follows the end of the message", 4},
        Malformed{"trailing garbage", Cat(Raw(0, {}), {0xDE, 0xAD, 0xBE}),
                  "3 bytes follow the end of the message", 3},
        Malformed{"varint over 32 bits", Raw(1, {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}),
                  "varint of an integer does not fit in 32 bits", 4},
        Malformed{"varint not in shortest form", Raw(1, {0x02, 0x81, 0x00}),
                  "varint of an integer is not in its shortest form", 4},
        Malformed{"field count not in shortest form",
                  {0x01, 0x00, 0x80, 0x00},
                  "varint of field list is not in its shortest form",
                  2},
        Malformed{"float cut short", Raw(1, {0x03, 0x00, 0x00}),
                  "message cut short: a float needs 4 bytes but 2 remain", 4},
        Malformed{"vector cut short", Raw(1, {0x05, 0x00, 0x00, 0x00, 0x00, 0x00}),
                  "a vector3 needs 12 bytes but 5 remain", 4},
        Malformed{"quaternion cut short", Raw(1, Cat({0x06}, Bytes(15, 0x00))),
                  "a quaternion needs 16 bytes but 15 remain", 4},
        Malformed{"table value missing", Raw(1, {0x08, 0x01, 0x01, 'a'}),
                  "message cut short: a value's tag needs 1 byte but 0 remain", 7}),
    [](const testing::TestParamInfo<Malformed>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            // Test names may hold only letters, digits and underscores, so "bool byte 2" becomes
            // bool_byte_2. The cast is needed because isalnum is undefined for a negative char.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(ProtocolDecode, MessageOverTheSizeLimitIsRejectedBeforeReading) {
    // One byte too many, all zero. Read from the front it would be type 0 with no fields and a
    // long tail, a different error, so matching the whole sentence shows that the size was checked
    // first.
    const Bytes big(Limits{}.maxMessageBytes + 1, 0x00);
    try {
        DecodeMessage(big);
        FAIL() << "decoded without error";
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "a message of 65537 bytes is over the limit of 65536 bytes");
    }
}

TEST(ProtocolDecode, CountsAreCheckedAgainstTheBytesLeftEvenUnderHugeLimits) {
    // Generous limits must not let a few bytes ask for a gigabyte: the bytes left bound it too.
    Limits huge;
    // With these limits out of the way, only the comparison with the bytes that remain can refuse
    // the counts.
    huge.maxMessageBytes = std::numeric_limits<size_t>::max();
    huge.maxTextBytes = std::numeric_limits<size_t>::max();
    huge.maxListEntries = std::numeric_limits<size_t>::max();
    huge.maxTableEntries = std::numeric_limits<size_t>::max();
    huge.maxFields = std::numeric_limits<size_t>::max();
    // The same count of 4294967295 in four places: the number of fields, a text's length, a list's
    // entries and a table's entries. No bytes follow in any of them.
    for (const Bytes& bytes :
         {Cat({0x00, 0x00}, kHugeVarint), Raw(1, Cat({0x04}, kHugeVarint)),
          Raw(1, Cat({0x07}, kHugeVarint)), Raw(1, Cat({0x08}, kHugeVarint))}) {
        EXPECT_THROW(DecodeMessage(bytes, huge), DecodeError);
    }
}

TEST(ProtocolDecode, DepthIsBoundedWhateverTheLimitSays) {
    // Decoding recurses per level; an absurd maxDepth must not let a message exhaust the stack.
    Limits deep;
    deep.maxDepth = std::numeric_limits<int>::max();
    // One entry is enough, since every list in the nest holds a single value. The 1000 levels take
    // about 2000 bytes, far below the message size limit, so depth is the only reason left to
    // refuse.
    deep.maxListEntries = 1;
    const int levels = 1000;
    EXPECT_THROW(DecodeMessage(Raw(1, NestedListBytes(levels)), deep), DecodeError);
    // The encoder has to hold the same bound, for a value nested this deep in memory.
    EXPECT_THROW(EncodeMessage(Message{.type = 1, .fields = {NestedList(levels)}}, deep),
                 EncodeError);
}

TEST(ProtocolDecode, EveryCutOfAValidMessageIsRejected) {
    for (const auto& [name, message] : fuzz::FuzzSeeds()) {
        SCOPED_TRACE(name);
        const Bytes bytes = EncodeMessage(message);
        // From nothing at all up to one byte short; the full length is left out because it is
        // valid. Counts and lengths come before what they count, so no shorter piece can pass as a
        // complete message.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            try {
                DecodeMessage(std::span(bytes.data(), cut));
                // Does not leave the loop, so one run reports every cut that wrongly decodes.
                ADD_FAILURE() << "a message cut to " << cut << " bytes decoded";
            } catch (const DecodeError& error) {
                // Each of these errors must say where it happened, whatever the cut went through.
                EXPECT_NE(std::string(error.what()).find("at byte offset"), std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST(ProtocolDecode, ReusedMessageKeepsNothingFromTheLastOne) {
    // Decoding into a message reuses its storage; nothing of the previous content may survive.
    const Message shapes[] = {
        fuzz::CarStateSeed(),
        Message{.type = 2, .fields = {"a long text that does not fit in a small string", List{1}}},
        Message{.type = 3, .fields = {List{"x", List{2, 3}}, Table{{"k", 1}}}},
        Message{.type = 4, .fields = {int32_t{9}, "t"}},
        Message{},
        fuzz::CarStateSeed(),
    };
    // Declared outside the loop so that each decode starts from what the last one left.
    Message reused;
    for (const Message& shape : shapes) {
        DecodeMessage(EncodeMessage(shape), reused);
        EXPECT_EQ(reused, shape);
    }
}

// Writer and Reader also work on bare values, with no message type or field count around them.
// Each read takes up where the last one ended, so values must be read in the order they were
// written.
TEST(ProtocolReader, SingleValuesReadBackInOrder) {
    Bytes bytes;
    Writer writer(bytes);
    writer.WriteValue(int32_t{-3});
    writer.WriteValue(engine::Vector3(1.0f, 2.0f, 3.0f));
    writer.WriteValue("x");
    Reader reader(bytes);
    EXPECT_EQ(reader.ReadValue(), Value(int32_t{-3}));
    EXPECT_EQ(reader.ReadValue(), Value(engine::Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(reader.ReadValue(), Value("x"));
    // Passes only because all three values were read; one more read must then throw instead of
    // running past the end.
    EXPECT_NO_THROW(reader.ExpectEnd());
    EXPECT_THROW(reader.ReadValue(), DecodeError);
}

}  // namespace
}  // namespace engine::net

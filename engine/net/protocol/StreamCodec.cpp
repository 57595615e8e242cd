/*
 * Turns a list of values into compact binary frames, either a keyframe holding the whole list or a
 * delta holding what changed since the last keyframe, and turns frames back into lists. An encoded
 * update gathers presence and form flags in a bit buffer and payloads in a byte buffer, then joins
 * them behind a head byte and, at times, a schema of type codes. Both sides keep the keyframe as
 * the receiver decodes it, so rounding never accumulates. The decoder parses into scratch storage
 * and commits afterwards, and it parks a keyframe whose schema has yet to arrive. Small wrappers
 * add and read the message header.
 */
#include "engine/net/protocol/StreamCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/net/protocol/Reader.h"
#include "engine/net/protocol/WireFormat.h"
#include "engine/net/protocol/Writer.h"

namespace engine::net {

using wire::Tag;

namespace {

// The head byte holds the schema flag in bit 7, the keyframe flag in bit 6 and a delta's distance
// to its keyframe in the low six bits. A keyframe leaves the distance at 0.
constexpr uint8_t kHasSchema = 0x80;
constexpr uint8_t kKeyframe = 0x40;
constexpr uint8_t kDistanceBits = 0x3F;
// Distances 1 to 63 fit in the head. From 64 on, the head's distance bits stay 0 and the delta's
// body starts with the distance as a varint.
constexpr uint32_t kLongDistance = 64;
// A new schema rides along with this many updates, so one lost packet does not hide it.
constexpr int kSchemaRepeats = 3;
// A due schema waits for a delta at most this many keyframes.
constexpr int kSchemaWait = 2;
constexpr size_t kMaxTypeCode = static_cast<size_t>(Tag::Table);

// Vector components are rounded to steps of 1/1024, so 1.5 becomes 1536.
constexpr double kGridScale = 1024.0;
constexpr double kGridLimit = 8388608.0;  // 2^23: n / 1024 is still an exact float
// Bounds |k| in k * 10^e. Such a k converts to float without rounding, which the division in
// DecimalValue relies on.
constexpr int64_t kDecimalLimit = 1 << 20;
constexpr uint32_t kShortFloatMaxU = (1u << 21) - 1;  // a short float takes at most 3 bytes
constexpr double kPow10[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
// Maps a component between -sqrt(1/2) and sqrt(1/2) to 0..32766, which fits 15 bits.
constexpr double kRotationScale = 16383.0;  // 0 is exactly 16383
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kSqrtHalf = 0.70710678118654752440;
// 2 bits of index, 1 of sign and three components of 15 bits make exactly 48 bits.
constexpr int kRotationBytes = 6;

[[noreturn, gnu::cold, gnu::noinline]] void Malformed(const std::string& what, size_t offset) {
    throw DecodeError("stream frame: " + what + " at byte offset " + std::to_string(offset));
}

// Relies on the variant's alternatives standing in the same order as the Tag values, since the
// index is used as the tag.
Tag TagOf(const Value& value) {
    return static_cast<Tag>(value.data.index());
}

// Whether values of this type have a bit in the bits section.
bool HasBit(Tag tag) {
    // The encoder must put, and ReadValue must take, exactly one bit for each value of these
    // types; otherwise every later flag in the frame would be read from the wrong place.
    return tag == Tag::Bool || tag == Tag::Float || tag == Tag::Vector3 || tag == Tag::Quaternion;
}

// --- Floats as short decimals ----------------------------------------------------------------

float DecimalValue(int32_t k, int e) {
    if (e >= 0) return static_cast<float>(static_cast<double>(k) * kPow10[e]);
    // Both operands are exact floats, so this single division rounds once, to the float nearest
    // the decimal. Encoder and decoder share this function, so they agree to the last bit.
    return static_cast<float>(k) / static_cast<float>(kPow10[-e]);
}

// Packs the exponent -4..4 as the remainder modulo 9 and the zigzagged k as the quotient. For 1.5,
// k is 15 and e is -1: 30 * 9 + 3 = 273, which splits back into 30 and 3. With |k| below 2^20 the
// product stays well inside 32 bits.
uint32_t DecimalCode(int64_t k, int e) {
    return wire::ZigZag(static_cast<int32_t>(k)) * 9u + static_cast<uint32_t>(e + 4);
}

// The short form's code of value when it has one that takes under 4 bytes.
bool ShortFloat(float value, uint32_t& code) {
    // Whole numbers shed trailing zeros into a positive exponent, and fractions are tried with one
    // to four decimal places. A form is accepted when it gives back the same float exactly, so the
    // short form loses nothing; any other value is left to the raw four bytes.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const double d = value;
    if (!std::isfinite(d)) return false;
    if (d == std::trunc(d)) {
        // Compared by bits, as -0 equals 0 as a number but would lose its sign in this form.
        if (bits == 0) {
            code = DecimalCode(0, 0);
            return true;
        }
        if (d == 0.0 || std::fabs(d) >= static_cast<double>(kDecimalLimit) * kPow10[4]) {
            return false;  // -0, or too large for any k
        }
        // The integer itself is the value: float(k * 10^e) gives it back exactly.
        int64_t k = static_cast<int64_t>(d);
        int e = 0;
        // Moves up to four factors of ten into the exponent: 1500 becomes k = 15, e = 2. The test
        // on k has to come after this, since 5000000 is over the limit until its zeros are gone.
        while (e < 4 && k % 10 == 0) {
            k /= 10;
            ++e;
        }
        if (k >= kDecimalLimit || k <= -kDecimalLimit) return false;
        code = DecimalCode(k, e);
        return code <= kShortFloatMaxU;
    }
    // Goes from the fewest places up, so the first match has the smallest k. For 0.1f one place
    // gives k = 1 and the code 2 * 9 + 3 = 21, a single byte.
    for (int places = 1; places <= 4; ++places) {
        const double scaled = d * kPow10[places];
        // Gives up instead of trying more places, because each further place makes scaled ten
        // times larger.
        if (std::fabs(scaled) >= static_cast<double>(kDecimalLimit)) return false;
        const double k = std::nearbyint(scaled);
        // A short decimal's float lies within half an ulp of k / 10^places, so scaled within
        // |scaled| * 2^-24 of k: further off, the division is not worth doing.
        if (std::fabs(scaled - k) > std::fabs(scaled) * 0x1p-22) continue;
        // The test above is a cheap filter; this comparison decides. It runs the decoder's own
        // computation and demands identical bits.
        if (std::bit_cast<uint32_t>(DecimalValue(static_cast<int32_t>(k), -places)) == bits) {
            code = DecimalCode(static_cast<int64_t>(k), -places);
            return code <= kShortFloatMaxU;
        }
    }
    return false;
}

// --- Vectors on the grid, rotations packed -------------------------------------------------

bool OnGrid(float component, int32_t& n) {
    // Rounds to the nearest step, so the grid form loses up to half a step, 1/2048. n is written
    // only on success.
    const double scaled = std::nearbyint(static_cast<double>(component) * kGridScale);
    if (!(std::fabs(scaled) < kGridLimit)) return false;  // also false for NaN
    n = static_cast<int32_t>(scaled);
    return true;
}

// All three components must fit or the vector goes raw. On failure the first entries of n may
// already be written, so n means something only when this returns true.
bool OnGrid(const engine::Vector3& v, int32_t n[3]) {
    return OnGrid(v.x, n[0]) && OnGrid(v.y, n[1]) && OnGrid(v.z, n[2]);
}

// Exact for any n within the grid limit, so putting the result back on the grid yields the same n.
float FromGrid(int64_t n) {
    return static_cast<float>(static_cast<double>(n) / kGridScale);
}

// What a delta's vector differences are taken from: the keyframe's value on the grid.
int32_t GridReference(float keyComponent) {
    // Encoder and decoder each derive this from the keyframe's value as decoded, so they get the
    // same number without sending it. A component off the grid counts as 0 on both sides.
    int32_t n = 0;
    return OnGrid(keyComponent, n) ? n : 0;
}

// Scales the quaternion to length 1 and drops its component of largest magnitude, which
// UnpackRotation recovers from the other three. Bits 0-1 hold the dropped index, bit 2 its sign,
// and the rest follow in x, y, z, w order. For (0, 0, 0, 1) the index is 3 and the three stored
// numbers are each 16383.
bool PackRotation(const engine::Quaternion& q, uint64_t& packed) {
    double c[4] = {q.x, q.y, q.z, q.w};
    const double length2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3];
    // Turns away a zero quaternion, which has no direction to scale, and one with NaN or infinity
    // in it. The negated comparison is what catches NaN.
    if (!(length2 > 0.0) || !std::isfinite(length2)) return false;
    const double scale = 1.0 / std::sqrt(length2);
    int largest = 0;
    for (int i = 0; i < 4; ++i) {
        c[i] *= scale;
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    }
    // Keeping the sign makes q come back as q and not as -q, which is the same rotation but
    // different component values.
    packed = static_cast<uint64_t>(largest) | (c[largest] < 0.0 ? 4u : 0u);
    int shift = 3;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // At length 1, a component that is not the largest is at most sqrt(1/2) in magnitude, so
        // multiplying by sqrt(2) fills the range. The clamp absorbs rounding at its ends, keeping
        // n from spilling into the neighbouring 15 bits.
        const double n = std::nearbyint(c[i] * kSqrt2 * kRotationScale) + kRotationScale;
        packed |= static_cast<uint64_t>(std::clamp(n, 0.0, 2.0 * kRotationScale)) << shift;
        shift += 15;
    }
    return true;
}

engine::Quaternion UnpackRotation(uint64_t packed) {
    const int largest = static_cast<int>(packed & 3u);
    double c[4] = {};
    double sum = 0.0;
    int shift = 3;
    for (int i = 0; i < 4; ++i) {
        // Must skip the same index and advance the shift in the same order as PackRotation, or
        // components would land in the wrong slots.
        if (i == largest) continue;
        const double n = static_cast<double>((packed >> shift) & 0x7FFFu);
        c[i] = (n - kRotationScale) / kRotationScale * kSqrtHalf;
        sum += c[i] * c[i];
        shift += 15;
    }
    if (sum > 1.0) {
        // Only bits no encoder makes: still hand up a rotation, the others scaled to length 1.
        const double scale = 1.0 / std::sqrt(sum);
        for (double& component : c) component *= scale;
        // Leaves nothing for the dropped component, which comes out as 0 below.
        sum = 1.0;
    }
    c[largest] = std::sqrt(std::max(0.0, 1.0 - sum)) * ((packed & 4u) ? -1.0 : 1.0);
    engine::Quaternion q;
    q.x = static_cast<float>(c[0]);
    q.y = static_cast<float>(c[1]);
    q.z = static_cast<float>(c[2]);
    q.w = static_cast<float>(c[3]);
    return q;
}

// Rounds a vector as a trip through a frame would. A vector with one component off the grid is
// returned untouched, just as it would be sent raw.
engine::Vector3 CanonicalVector(const engine::Vector3& v) {
    int32_t n[3];
    if (!OnGrid(v, n)) return v;
    return engine::Vector3(FromGrid(n[0]), FromGrid(n[1]), FromGrid(n[2]));
}

engine::Quaternion CanonicalRotation(const engine::Quaternion& q) {
    uint64_t packed = 0;
    return PackRotation(q, packed) ? UnpackRotation(packed) : q;
}

// --- Writing -------------------------------------------------------------------------------

void PutVarint(std::vector<uint8_t>& out, uint32_t value) {
    // Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes 0xAC
    // 0x02.
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Writes the low byte first by shifting, so the result does not depend on the machine's byte
// order.
void PutRaw32(std::vector<uint8_t>& out, uint32_t bits) {
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(static_cast<uint8_t>(bits >> 8));
    out.push_back(static_cast<uint8_t>(bits >> 16));
    out.push_back(static_cast<uint8_t>(bits >> 24));
}

void PutFloat(std::vector<uint8_t>& out, float value) {
    PutRaw32(out, std::bit_cast<uint32_t>(value));
}

// Packs flags from the lowest bit up into a buffer it borrows and empties on construction. Each
// new byte starts as 0, so the unused bits of the last one are the zero padding that
// BitReader::ExpectPadding insists on.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) { out_.clear(); }
    void Put(bool bit) {
        if ((count_ & 7) == 0) out_.push_back(0);
        if (bit) out_.back() |= static_cast<uint8_t>(1u << (count_ & 7));
        ++count_;
    }

  private:
    std::vector<uint8_t>& out_;
    size_t count_ = 0;
};

using ShortForm = StreamEncoder::ShortForm;

// Works out a vector's grid numbers or a rotation's packed bits once, so that a delta can compare
// them with the keyframe's and then write them. When isShort is false, the value's raw floats are
// sent instead.
ShortForm FormOf(const Value& value) {
    ShortForm form;
    if (const auto* v = value.Get<engine::Vector3>()) {
        form.isShort = OnGrid(*v, form.n);
    } else if (const auto* q = value.Get<engine::Quaternion>()) {
        form.isShort = PackRotation(*q, form.packed);
    }
    return form;
}

// The bit tells the decoder which form follows: 1 for a short decimal's varint, 0 for four raw
// bytes.
void PutFloatValue(float f, BitWriter& bits, std::vector<uint8_t>& bytes) {
    uint32_t code = 0;
    const bool isShort = ShortFloat(f, code);
    bits.Put(isShort);
    if (isShort) {
        PutVarint(bytes, code);
    } else {
        PutFloat(bytes, f);
    }
}

void PutVector(const engine::Vector3& v, const ShortForm& form, const int32_t reference[3],
               BitWriter& bits, std::vector<uint8_t>& bytes) {
    bits.Put(form.isShort);
    if (form.isShort) {
        // Nearby positions give small differences and so short varints: 1540 against a reference
        // of 1536 leaves 4, zigzagged to 8, one byte. Both numbers lie within 2^23 of zero, so the
        // subtraction cannot overflow.
        for (int i = 0; i < 3; ++i) PutVarint(bytes, wire::ZigZag(form.n[i] - reference[i]));
    } else {
        PutFloat(bytes, v.x);
        PutFloat(bytes, v.y);
        PutFloat(bytes, v.z);
    }
}

void PutRotation(const engine::Quaternion& q, const ShortForm& form, BitWriter& bits,
                 std::vector<uint8_t>& bytes) {
    bits.Put(form.isShort);
    if (form.isShort) {
        // Six bytes, lowest first, against sixteen for the raw form.
        for (int i = 0; i < kRotationBytes; ++i) {
            bytes.push_back(static_cast<uint8_t>(form.packed >> (8 * i)));
        }
    } else {
        PutFloat(bytes, q.x);
        PutFloat(bytes, q.y);
        PutFloat(bytes, q.z);
        PutFloat(bytes, q.w);
    }
}

// --- Reading -------------------------------------------------------------------------------

class ByteReader {
  public:
    // Takes the whole frame and a starting offset instead of a cut-down span, so that errors name
    // positions counted from the frame's start.
    ByteReader(std::span<const uint8_t> bytes, size_t offset) : bytes_(bytes), offset_(offset) {}

    uint8_t U8(const char* what) {
        Need(1, what);
        return bytes_[offset_++];
    }
    uint32_t Varint(const char* what) {
        // One-byte varints are handled here; longer ones, and the end of the input, go to
        // LongVarint, where U8 throws if nothing is left.
        if (offset_ < bytes_.size() && bytes_[offset_] < 0x80) [[likely]]
            return bytes_[offset_++];
        return LongVarint(what);
    }
    uint32_t Raw32(const char* what) {
        Need(4, what);
        const uint8_t* at = bytes_.data() + offset_;
        offset_ += 4;
        return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
               static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    }
    float Float(const char* what) { return std::bit_cast<float>(Raw32(what)); }
    std::span<const uint8_t> Take(size_t count, const char* what) {
        Need(count, what);
        const auto taken = bytes_.subspan(offset_, count);
        offset_ += count;
        return taken;
    }
    std::span<const uint8_t> Rest() const { return bytes_.subspan(offset_); }
    // Does no check of its own: count must be no more than Remaining(). ReadValue passes what a
    // Reader over Rest() consumed.
    void Skip(size_t count) { offset_ += count; }
    size_t Offset() const { return offset_; }
    size_t Remaining() const { return bytes_.size() - offset_; }

  private:
    void Need(size_t count, const char* what) const {
        if (Remaining() < count) [[unlikely]]
            Malformed(std::string("cut short in ") + what, offset_);
    }
    uint32_t LongVarint(const char* what) {
        const size_t start = offset_;
        uint32_t value = 0;
        for (size_t i = 0; i < wire::kMaxVarintBytes; ++i) {
            const uint8_t byte = U8(what);
            // The last byte allowed has room for just the top four bits of the value. Anything
            // above 0x0F would overflow 32 bits or ask for yet another byte.
            if (i == wire::kMaxVarintBytes - 1 && byte > 0x0F) break;
            value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) {
                // A final zero byte adds nothing, so 0x80 0x00 is refused as a spelling of 0.
                // Every number thus has a single accepted encoding.
                if (byte == 0 && i > 0)
                    Malformed(std::string("a longer varint than needed in ") + what, start);
                return value;
            }
        }
        Malformed(std::string("a varint over 32 bits in ") + what, start);
    }

    std::span<const uint8_t> bytes_;
    size_t offset_;
};

// Reads flags in the order BitWriter put them. Get does no bounds check, so the span must be sized
// beforehand from the number of values whose type has a bit, as ReadKeyframe and ReadDelta do.
class BitReader {
  public:
    BitReader(std::span<const uint8_t> bits, size_t offset) : bits_(bits), offset_(offset) {}
    bool Get() {
        const bool bit = (bits_[count_ >> 3] >> (count_ & 7)) & 1u;
        ++count_;
        return bit;
    }
    // The bits past the last one read must be 0.
    void ExpectPadding() const {
        for (size_t i = count_; i < bits_.size() * 8; ++i) {
            if ((bits_[i >> 3] >> (i & 7)) & 1u) Malformed("a padding bit set", offset_ + (i >> 3));
        }
    }

  private:
    std::span<const uint8_t> bits_;
    size_t offset_;
    size_t count_ = 0;
};

// Writes into the T already held, if there is one, and otherwise switches the variant to T. The
// output lists are reused from frame to frame, so either can occur.
template <typename T>
void Assign(Value& value, const T& x) {
    if (T* held = value.Get<T>()) {
        *held = x;
    } else {
        value.data.emplace<T>(x);
    }
}

// Reads one value whose type is known beforehand, from the schema or from the keyframe. key is
// null in a keyframe and the keyframe's value in a delta, where it matters to grid vectors alone.
// A throw can come after earlier values were written, which is why callers pass scratch lists.
void ReadValue(Tag tag, const Value* key, BitReader& bits, ByteReader& in, Value& out,
               const Limits& limits) {
    switch (tag) {
        case Tag::Nil:
            Assign(out, std::monostate{});
            return;
        case Tag::Bool:
            Assign(out, bits.Get());
            return;
        case Tag::Int:
            Assign(out, wire::UnZigZag(in.Varint("an int")));
            return;
        case Tag::Float: {
            if (!bits.Get()) {
                Assign(out, in.Float("a float"));
                return;
            }
            const size_t at = in.Offset();
            const uint32_t code = in.Varint("a short float");
            // Undoes DecimalCode: 273 gives 273 / 9 = 30, so k is 15, and 273 % 9 - 4 = -1, so the
            // value is 1.5.
            const int32_t k = wire::UnZigZag(code / 9u);
            if (k >= kDecimalLimit || k <= -kDecimalLimit)
                Malformed("a short float out of range", at);
            Assign(out, DecimalValue(k, static_cast<int>(code % 9u) - 4));
            return;
        }
        case Tag::Vector3: {
            if (!bits.Get()) {
                const float x = in.Float("a vector3");
                const float y = in.Float("a vector3");
                const float z = in.Float("a vector3");
                Assign(out, engine::Vector3(x, y, z));
                return;
            }
            const engine::Vector3* k = key ? key->Get<engine::Vector3>() : nullptr;
            const float reference[3] = {k ? k->x : 0.0f, k ? k->y : 0.0f, k ? k->z : 0.0f};
            float c[3];
            for (int i = 0; i < 3; ++i) {
                const size_t at = in.Offset();
                // Added in 64 bits, since a difference read from the wire can be any 32-bit number
                // and could overflow when the reference is added.
                const int64_t n = static_cast<int64_t>(wire::UnZigZag(in.Varint("a vector3"))) +
                                  (k ? GridReference(reference[i]) : 0);
                // The same bound OnGrid applies when encoding, so FromGrid stays exact.
                if (n >= static_cast<int64_t>(kGridLimit) ||
                    n <= -static_cast<int64_t>(kGridLimit)) {
                    Malformed("a vector3 off the grid", at);
                }
                c[i] = FromGrid(n);
            }
            Assign(out, engine::Vector3(c[0], c[1], c[2]));
            return;
        }
        case Tag::Quaternion: {
            if (!bits.Get()) {
                engine::Quaternion q;
                q.x = in.Float("a quaternion");
                q.y = in.Float("a quaternion");
                q.z = in.Float("a quaternion");
                q.w = in.Float("a quaternion");
                Assign(out, q);
                return;
            }
            const auto packed = in.Take(kRotationBytes, "a rotation");
            uint64_t bitsValue = 0;
            for (int i = 0; i < kRotationBytes; ++i) {
                bitsValue |= static_cast<uint64_t>(packed[static_cast<size_t>(i)]) << (8 * i);
            }
            Assign(out, UnpackRotation(bitsValue));
            return;
        }
        default: {
            const size_t at = in.Offset();
            // Texts, lists and tables carry their own tag and lengths, so a Reader takes over from
            // here. It counts offsets from this position; the error therefore gives the frame's
            // offset beside the Reader's own message. Depth 1 matches the depth the encoder writes
            // them at.
            Reader reader(in.Rest(), limits);
            try {
                reader.ReadValue(out, 1);
            } catch (const DecodeError& error) {
                Malformed(std::string("a bad ") + (tag == Tag::Text ? "text" : "list or table") +
                              " (" + error.what() + ")",
                          at);
            }
            // The value's own tag has to agree with the expected type, or the list would no longer
            // match its schema and later deltas would go by the wrong types.
            if (TagOf(out) != tag) Malformed("a value of another type than its schema's", at);
            in.Skip(reader.Offset());
            return;
        }
    }
}

size_t BitCount(const std::vector<uint8_t>& types) {
    size_t count = 0;
    for (uint8_t type : types) count += HasBit(static_cast<Tag>(type)) ? 1 : 0;
    return count;
}

}  // namespace

// Gives the value a receiver ends up with, so a sender can compare or predict without decoding.
// Floats need no case here because both of their forms are exact.
Value StreamCanonical(const Value& value) {
    if (const auto* v = value.Get<engine::Vector3>()) return Value(CanonicalVector(*v));
    if (const auto* q = value.Get<engine::Quaternion>()) return Value(CanonicalRotation(*q));
    return value;
}

// --- StreamEncoder -------------------------------------------------------------------------

StreamEncoder::StreamEncoder(Options options, const Limits& limits)
    : options_(options), limits_(limits) {
    // An interval of 0 is taken as 1: every new sequence number is then a keyframe, or has a
    // schema due.
    if (options_.keyframeEvery == 0) options_.keyframeEvery = 1;
    if (options_.schemaEvery == 0) options_.schemaEvery = 1;
}

// Compares types by position, so a value that turns from an int into nil makes a new schema and
// thereby a new keyframe.
bool StreamEncoder::SameSchema(const List& values) const {
    if (!haveSchema_ || values.size() != types_.size()) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].data.index() != types_[i]) return false;
    }
    return true;
}

// Appends one frame to out without clearing it. The order matters: limits are checked before any
// state changes, the schema is settled before the body is written, and the keyframe's sequence is
// recorded once the distance has been used.
void StreamEncoder::Encode(const List& values, uint32_t sequence, std::vector<uint8_t>& out) {
    if (values.size() > limits_.maxListEntries) {
        throw EncodeError("a stream update of " + std::to_string(values.size()) +
                          " values is over the limit of " + std::to_string(limits_.maxListEntries));
    }
    // Only texts, lists and tables can break a limit: check them before anything changes.
    for (const Value& value : values) {
        const Tag tag = TagOf(value);
        if (tag == Tag::Text || tag == Tag::List || tag == Tag::Table) {
            Writer::EncodedSize(value, limits_, 1);
        }
    }
    const bool newSchema = !SameSchema(values);
    if (newSchema) {
        types_.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            types_[i] = static_cast<uint8_t>(values[i].data.index());
        }
        // The first schema keeps the initial id. Later ones get a new id, so a keyframe names
        // exactly which schema it was written with.
        if (haveSchema_) ++schemaId_;
        haveSchema_ = true;
        schemaRepeats_ = kSchemaRepeats;
    }
    // A requested refresh sends the schema afresh as well, for a receiver that may have neither
    // schema nor keyframe.
    if (refresh_) schemaRepeats_ = std::max(schemaRepeats_, kSchemaRepeats);
    const bool schemaDue = schemaRepeats_ > 0 || sequence - schemaSequence_ >= options_.schemaEvery;
    const uint32_t distance = sequence - keySequence_;
    bool keyframe =
        newSchema || refresh_ || !haveKey_ || distance == 0 || distance >= options_.keyframeEvery;
    // WriteDelta needs a keyframe with the same types in the same places, which the conditions
    // above establish. It returns false when a delta would save nothing, and WriteKeyframe then
    // overwrites the shared buffers.
    if (!keyframe) keyframe = !WriteDelta(values, distance);
    if (keyframe) WriteKeyframe(values);
    // The schema rides with deltas, which keeps every update small; a stream that sends nothing
    // but keyframes gets it with a keyframe all the same.
    const bool withSchema = schemaDue && (!keyframe || schemaWaited_ >= kSchemaWait);
    // Counts keyframes that went out while a schema was due. With keyframes alone, the first two
    // go without it and the third carries it; a delta in between takes it at once and resets the
    // count.
    schemaWaited_ = schemaDue && !withSchema ? schemaWaited_ + 1 : 0;

    uint8_t head = keyframe ? kKeyframe : 0;
    // A longer distance leaves these bits 0, which tells the decoder to look for the varint
    // WriteDelta placed first in the body.
    if (!keyframe && distance < kLongDistance) head |= static_cast<uint8_t>(distance);
    if (withSchema) head |= kHasSchema;
    out.push_back(head);
    if (withSchema) WriteSchema(out);
    out.insert(out.end(), body_.begin(), body_.end());

    if (keyframe) {
        keySequence_ = sequence;
        haveKey_ = true;
        // The size the next deltas must stay under to be worth sending.
        keyBodyBytes_ = body_.size();
    }
    if (withSchema) {
        schemaSequence_ = sequence;
        // Counts schemas actually sent, so an update that had to wait uses up no repeat.
        if (schemaRepeats_ > 0) --schemaRepeats_;
    }
    refresh_ = false;
    lastWasKeyframe_ = keyframe;
}

// Writes the id, the count and then two type codes a byte, the earlier in the low half. Three
// types take two bytes, and the last high half stays 0, as the decoder requires.
void StreamEncoder::WriteSchema(std::vector<uint8_t>& out) const {
    out.push_back(schemaId_);
    PutVarint(out, static_cast<uint32_t>(types_.size()));
    for (size_t i = 0; i < types_.size(); i += 2) {
        const uint8_t high = i + 1 < types_.size() ? types_[i + 1] : 0;
        out.push_back(static_cast<uint8_t>(types_[i] | (high << 4)));
    }
}

// Builds a body that stands on its own and records it as the base for later deltas. key_ receives
// each value as the decoder will see it, after rounding, and keyForms_ the short forms WriteDelta
// compares with.
void StreamEncoder::WriteKeyframe(const List& values) {
    bytes_.clear();
    BitWriter bits(bits_);
    key_.resize(values.size());
    keyForms_.resize(values.size());
    static constexpr int32_t kNoReference[3] = {0, 0, 0};
    for (size_t i = 0; i < values.size(); ++i) {
        const Value& value = values[i];
        switch (TagOf(value)) {
            case Tag::Nil:
                break;
            case Tag::Bool:
                bits.Put(*value.Get<bool>());
                break;
            case Tag::Int:
                PutVarint(bytes_, wire::ZigZag(*value.Get<int32_t>()));
                break;
            case Tag::Float:
                PutFloatValue(*value.Get<float>(), bits, bytes_);
                break;
            case Tag::Vector3: {
                const auto& v = *value.Get<engine::Vector3>();
                ShortForm& form = keyForms_[i];
                form = FormOf(value);
                PutVector(v, form, kNoReference, bits, bytes_);
                const engine::Vector3 read =
                    form.isShort ? engine::Vector3(FromGrid(form.n[0]), FromGrid(form.n[1]),
                                                   FromGrid(form.n[2]))
                                 : v;
                // Taken from the rounded value, not from v, because the decoder has only the
                // rounded one to derive its references from.
                for (int c = 0; c < 3; ++c) form.reference[c] = GridReference(read[c]);
                key_[i] = read;
                // Skips the assignment after the switch, which would replace the rounded value
                // with the original.
                continue;
            }
            case Tag::Quaternion: {
                const auto& q = *value.Get<engine::Quaternion>();
                ShortForm& form = keyForms_[i];
                form = FormOf(value);
                PutRotation(q, form, bits, bytes_);
                key_[i] = form.isShort ? UnpackRotation(form.packed) : q;
                continue;
            }
            default:
                Writer(bytes_, limits_).WriteValue(value, 1);
                break;
        }
        key_[i] = value;
    }
    body_.clear();
    // The schema id comes first so the decoder can tell whether it knows the types before it reads
    // anything that depends on them.
    body_.push_back(schemaId_);
    body_.insert(body_.end(), bits_.begin(), bits_.end());
    body_.insert(body_.end(), bytes_.begin(), bytes_.end());
}

// Compares each value with the keyframe, not with the previous update, so a lost delta does no
// harm to the next one. Changed values get a mask bit and are written in list order; the types are
// left out, as the decoder takes them from its keyframe.
bool StreamEncoder::WriteDelta(const List& values, uint32_t distance) {
    mask_.assign((values.size() + 7) / 8, 0);
    bytes_.clear();
    BitWriter bits(bits_);
    const auto mark = [&](size_t i) { mask_[i >> 3] |= static_cast<uint8_t>(1u << (i & 7)); };
    for (size_t i = 0; i < values.size(); ++i) {
        const Value& value = values[i];
        const Value& key = key_[i];
        switch (TagOf(value)) {
            case Tag::Nil:
                // The keyframe has nil here too, so there is nothing to mark.
                break;
            case Tag::Bool: {
                const bool b = *value.Get<bool>();
                if (b == *key.Get<bool>()) break;
                mark(i);
                bits.Put(b);
                break;
            }
            case Tag::Int: {
                const int32_t n = *value.Get<int32_t>();
                if (n == *key.Get<int32_t>()) break;
                mark(i);
                PutVarint(bytes_, wire::ZigZag(n));
                break;
            }
            case Tag::Float: {
                const float f = *value.Get<float>();
                // Comparing bits lets a change from 0 to -0 through and treats an unchanged NaN as
                // unchanged.
                if (std::bit_cast<uint32_t>(f) == std::bit_cast<uint32_t>(*key.Get<float>())) break;
                mark(i);
                PutFloatValue(f, bits, bytes_);
                break;
            }
            case Tag::Vector3: {
                const ShortForm form = FormOf(value);
                const ShortForm& keyForm = keyForms_[i];
                // Compares what would be sent, so movement too small to reach another grid step
                // costs nothing: 1.5 and 1.5003 both give 1536. Going from grid form to raw or
                // back counts as a change.
                const bool same = form.isShort
                                      ? keyForm.isShort && form.n[0] == keyForm.n[0] &&
                                            form.n[1] == keyForm.n[1] && form.n[2] == keyForm.n[2]
                                      : !keyForm.isShort && value == key;
                if (same) break;
                mark(i);
                PutVector(*value.Get<engine::Vector3>(), form, keyForm.reference, bits, bytes_);
                break;
            }
            case Tag::Quaternion: {
                const ShortForm form = FormOf(value);
                const ShortForm& keyForm = keyForms_[i];
                // The packed bits stand for the rotation, so a turn too slight to alter them is
                // not sent.
                const bool same = form.isShort ? keyForm.isShort && form.packed == keyForm.packed
                                               : !keyForm.isShort && value == key;
                if (same) break;
                mark(i);
                PutRotation(*value.Get<engine::Quaternion>(), form, bits, bytes_);
                break;
            }
            default:
                if (value == key) break;
                mark(i);
                Writer(bytes_, limits_).WriteValue(value, 1);
                break;
        }
    }
    body_.clear();
    if (distance >= kLongDistance) PutVarint(body_, distance);
    body_.insert(body_.end(), mask_.begin(), mask_.end());
    body_.insert(body_.end(), bits_.begin(), bits_.end());
    body_.insert(body_.end(), bytes_.begin(), bytes_.end());
    // On equal size the keyframe wins: it costs the same and needs no earlier frame.
    return body_.size() < keyBodyBytes_;
}

// --- StreamDecoder -------------------------------------------------------------------------

StreamDecoder::StreamDecoder(const Limits& limits) : limits_(limits) {}

// Parses the head and any schema, then tries a held keyframe, then the frame's own body. Whatever
// can throw runs before Commit, so a malformed frame leaves the values handed up and their
// keyframe as they were. Missing outcomes still keep a schema that arrived.
StreamDecoder::Outcome StreamDecoder::Read(std::span<const uint8_t> frame, uint32_t sequence) {
    // Drops late and repeated frames before parsing, so even their content goes unchecked.
    if (sequence <= sequence_) return Outcome::Stale;
    ByteReader in(frame, 0);
    const uint8_t head = in.U8("the head");
    const bool keyframe = (head & kKeyframe) != 0;
    if (keyframe && (head & kDistanceBits) != 0) Malformed("a keyframe with a distance", 0);
    bool schemaHere = false;
    uint8_t schemaId = 0;
    if (head & kHasSchema) {
        schemaHere = true;
        schemaId = in.U8("the schema");
        const size_t at = in.Offset();
        const uint32_t count = in.Varint("the schema");
        // Must precede the resize below, so that a count from the wire cannot ask for more than
        // the limit allows.
        if (count > limits_.maxListEntries) Malformed("a schema over the value limit", at);
        const auto codes = in.Take((count + 1) / 2, "the schema");
        newTypes_.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Even positions sit in the low half of a byte and odd ones in the high half, as
            // WriteSchema packs them.
            const uint8_t code = (codes[i / 2] >> ((i & 1) * 4)) & 0x0F;
            if (code > kMaxTypeCode) Malformed("an unknown type code", at + 1 + i / 2);
            newTypes_[i] = code;
        }
        if ((count & 1) && (codes[count / 2] >> 4) != 0) {
            Malformed("a schema's padding nibble set", in.Offset() - 1);
        }
    }
    // Prefers the schema in this frame to the stored one. The pointer is good only until Commit,
    // which swaps newTypes_ with types_.
    const std::vector<uint8_t>* types = schemaHere ? &newTypes_ : haveSchema_ ? &types_ : nullptr;
    const uint8_t typesId = schemaHere ? schemaId : schemaId_;

    // A keyframe that came before its schema can be read now. A bad one is forgotten: it is
    // not this frame's fault.
    bool heldRead = false;
    if (schemaHere && held_.present && held_.schemaId == schemaId && held_.sequence > sequence_) {
        try {
            ReadKeyframe(held_.frame, held_.bodyAt, newTypes_, heldKey_);
            heldRead = true;
        } catch (const DecodeError&) {
            held_.present = false;
        }
    }
    // The rest of this frame is left unread, as applying it would step back in time.
    if (heldRead && held_.sequence > sequence) {
        // The keyframe held is newer than this frame, which brought what it needed.
        Commit(schemaHere, schemaId, true, 0);
        return Outcome::Updated;
    }

    if (keyframe) {
        const uint8_t id = in.U8("the keyframe's schema");
        if (types && id == typesId) {
            // Read into scratch_ first, since this can throw halfway through. Commit and the swap
            // follow once the keyframe is known to be whole.
            ReadKeyframe(frame, in.Offset(), *types, scratch_);
            Commit(schemaHere, schemaId, false, sequence);
            key_.swap(scratch_);
            keySequence_ = sequence;
            haveKey_ = true;
            values_ = key_;
            differs_.assign(values_.size(), 0);
            sequence_ = sequence;
            return Outcome::Updated;
        }
        // Its schema is still on its way: keep it until the schema comes.
        Commit(schemaHere, schemaId, heldRead, 0);
        // One keyframe is held at a time, and the newest stays.
        if (held_.present && held_.sequence > sequence) {
            return heldRead ? Outcome::Updated : Outcome::MissingSchema;
        }
        held_.present = true;
        held_.schemaId = id;
        held_.sequence = sequence;
        // Copied because the span belongs to the caller, while the schema may come several frames
        // later.
        held_.frame.assign(frame.begin(), frame.end());
        held_.bodyAt = in.Offset();
        return heldRead ? Outcome::Updated : Outcome::MissingSchema;
    }

    uint32_t distance = head & kDistanceBits;
    if (distance == 0) {
        const size_t at = in.Offset();
        distance = in.Varint("the delta's distance");
        // A distance that fits the head must be sent there, so each distance has one accepted
        // form.
        if (distance < kLongDistance) Malformed("a short distance in a varint", at);
    }
    // Sequence 10 at distance 3 builds on keyframe 7. A distance reaching back to 0 or beyond
    // gives 0, which stands for no keyframe and never matches below.
    const uint32_t base = distance < sequence ? sequence - distance : 0;
    const bool onHeld = heldRead && base == held_.sequence;
    if (!onHeld && !(haveKey_ && base == keySequence_ && base != 0)) {
        Commit(schemaHere, schemaId, heldRead, 0);
        return heldRead ? Outcome::Updated : Outcome::MissingKeyframe;
    }
    // Reads against heldKey_ directly, because the held keyframe becomes key_ only in Commit. If
    // this throws, neither has been swapped.
    ReadDelta(frame, in.Offset(), onHeld ? heldKey_ : key_);
    Commit(schemaHere, schemaId, onHeld, sequence);
    // Has to follow Commit, which may have just reset values_ and differs_ to the held keyframe
    // this delta builds on.
    ApplyDelta();
    sequence_ = sequence;
    return Outcome::Updated;
}

// Makes the parsed schema and, with takeHeld, the held keyframe current. sequence is that of the
// frame being applied, or 0 when its own body is not. Swapping hands the old lists back as scratch
// space for later frames.
void StreamDecoder::Commit(bool schemaHere, uint8_t schemaId, bool takeHeld, uint32_t sequence) {
    if (schemaHere) {
        types_.swap(newTypes_);
        schemaId_ = schemaId;
        haveSchema_ = true;
    }
    if (takeHeld) {
        key_.swap(heldKey_);
        keySequence_ = held_.sequence;
        haveKey_ = true;
        // The values handed up start out equal to the keyframe, so no position is marked as
        // differing.
        values_ = key_;
        differs_.assign(values_.size(), 0);
        sequence_ = held_.sequence;
    }
    // A held keyframe is of no more use once one at least as new has been read.
    if (takeHeld || (sequence != 0 && held_.sequence <= sequence)) held_.present = false;
}

// offset points just past the keyframe's schema id. The size of the bits section is not sent but
// computed from the types, so a wrong schema would misplace everything after it; callers match the
// ids first.
void StreamDecoder::ReadKeyframe(std::span<const uint8_t> frame, size_t offset,
                                 const std::vector<uint8_t>& types, List& out) {
    ByteReader in(frame, offset);
    const size_t bitBytes = (BitCount(types) + 7) / 8;
    const size_t bitsAt = in.Offset();
    BitReader bits(in.Take(bitBytes, "the bits"), bitsAt);
    out.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        ReadValue(static_cast<Tag>(types[i]), nullptr, bits, in, out[i], limits_);
    }
    bits.ExpectPadding();
    if (in.Remaining() != 0) Malformed("bytes after the last value", in.Offset());
}

// Leaves the changed positions in changed_, in ascending order, and their new values at the same
// places in scratch_, for ApplyDelta to move over.
void StreamDecoder::ReadDelta(std::span<const uint8_t> frame, size_t offset, const List& key) {
    ByteReader in(frame, offset);
    const size_t count = key.size();
    const size_t maskAt = in.Offset();
    const auto mask = in.Take((count + 7) / 8, "the mask");
    changed_.clear();
    size_t bitCount = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!((mask[i >> 3] >> (i & 7)) & 1u)) continue;
        changed_.push_back(static_cast<uint32_t>(i));
        // Types come from the keyframe, and only marked values have bits, so the mask must be read
        // before the size of the bits section is known.
        bitCount += HasBit(TagOf(key[i])) ? 1 : 0;
    }
    // With a multiple of eight values the mask has no spare bits, and mask[count >> 3] would lie
    // past its end; the first test rules that out.
    if ((count & 7) && (mask[count >> 3] >> (count & 7)) != 0) {
        Malformed("a mask bit past the last value", maskAt + (count >> 3));
    }
    const size_t bitsAt = in.Offset();
    BitReader bits(in.Take((bitCount + 7) / 8, "the bits"), bitsAt);
    // Grows but never shrinks, so entries past changed_.size() can be leftovers from earlier
    // frames.
    if (scratch_.size() < changed_.size()) scratch_.resize(changed_.size());
    for (size_t k = 0; k < changed_.size(); ++k) {
        const Value& keyValue = key[changed_[k]];
        ReadValue(TagOf(keyValue), &keyValue, bits, in, scratch_[k], limits_);
    }
    bits.ExpectPadding();
    if (in.Remaining() != 0) Malformed("bytes after the last value", in.Offset());
}

// Walks the list and changed_ side by side, which works because changed_ is ascending. As deltas
// build on the keyframe, a value absent from this one must fall back to it: with 5 in the keyframe
// and 7 from the last delta, it becomes 5 again. differs_ limits that copying to positions that
// need it.
void StreamDecoder::ApplyDelta() {
    // Whole and well-formed: only now does it replace what was handed up last.
    size_t next = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
        if (next < changed_.size() && changed_[next] == i) {
            values_[i] = std::move(scratch_[next++]);
            differs_[i] = 1;
        } else if (differs_[i]) {
            values_[i] = key_[i];
            differs_[i] = 0;
        }
    }
}

// --- Stream messages -----------------------------------------------------------------------

void EncodeStreamMessage(uint16_t type, int32_t objectId, int32_t sequence,
                         std::span<const uint8_t> frame, std::vector<uint8_t>& out) {
    // The type goes low byte first, the order PeekMessageType reads. The two numbers are sent as
    // plain unsigned varints, and DecodeStreamHeader refuses 0 and anything that was negative.
    out.push_back(static_cast<uint8_t>(type));
    out.push_back(static_cast<uint8_t>(type >> 8));
    PutVarint(out, static_cast<uint32_t>(objectId));
    PutVarint(out, static_cast<uint32_t>(sequence));
    out.insert(out.end(), frame.begin(), frame.end());
}

// Skips over the type without comparing it with anything, so choosing the right message is up to
// the caller. The returned frame is a view into message and is valid only as long as those bytes
// are.
StreamHeader DecodeStreamHeader(std::span<const uint8_t> message) {
    Reader reader(message);
    reader.ReadU16("the message type");
    StreamHeader header;
    const size_t idAt = reader.Offset();
    const uint32_t id = reader.ReadVarint("the object identity");
    // Checked while still unsigned, so the cast to int32_t below cannot turn a large number into a
    // negative one.
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX)) {
        reader.Fail(idAt, "object identity " + std::to_string(id) + " is out of range");
    }
    const size_t sequenceAt = reader.Offset();
    const uint32_t sequence = reader.ReadVarint("the sequence");
    if (sequence == 0 || sequence > static_cast<uint32_t>(INT32_MAX)) {
        reader.Fail(sequenceAt, "sequence " + std::to_string(sequence) + " is out of range");
    }
    if (reader.Remaining() == 0) reader.Fail(reader.Offset(), "a stream message without a frame");
    header.objectId = static_cast<int32_t>(id);
    header.sequence = static_cast<int32_t>(sequence);
    header.frame = message.subspan(reader.Offset());
    return header;
}

uint16_t PeekMessageType(std::span<const uint8_t> message) {
    // Too short a message gives 0, the same result as a message whose type is 0.
    if (message.size() < 2) return 0;
    return static_cast<uint16_t>(message[0] | (message[1] << 8));
}

}  // namespace engine::net

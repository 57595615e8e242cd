#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/net/protocol/Codec.h"

// The state stream on the wire. A networked object's owner sends one update of its stream (an
// ordered list of values) at the send rate, unreliably: updates get lost, come late, come twice.
// Each update is one message on the stream channel, all little-endian:
//
//   StreamState (client to server, type 15) and StateUpdate (server to client, type 119):
//     type:u16  objectId:varint  sequence:varint  frame
//   objectId 1 .. 2^31-1, sequence 1 .. 2^31-1 (the owner counts its updates from 1), varints in
//   their shortest form (WireFormat.h), the frame at least one byte: the rest of the message.
//   The server checks the header (the sender owns the object, the sequence is newer than the
//   last it relayed, the size) and relays the same bytes with the type changed; it never reads
//   the frame.
//
//   frame    = head:u8 [schema] (keyframe | delta)             nothing may follow
//   head     bit 7: a schema comes first; bit 6: a keyframe, else a delta; bits 0-5: in a delta,
//            how many updates back its keyframe is (1..63; 0: a varint after the head says it,
//            64 or more), 0 in a keyframe
//   schema   = id:u8  count:varint  count type codes, two a byte, the first in the low nibble
//              (an odd count leaves the last high nibble 0); a code is the type's tag in the
//              wire format: nil 0, bool 1, int 2, float 3, text 4, vector3 5, quaternion 6,
//              list 7, table 8
//   keyframe = schemaId:u8  bits  bytes                        every value
//   delta    = [distance:varint]  mask  bits  bytes            the values that differ from the
//              keyframe's; mask: one bit per value of the keyframe's schema, value i at bit i%8
//              of byte i/8, set when it follows; unused high bits 0
//   bits     = one bit per bool, float, vector3 and quaternion that follows, in value order,
//              first at bit 0 of the first byte; unused high bits 0. A bool's bit is its value;
//              for the others 1 means the short form below, 0 the exact one
//   bytes    = every value that follows, in order:
//     bool        nothing (its bit)
//     int         zigzag varint
//     float       short: varint u = zigzag(k) * 9 + (e + 4), |k| < 2^20, -4 <= e <= 4, for the
//                 float float(k * 10^e) (e >= 0, the product exact) or float(k) / float(10^-e)
//                 (e < 0), which must be the value's exact bits; exact: 4 bytes, IEEE-754 bits
//     vector3     short: x y z as zigzag varints of n on a grid of 1/1024 (value n / 1024,
//                 |n| < 2^23); in a delta each is n minus the keyframe's round(value * 1024) (0
//                 when that is not finite or |n| >= 2^23); exact: 12 bytes
//     quaternion  short: the rotation, normalised, in 6 bytes (a 48-bit little-endian number):
//                 bits 0-1 the index (x y z w) of the largest component, bit 2 set when it is
//                 negative, then the other three in order, 15 bits each, n = round(c * √2 *
//                 16383) + 16383 (c = (n - 16383) / 16383 / √2); the largest is √(1 - the
//                 others' squares); exact: 16 bytes x y z w (a quaternion of length 0 or not
//                 finite)
//     nil         nothing
//     text, list, table   the value in the tagged wire format (WireFormat.h), its tag the code's
//
// A receiver hands up an update only when it is newer than the last it handed up: a keyframe
// whose schema it has, or a delta whose keyframe it has (the keyframe's values, then the delta's
// changes). An older or repeated update is dropped, a delta without its keyframe too (the next
// keyframe comes soon); a keyframe whose schema has not come is held until it does, and is
// handed up then when it is newer than the update that brought the schema.
// The sender sends a keyframe every keyframeEvery updates, at once when the list's length or a
// value's type changes (a new schema id, counting on from 0 and wrapping) or someone new
// listens, and whenever a delta would not be smaller. The schema rides with the three deltas
// after a new schema or a newcomer and then with one every schemaEvery updates: with deltas,
// so that no update carries both a schema and every value (with a keyframe only when two
// keyframes in a row have passed it by).
//
// Values arrive as they were sent, floats, integers and texts to the bit; vectors on the 1/1024
// grid (under half a millimetre when the unit is the metre) and rotations normalised, to about
// 2e-5 in each component. StreamCanonical gives the value a receiver reads.
namespace engine::net {

// The value as a receiver of the stream reads it.
Value StreamCanonical(const Value& value);

// Writes one object's stream: keeps the schema and the last keyframe it sent.
class StreamEncoder {
  public:
    struct Options {
        uint32_t keyframeEvery = 10;  // updates; at the default send rate, two a second
        uint32_t schemaEvery = 40;
    };
    StreamEncoder() : StreamEncoder(Options{}) {}
    explicit StreamEncoder(Options options, const Limits& limits = {});

    // Appends the frame of this update to out. Sequences must grow from one update to the
    // next. Throws EncodeError (out untouched) for a value over the limits.
    void Encode(const List& values, uint32_t sequence, std::vector<uint8_t>& out);
    // The next update carries the schema and a keyframe: someone new is listening.
    void Refresh() { refresh_ = true; }
    bool LastWasKeyframe() const { return lastWasKeyframe_; }

    // A vector's grid numbers (and, in the keyframe, what a delta's differences are taken
    // from) or a rotation's packed bits, when it has that short form.
    struct ShortForm {
        bool isShort = false;
        int32_t n[3] = {};
        int32_t reference[3] = {};
        uint64_t packed = 0;
    };

  private:
    bool SameSchema(const List& values) const;
    void WriteKeyframe(const List& values);
    bool WriteDelta(const List& values, uint32_t distance);
    void WriteSchema(std::vector<uint8_t>& out) const;

    Options options_;
    Limits limits_;
    std::vector<uint8_t> types_;  // the schema: a wire tag per value
    uint8_t schemaId_ = 0;
    bool haveSchema_ = false;
    uint32_t schemaSequence_ = 0;  // the last update that carried the schema
    int schemaRepeats_ = 0;        // updates still to carry a new schema
    int schemaWaited_ = 0;         // keyframes the due schema has waited for a delta
    List key_;                     // the last keyframe, as receivers read it
    std::vector<ShortForm> keyForms_;
    uint32_t keySequence_ = 0;
    bool haveKey_ = false;
    bool refresh_ = false;
    bool lastWasKeyframe_ = false;
    size_t keyBodyBytes_ = 0;
    // Reused for every update.
    Value canonical_;
    std::vector<uint8_t> mask_, bits_, bytes_, body_;
};

// Reads one object's stream.
class StreamDecoder {
  public:
    enum class Outcome {
        Updated,          // Values() is this update
        Stale,            // not newer than the last update handed up
        MissingSchema,    // a keyframe of a schema not yet received
        MissingKeyframe,  // a delta whose keyframe never arrived
    };
    explicit StreamDecoder(const Limits& limits = {});

    // Reads the frame of update sequence. Throws DecodeError for a malformed frame and then
    // keeps everything as it was.
    Outcome Read(std::span<const uint8_t> frame, uint32_t sequence);
    // The newest update handed up.
    const List& Values() const { return values_; }
    uint32_t Sequence() const { return sequence_; }

  private:
    void ReadKeyframe(std::span<const uint8_t> frame, size_t offset,
                      const std::vector<uint8_t>& types, List& out);
    void ReadDelta(std::span<const uint8_t> frame, size_t offset, const List& key);
    void ApplyDelta();
    // Takes the frame's schema, and the held keyframe as the keyframe when takeHeld; forgets
    // the held one once it is of no more use (sequence: the update read now, or 0).
    void Commit(bool schemaHere, uint8_t schemaId, bool takeHeld, uint32_t sequence);

    Limits limits_;
    std::vector<uint8_t> types_;
    uint8_t schemaId_ = 0;
    bool haveSchema_ = false;
    List key_;
    uint32_t keySequence_ = 0;
    bool haveKey_ = false;
    List values_;
    std::vector<uint8_t> differs_;  // per value: values_ holds a delta's value, not the key's
    uint32_t sequence_ = 0;
    // The newest keyframe whose schema has not come yet (the schema rides with deltas).
    struct HeldKeyframe {
        bool present = false;
        uint8_t schemaId = 0;
        uint32_t sequence = 0;
        std::vector<uint8_t> frame;
        size_t bodyAt = 0;  // where its values start in frame
    };
    HeldKeyframe held_;
    List heldKey_;
    // Reused for every update.
    std::vector<uint8_t> newTypes_;
    List scratch_;
    std::vector<uint32_t> changed_;
};

// The stream message's header: objectId and sequence, the rest is the frame.
struct StreamHeader {
    int32_t objectId = 0;
    int32_t sequence = 0;
    std::span<const uint8_t> frame;
};

// Appends the message: type, objectId, sequence and frame.
void EncodeStreamMessage(uint16_t type, int32_t objectId, int32_t sequence,
                         std::span<const uint8_t> frame, std::vector<uint8_t>& out);
// The header of a stream message (its type already read). Throws DecodeError.
StreamHeader DecodeStreamHeader(std::span<const uint8_t> message);
// The type of a message, or 0 when it has fewer than two bytes.
uint16_t PeekMessageType(std::span<const uint8_t> message);

}  // namespace engine::net

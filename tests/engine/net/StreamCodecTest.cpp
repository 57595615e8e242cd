/*
 * Checks that lists of values sent through StreamEncoder come out of StreamDecoder whole, even
 * over a poor link or beside damaged frames. Updates pass through one encoder in order, because a
 * delta builds on an earlier keyframe and neither can be read without the schema that some frames
 * carry. The frames then go to a decoder, which hands up an update when Read returns Updated;
 * Values and Sequence describe it from then on. Vectors and rotations are rounded on the way, so
 * expected lists holding them go through StreamCanonical first. Further tests fix the exact bytes
 * and the header around a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/net/protocol/StreamCodec.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace engine::net {
namespace {

using Bytes = std::vector<uint8_t>;

StreamEncoder::Options ClientOptions() {
    StreamEncoder::Options options;
    options.keyframeEvery = 10;  // the client's settings at 20 updates a second
    options.schemaEvery = 40;
    return options;
}

struct Sent {
    uint32_t sequence;
    Bytes frame;
};

// The encoder keeps its state between calls, so a second call carries on the same stream and must
// be given the next free sequence: after 95 updates, 96. With the default start, sent[i] holds
// updates[i] under sequence i + 1, and the tests rely on that offset.
std::vector<Sent> EncodeAll(StreamEncoder& encoder, const std::vector<List>& updates,
                            uint32_t firstSequence = 1) {
    std::vector<Sent> sent;
    uint32_t sequence = firstSequence;
    for (const List& update : updates) {
        Sent s{sequence++, {}};
        encoder.Encode(update, s.sequence, s.frame);
        sent.push_back(std::move(s));
    }
    return sent;
}

// Gives the list a decoder should hold after reading these values. Comparing against it can be
// exact, with no tolerance for the rounding of vectors and rotations.
List Canonical(const List& values) {
    List out;
    for (const Value& value : values) out.push_back(StreamCanonical(value));
    return out;
}

// Counts from 1, so race[i] is CarUpdate(i + 1), the same number as the sequence it is sent under.
std::vector<List> Race(int updates) {
    std::vector<List> race;
    for (int k = 1; k <= updates; ++k) race.push_back(fuzz::CarUpdate(k));
    return race;
}

float Length(const engine::Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// --- What arrives -------------------------------------------------------------------------------

TEST(StreamCodec, ARaceReadsBackWithPositionsToTheMillimetreAndRotationsNormalised) {
    const auto race = Race(120);
    StreamEncoder encoder(ClientOptions());
    const auto sent = EncodeAll(encoder, race);
    StreamDecoder decoder;
    // The first keyframe goes out before its schema, which rides with the next update.
    EXPECT_EQ(decoder.Read(sent[0].frame, 1), StreamDecoder::Outcome::MissingSchema);
    for (size_t i = 1; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(decoder.Read(sent[i].frame, sent[i].sequence), StreamDecoder::Outcome::Updated);
        const List& read = decoder.Values();
        ASSERT_EQ(read.size(), 68u);
        EXPECT_EQ(read, Canonical(race[i]));
        // The types are compared with the original update and not its canonical form, so a type
        // changed by StreamCanonical itself would show up too.
        for (size_t v = 0; v < read.size(); ++v) {
            EXPECT_EQ(read[v].data.index(), race[i][v].data.index()) << "value " << v;
        }
        const auto& position = read[54].As<engine::Vector3>();
        const auto& sentPosition = race[i][54].As<engine::Vector3>();
        // Rounding to the nearest step of a 1/1024 grid is off by at most 1/2048, about 0.00049,
        // which just fits the tolerance.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(position[c], sentPosition[c], 0.0005f);
        const auto& rotation = read[55].As<engine::Quaternion>();
        const auto& sentRotation = race[i][55].As<engine::Quaternion>();
        EXPECT_NEAR(Length(rotation), 1.0f, 1e-5f);
        // A quaternion and its negation are the same rotation, so the sign of the dot product is
        // dropped. Close to 1 means the two rotations agree.
        const float dot = std::fabs(rotation.x * sentRotation.x + rotation.y * sentRotation.y +
                                    rotation.z * sentRotation.z + rotation.w * sentRotation.w);
        EXPECT_GT(dot, 0.99999f) << "the rotation came back turned";
    }
}

TEST(StreamCodec, EveryTypeArrivesAsSentInItsShortAndExactForms) {
    // A NaN with payload bits of its own. The comparisons below can only hold if Value's equality
    // accepts a NaN as equal to itself, which plain float comparison does not.
    const float nan = std::bit_cast<float>(uint32_t{0x7FC01234});
    const float inf = std::numeric_limits<float>::infinity();
    // Each position keeps one type through the three lists while its value changes between short,
    // extreme and special ones. Some values of the first list, such as both vectors, return in the
    // third, so in the delta pass they differ from the keyframe and then match it again.
    const std::vector<List> updates = {
        {Value{}, true, int32_t{0}, 0.0f, -0.0f, nan, 0.1f, 123456.7f, "Åsa",
         engine::Vector3(1.5f, -2.0f, 3.0f), engine::Vector3(nan, 0.0f, 1e9f),
         engine::IdentityRotation(), engine::Quaternion(0.0f, 0.0f, 0.0f, 0.0f),
         List{int32_t{1}, "a"}, Table{{"k", 1.0f}}},
        {Value{}, false, std::numeric_limits<int32_t>::min(), inf, 1e-40f, -1e-7f, 1.0e6f, -2200.0f,
         "", engine::Vector3(0.3333f, 8000.0f, -8000.0f), engine::Vector3(2.0f, inf, 0.0f),
         engine::Quaternion(-0.8f, 0.0f, 0.6f, 0.0f), engine::Quaternion(nan, 1.0f, 0.0f, 0.0f),
         List{}, Table{}},
        {Value{}, true, std::numeric_limits<int32_t>::max(), 7.25f, 3.0f, 0.1f, 0.2f, 87.5f, "x",
         engine::Vector3(1.5f, -2.0f, 3.0f), engine::Vector3(nan, 0.0f, 1e9f),
         engine::Quaternion(0.5f, 0.5f, 0.5f, 0.5f), engine::Quaternion(0.0f, 0.0f, 0.0f, 0.0f),
         List{int32_t{1}, "a"}, Table{{"k", 2.0f}}},
    };
    // Every update a keyframe, then every update a delta on one keyframe.
    for (uint32_t keyframeEvery : {1u, 50u}) {
        SCOPED_TRACE(keyframeEvery);
        StreamEncoder encoder({.keyframeEvery = keyframeEvery, .schemaEvery = 1});
        StreamDecoder decoder;
        // The first list is sent twice because a keyframe cannot be read until its schema has
        // come; the repeat gives those values another chance to be handed up.
        const auto sent = EncodeAll(encoder, {updates[0], updates[0], updates[1], updates[2]});
        const List expected[] = {updates[0], updates[0], updates[1], updates[2]};
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            if (decoder.Read(sent[i].frame, sent[i].sequence) != StreamDecoder::Outcome::Updated) {
                continue;  // the first keyframe, until its schema came
            }
            EXPECT_EQ(decoder.Sequence(), sent[i].sequence);
            EXPECT_EQ(decoder.Values(), Canonical(expected[i]));
        }
        // The loop skips frames that gave no update, so without this check a decoder that never
        // read anything would pass.
        EXPECT_EQ(decoder.Sequence(), 4u);
    }
    // Only vectors and rotations have a canonical form of their own.
    for (size_t v = 0; v < updates[0].size(); ++v) {
        if (updates[0][v].Is<engine::Vector3>() || updates[0][v].Is<engine::Quaternion>()) continue;
        EXPECT_EQ(StreamCanonical(updates[0][v]), updates[0][v]) << v;
    }
}

// A delivery of the stream through a poor link: updates lost, duplicated and overtaking one
// another, with the list changing its shape now and then. Whatever arrives, a copy only ever sees
// whole updates exactly as sent, each newer than the last, and keeps up.
TEST(StreamCodec, LostDuplicatedAndReorderedUpdatesNeverCorruptACopy) {
    // Index k travels as sequence k + 1. The list changes shape four times, at indices 200, 260,
    // 400 and 410, each time with loss and reordering possible around the change.
    std::vector<List> updates = Race(600);
    for (size_t k = 200; k < 260; ++k) updates[k].push_back("a text");  // a new schema ...
    for (size_t k = 400; k < 410; ++k) updates[k].resize(60);           // ... and another
    const uint32_t period = ClientOptions().keyframeEvery;
    struct Link {
        const char* what;
        double loss, duplicate;
        int maxDelay;         // in updates
        double leastShare;    // of the updates sent, handed up
        uint32_t longestGap;  // in updates between two handed up
    };
    // The clean link may miss at most 6 of the 600 updates. Its gap limit of 2 allows for the
    // unreadable first keyframe: last starts at 0, and the first update handed up is number 2. For
    // the lossy links the limit is counted in keyframe periods, so 3 * period is 30 updates.
    const Link links[] = {
        {"clean", 0.0, 0.0, 0, 0.99, 2},
        {"lossy", 0.1, 0.0, 0, 0.75, 3 * period},
        // An update overtaken by a newer one is of no more use: fewer are handed up.
        {"lossy, duplicating and reordering", 0.1, 0.1, 4, 0.4, 3 * period},
        {"bad", 0.3, 0.2, 8, 0.2, 6 * period},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.what);
        StreamEncoder encoder(ClientOptions());
        const auto sent = EncodeAll(encoder, updates);
        // Seeded afresh for each link, so changing or adding one link leaves the draws of the
        // others alone.
        std::mt19937 random(42);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        std::uniform_int_distribution<int> delay(0, link.maxDelay);
        // Entries with the same step keep the order they were inserted in, so with no delay the
        // frames arrive as sent. With delays, index 5 held back by 4 arrives at step 9, behind
        // index 6 if that one is not delayed.
        std::multimap<int, size_t> arrivals;  // arrival step, update index
        for (size_t i = 0; i < sent.size(); ++i) {
            if (chance(random) < link.loss) continue;
            arrivals.emplace(static_cast<int>(i) + delay(random), i);
            if (chance(random) < link.duplicate) {
                // The duplicate draws a delay of its own and may arrive before the first copy.
                arrivals.emplace(static_cast<int>(i) + delay(random), i);
            }
        }
        StreamDecoder decoder;
        uint32_t last = 0, longestGap = 0;
        size_t handedUp = 0;
        for (const auto& [step, i] : arrivals) {
            // A real copy and not a reference, so that a Read which altered the values without
            // reporting an update is caught.
            const List before = decoder.Values();
            const auto outcome = decoder.Read(sent[i].frame, sent[i].sequence);
            if (outcome != StreamDecoder::Outcome::Updated) {
                ASSERT_EQ(decoder.Values(), before);
                ASSERT_EQ(decoder.Sequence(), last);
                continue;
            }
            // The update handed up need not be the one that just arrived: a frame bringing the
            // schema can release a newer keyframe that was waiting for it. The number is therefore
            // asked of the decoder and not taken from sent[i].
            const uint32_t sequence = decoder.Sequence();
            ASSERT_GT(sequence, last);
            ASSERT_EQ(decoder.Values(), Canonical(updates[sequence - 1])) << "update " << sequence;
            longestGap = std::max(longestGap, sequence - last);
            last = sequence;
            ++handedUp;
        }
        // The silence after the last update handed up counts too; otherwise a decoder that stopped
        // halfway would not be noticed here.
        longestGap = std::max(longestGap, static_cast<uint32_t>(sent.size()) - last);
        // Usable: updates keep coming, and no silence lasts much beyond a keyframe period.
        EXPECT_GE(static_cast<double>(handedUp),
                  link.leastShare * static_cast<double>(sent.size()));
        EXPECT_LE(longestGap, link.longestGap) << "a copy stood still too long";
    }
}

TEST(StreamCodec, ANewListenerIsServedAtOnceAfterARefreshAndOtherwiseSoon) {
    const auto race = Race(200);
    for (bool refresh : {true, false}) {
        SCOPED_TRACE(refresh ? "refreshed" : "not refreshed");
        StreamEncoder encoder(ClientOptions());
        // These 95 frames are thrown away. They only bring the encoder to the middle of its
        // periods, at a point where a newcomer has neither keyframe nor schema.
        EncodeAll(encoder, std::vector<List>(race.begin(), race.begin() + 95));
        if (refresh) encoder.Refresh();
        const auto sent = EncodeAll(encoder, std::vector<List>(race.begin() + 95, race.end()), 96);
        StreamDecoder newcomer;
        size_t firstRead = sent.size();
        for (size_t i = 0; i < sent.size(); ++i) {
            if (newcomer.Read(sent[i].frame, sent[i].sequence) == StreamDecoder::Outcome::Updated) {
                firstRead = i;
                break;
            }
        }
        // After a refresh the second frame must be readable at the latest, which leaves room for a
        // keyframe whose schema comes one update later. Without a refresh the limit is two schema
        // periods, 80 updates, well within the 105 sent here.
        EXPECT_LE(firstRead, refresh ? 1u : 2u * ClientOptions().schemaEvery);
        // If no frame could be read, firstRead is still sent.size(), and the index below would run
        // past the end of race.
        ASSERT_LT(firstRead, sent.size());
        EXPECT_EQ(newcomer.Values(), Canonical(race[95 + firstRead]));
    }
}

TEST(StreamCodec, AKeyframeThatCameBeforeItsSchemaIsReadWhenTheSchemaComes) {
    // Every update a keyframe: the schema first rides with update 3, and not with 4 or 5.
    StreamEncoder encoder({.keyframeEvery = 1, .schemaEvery = 100});
    std::vector<List> updates;
    // An integer and a text have no canonical form of their own, so the results can be compared
    // with the updates directly.
    for (int32_t k = 1; k <= 6; ++k) updates.push_back({Value(k), Value("car")});
    const auto sent = EncodeAll(encoder, updates);
    const struct {
        const char* what;
        std::vector<uint32_t> order;
        uint32_t shown;  // the update handed up after the last of them
    } cases[] = {
        {"in order", {1, 2, 3}, 3},
        {"the schema's update overtaken", {4, 3}, 4},
        {"the schema's update lost", {1, 2, 4, 5}, 0},
        {"an older update after the held one", {5, 4, 3}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamDecoder decoder;
        for (uint32_t sequence : c.order) decoder.Read(sent[sequence - 1].frame, sequence);
        EXPECT_EQ(decoder.Sequence(), c.shown);
        if (c.shown != 0) {
            EXPECT_EQ(decoder.Values(), updates[c.shown - 1]);
        }
        // And the stream goes on from there.
        ASSERT_EQ(decoder.Read(sent[5].frame, 6), StreamDecoder::Outcome::Updated);
        EXPECT_EQ(decoder.Values(), updates[5]);
    }
}

// --- What is refused ----------------------------------------------------------------------------

TEST(StreamCodec, AMalformedFrameIsRejectedAndChangesNothing) {
    // The 45 updates run past the schema period of 40 and several keyframe periods of 10, so the
    // damage falls on keyframes and deltas, with and without a schema.
    const auto race = Race(45);
    StreamEncoder encoder(ClientOptions());
    const auto sent = EncodeAll(encoder, race);
    StreamDecoder decoder;
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& frame = sent[i].frame;
        const auto expectNothingChanged = [&](std::span<const uint8_t> bad, const char* what) {
            // Each damaged frame is tried on a copy, so it meets the decoder in the state just
            // before the good frame, and nothing it does carries over to the next trial.
            StreamDecoder tried = decoder;
            try {
                if (tried.Read(bad, sent[i].sequence) == StreamDecoder::Outcome::Updated) {
                    // Only damage the frame's own layout cannot tell from a value gets through,
                    // and then as a whole update of the schema's types.
                    ASSERT_EQ(tried.Values().size(), race[i].size()) << what;
                    for (size_t v = 0; v < race[i].size(); ++v) {
                        ASSERT_EQ(tried.Values()[v].data.index(), race[i][v].data.index()) << what;
                    }
                    return;
                }
            } catch (const DecodeError&) {
            }
            EXPECT_EQ(tried.Values(), decoder.Values()) << what;
            EXPECT_EQ(tried.Sequence(), decoder.Sequence()) << what;
        };
        // Covers each proper prefix, from the empty frame to one byte short of the whole.
        for (size_t cut = 0; cut < frame.size(); ++cut) {
            expectNothingChanged(std::span(frame.data(), cut), "cut short");
        }
        Bytes longer = frame;
        longer.push_back(0x00);
        expectNothingChanged(longer, "a byte too many");
        for (size_t at = 0; at < frame.size(); ++at) {
            Bytes flipped = frame;
            // One flip per byte, with the bit moving along: byte 0 flips bit 0, byte 9 flips bit
            // 1. This reaches all bit positions without eight trials for each byte.
            flipped[at] ^= static_cast<uint8_t>(1u << (at % 8));
            expectNothingChanged(flipped, "a bit flipped");
        }
        // The good frame still reads after all that.
        decoder.Read(frame, sent[i].sequence);
    }
    // The outcomes of the good reads are not looked at in the loop, so the end state shows that
    // the decoder kept up.
    EXPECT_EQ(decoder.Sequence(), sent.back().sequence);
    EXPECT_EQ(decoder.Values(), Canonical(race.back()));
}

TEST(StreamCodec, AnUpdateOverTheLimitsIsRefusedAndTheStreamGoesOn) {
    Limits limits;
    // The text "short" takes 5 bytes and fits; the refused one takes 19.
    limits.maxTextBytes = 8;
    StreamEncoder encoder(ClientOptions(), limits);
    StreamDecoder decoder(limits);
    Bytes frame;
    encoder.Encode({int32_t{1}, "short"}, 1, frame);
    decoder.Read(frame, 1);
    // The marker byte reveals a refused Encode that either cleared the buffer or added to it.
    frame.assign({0xAB});
    EXPECT_THROW(encoder.Encode({int32_t{2}, "far too long a text"}, 2, frame), EncodeError);
    EXPECT_EQ(frame, Bytes{0xAB}) << "a refused update wrote something";
    frame.clear();
    // Number 2 never went out, so the decoder steps from 1 to 3. The refused update must not have
    // used up the schema still owed for the first keyframe, or this frame could not be read.
    encoder.Encode({int32_t{3}, "short"}, 3, frame);
    ASSERT_EQ(decoder.Read(frame, 3), StreamDecoder::Outcome::Updated);
    EXPECT_EQ(decoder.Values(), (List{int32_t{3}, "short"}));
}

// --- The bytes on the wire, which two builds must agree on ---------------------------------------

TEST(StreamCodec, KnownUpdatesHaveKnownBytes) {
    StreamEncoder encoder(ClientOptions());
    const List first = {
        true, int32_t{3}, 0.5f, engine::Vector3(1.0f, 0.5f, -2.0f), engine::IdentityRotation(),
        false};
    List second = first;
    second[1] = int32_t{4};
    // Only z changes, from -2.0 to -1.0, which is 1024 steps of 1/1024.
    second[3] = engine::Vector3(1.0f, 0.5f, -1.0f);
    const auto sent = EncodeAll(encoder, {first, second});
    // A keyframe: head, schema id, bits (true, short float, short vector, short rotation,
    // false), int 3, float 0.5 as 5e-1, the vector on the 1/1024 grid, identity packed.
    EXPECT_EQ(sent[0].frame, (Bytes{0x40, 0x00, 0x0F, 0x06, 0x5D, 0x80, 0x10, 0x80, 0x08, 0xFF,
                                    0x1F, 0xFB, 0xFF, 0xFD, 0xFF, 0xFE, 0x7F}));
    // A delta one update on, with the schema: the mask names the int and the vector, whose z
    // moves by 1024 grid steps from the keyframe's.
    EXPECT_EQ(sent[1].frame, (Bytes{0x81, 0x00, 0x06, 0x21, 0x53, 0x16, 0x0A, 0x01, 0x08, 0x00,
                                    0x00, 0x80, 0x10}));
    StreamDecoder decoder;
    decoder.Read(sent[0].frame, 1);
    ASSERT_EQ(decoder.Read(sent[1].frame, 2), StreamDecoder::Outcome::Updated);
    EXPECT_EQ(decoder.Values(), second);

    Bytes message;
    EncodeStreamMessage(15, 1001, 300, sent[1].frame, message);
    // The first two bytes are the type, 15, low byte first. The object and the sequence follow as
    // varints, seven bits at a time from the low end: 1001 is 0x69 + 7 * 128, and 300 is 0x2C + 2
    // * 128, with the top bit set on all but the last byte.
    EXPECT_EQ(Bytes(message.begin(), message.begin() + 6),
              (Bytes{0x0F, 0x00, 0xE9, 0x07, 0xAC, 0x02}));
    const StreamHeader header = DecodeStreamHeader(message);
    EXPECT_EQ(header.objectId, 1001);
    EXPECT_EQ(header.sequence, 300);
    EXPECT_EQ(Bytes(header.frame.begin(), header.frame.end()), sent[1].frame);
}

TEST(StreamCodec, BadStreamHeadersAreRejected) {
    // A row that has all its fields is sound apart from the named fault, so nothing else can cause
    // the refusal. The object past the limit is 8 << 28, exactly 2^31, and 0x81 0x00 spells 1 in
    // two bytes where one is enough.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no type", {0x0F}},
        {"no object", {0x0F, 0x00}},
        {"object 0", {0x0F, 0x00, 0x00, 0x01, 0x40}},
        {"object past 2^31", {0x0F, 0x00, 0x80, 0x80, 0x80, 0x80, 0x08, 0x01, 0x40}},
        {"a longer varint than needed", {0x0F, 0x00, 0x81, 0x00, 0x01, 0x40}},
        {"sequence 0", {0x0F, 0x00, 0x01, 0x00, 0x40}},
        {"no frame", {0x0F, 0x00, 0x01, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(DecodeStreamHeader(c.bytes), DecodeError);
    }
}

}  // namespace
}  // namespace engine::net

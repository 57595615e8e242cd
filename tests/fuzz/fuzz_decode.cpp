// The decoders under arbitrary bytes. As a message, the bytes must either be rejected with a
// DecodeError or give a message that encodes back to the same number of bytes and decodes to the
// same message. As a stream (messages of the state stream, each after its length in one byte),
// every frame must either be rejected with a DecodeError and change nothing the decoder hands up,
// or hand up only newer updates that encode again and read back the same. Runs under libFuzzer
// (RUSTWING_FUZZ=ON with clang) or under FuzzDriver.cpp (ctest fuzz.decode_brief).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <vector>

#include "engine/net/protocol/Codec.h"
#include "engine/net/protocol/StreamCodec.h"

using engine::net::DecodeError;
using engine::net::DecodeMessage;
using engine::net::EncodeError;
using engine::net::EncodeMessage;
using engine::net::Limits;
using engine::net::List;
using engine::net::Message;
using engine::net::StreamDecoder;
using engine::net::StreamEncoder;
using engine::net::Value;

namespace {

[[noreturn]] void Broken(const char* what, const char* detail = "") {
    std::fprintf(stderr, "fuzz_decode: %s %s\n", what, detail);
    std::abort();
}

// Tight limits, so the limit checks see traffic too, not only the defaults.
Limits TightLimits() {
    Limits limits;
    limits.maxMessageBytes = 512;
    limits.maxTextBytes = 16;
    limits.maxListEntries = 8;
    limits.maxTableEntries = 4;
    limits.maxDepth = 3;
    limits.maxFields = 8;
    return limits;
}

void CheckRoundTrip(std::span<const uint8_t> bytes, const Limits& limits, Message& reused) {
    Message message;
    try {
        message = DecodeMessage(bytes, limits);
    } catch (const DecodeError&) {
        // Decoding into a message left over from earlier input must reject the same bytes.
        try {
            DecodeMessage(bytes, reused, limits);
        } catch (const DecodeError&) {
            return;
        }
        Broken("decoding into a reused message accepted bytes that a fresh decode rejects");
    }
    try {
        DecodeMessage(bytes, reused, limits);
    } catch (const DecodeError& error) {
        Broken("decoding into a reused message rejected valid bytes:", error.what());
    }
    if (!(reused == message)) Broken("decoding into a reused message gave a different message");

    std::vector<uint8_t> encoded;
    try {
        encoded = EncodeMessage(message, limits);
    } catch (const EncodeError& error) {
        Broken("a decoded message could not be encoded:", error.what());
    }
    // Every value has one encoding, so the bytes may only differ in the order of table keys.
    if (encoded.size() != bytes.size()) Broken("re-encoding changed the message's size");
    try {
        if (!(DecodeMessage(encoded, limits) == message)) Broken("decode(encode(m)) != m");
    } catch (const DecodeError& error) {
        Broken("a re-encoded message did not decode:", error.what());
    }
}

// Whether an update encoded again reads back as the stream carries it: exactly, except rotations,
// which a second packing may put a hair's breadth elsewhere.
bool ReadsBackTheSame(const List& sent, const List& read) {
    if (sent.size() != read.size()) return false;
    for (size_t i = 0; i < sent.size(); ++i) {
        const Value carried = engine::net::StreamCanonical(sent[i]);
        const auto* a = carried.Get<engine::Quaternion>();
        const auto* b = read[i].Get<engine::Quaternion>();
        if (a && b && std::isfinite(a->w) && std::isfinite(b->w)) {
            if (std::fabs(a->x - b->x) > 1e-4f || std::fabs(a->y - b->y) > 1e-4f ||
                std::fabs(a->z - b->z) > 1e-4f || std::fabs(a->w - b->w) > 1e-4f) {
                return false;
            }
        } else if (!(carried == read[i])) {
            return false;
        }
    }
    return true;
}

void CheckReencodes(const List& values, const Limits& limits) {
    StreamEncoder encoder(StreamEncoder::Options{}, limits);
    StreamDecoder decoder(limits);
    std::vector<uint8_t> first, second;
    try {
        encoder.Encode(values, 1, first);
        encoder.Encode(values, 2, second);
    } catch (const EncodeError& error) {
        Broken("an update handed up could not be encoded again:", error.what());
    }
    try {
        decoder.Read(first, 1);
        if (decoder.Read(second, 2) != StreamDecoder::Outcome::Updated) {
            Broken("an update encoded again was not read");
        }
    } catch (const DecodeError& error) {
        Broken("an update encoded again did not decode:", error.what());
    }
    if (!ReadsBackTheSame(values, decoder.Values()))
        Broken("an update encoded again read back otherwise");
}

void CheckStream(std::span<const uint8_t> bytes, const Limits& limits) {
    std::map<int32_t, StreamDecoder> decoders;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = std::min<size_t>(bytes[at], bytes.size() - at - 1);
        ++at;
        const auto message = bytes.subspan(at, length);
        at += length;
        engine::net::StreamHeader header;
        try {
            header = engine::net::DecodeStreamHeader(message);
        } catch (const DecodeError&) {
            continue;
        }
        if (decoders.size() >= 4 && !decoders.count(header.objectId)) continue;
        StreamDecoder& decoder = decoders.try_emplace(header.objectId, limits).first->second;
        const List before = decoder.Values();
        const uint32_t sequenceBefore = decoder.Sequence();
        const auto sequence = static_cast<uint32_t>(header.sequence);
        StreamDecoder::Outcome outcome;
        try {
            outcome = decoder.Read(header.frame, sequence);
        } catch (const DecodeError&) {
            if (!(decoder.Values() == before) || decoder.Sequence() != sequenceBefore) {
                Broken("a rejected stream frame changed what the decoder hands up");
            }
            continue;
        }
        if (outcome != StreamDecoder::Outcome::Updated) {
            if (!(decoder.Values() == before) || decoder.Sequence() != sequenceBefore) {
                Broken("a stream frame not read changed what the decoder hands up");
            }
            continue;
        }
        // Newer than anything before; a held keyframe may be newer than the frame that read it.
        if (decoder.Sequence() <= sequenceBefore) {
            Broken("a stream handed up an update out of order");
        }
        CheckReencodes(decoder.Values(), limits);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Message reusedDefault;
    static Message reusedTight;
    static const Limits defaults;
    static const Limits tight = TightLimits();
    const std::span<const uint8_t> bytes(data, size);
    CheckRoundTrip(bytes, defaults, reusedDefault);
    CheckRoundTrip(bytes, tight, reusedTight);
    CheckStream(bytes, defaults);
    CheckStream(bytes, tight);
    return 0;
}

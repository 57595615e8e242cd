// The decoder under arbitrary bytes: it must either reject them with a DecodeError or produce a
// message that encodes back to the same number of bytes and decodes to the same message. Runs
// under libFuzzer (RUSTWING_FUZZ=ON with clang) or under FuzzDriver.cpp (ctest fuzz.decode_brief).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/net/protocol/Codec.h"

using engine::net::DecodeError;
using engine::net::DecodeMessage;
using engine::net::EncodeError;
using engine::net::EncodeMessage;
using engine::net::Limits;
using engine::net::Message;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Message reusedDefault;
    static Message reusedTight;
    static const Limits defaults;
    static const Limits tight = TightLimits();
    const std::span<const uint8_t> bytes(data, size);
    CheckRoundTrip(bytes, defaults, reusedDefault);
    CheckRoundTrip(bytes, tight, reusedTight);
    return 0;
}

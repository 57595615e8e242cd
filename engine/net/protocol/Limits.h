#pragma once

#include <cstddef>

namespace engine::net {

// The sizes a peer may send us and we may send a peer. Both ends check them: the encoder refuses
// a value over them, the decoder rejects a message over them before it allocates anything.
struct Limits {
    size_t maxMessageBytes = 64 * 1024;
    size_t maxTextBytes = 2048;  // one text (or table key), UTF-8 bytes
    size_t maxListEntries = 1024;
    size_t maxTableEntries = 256;
    int maxDepth = 8;        // nesting of lists and tables; a message's own fields are depth 0
    size_t maxFields = 256;  // fields of one message

    // Decoding recurses once per nesting level; whatever maxDepth says, no more than this many
    // levels are accepted, so a deep message can never exhaust the stack.
    static constexpr int kDepthCeiling = 64;
    int EffectiveDepth() const { return maxDepth < kDepthCeiling ? maxDepth : kDepthCeiling; }
};

}  // namespace engine::net

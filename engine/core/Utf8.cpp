#include "engine/core/Utf8.h"

#include <cstdint>

namespace engine::utf8 {

namespace {

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting at text[i], or 0 when it is not one.
size_t SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
    const uint8_t lead = byte(0);
    const size_t left = text.size() - i;
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;  // a stray continuation byte, or an overlong two-byte form
    if (lead < 0xE0) return left >= 2 && IsContinuation(byte(1)) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3 || !IsContinuation(byte(1)) || !IsContinuation(byte(2))) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate halves
        return 3;
    }
    if (lead < 0xF5) {
        if (left < 4 || !IsContinuation(byte(1)) || !IsContinuation(byte(2)) ||
            !IsContinuation(byte(3))) {
            return 0;
        }
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Length of the code point at i, a stray byte counting as one.
size_t StepLength(std::string_view text, size_t i) {
    const size_t length = SequenceLength(text, i);
    return length == 0 ? 1 : length;
}

}  // namespace

bool IsValid(std::string_view text, size_t* badOffset) {
    size_t i = 0;
    while (i < text.size()) {
        // Most texts are plain ASCII: skip eight bytes at a time while no high bit is set.
        while (i + 8 <= text.size()) {
            uint64_t chunk = 0;
            for (size_t k = 0; k < 8; ++k) {
                chunk |= static_cast<uint64_t>(static_cast<uint8_t>(text[i + k])) << (8 * k);
            }
            if (chunk & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= text.size()) break;
        const size_t length = SequenceLength(text, i);
        if (length == 0) {
            if (badOffset) *badOffset = i;
            return false;
        }
        i += length;
    }
    return true;
}

size_t CodePointCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += StepLength(text, i)) ++count;
    return count;
}

std::string_view TruncateCodePoints(std::string_view text, size_t maxCodePoints) {
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < maxCodePoints; ++count) {
        i += StepLength(text, i);
    }
    return text.substr(0, i);
}

void PopBackCodePoint(std::string& text) {
    if (text.empty()) return;
    // Walk back over up to three continuation bytes to a lead byte whose sequence ends here.
    const size_t end = text.size();
    for (size_t back = 1; back <= 4 && back <= end; ++back) {
        const size_t start = end - back;
        if (SequenceLength(text, start) == back) {
            text.resize(start);
            return;
        }
        if (!IsContinuation(static_cast<uint8_t>(text[start]))) break;
    }
    text.pop_back();  // a stray byte
}

std::string Sanitize(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        clean.append(text.substr(i, length));
        i += length;
    }
    return clean;
}

}  // namespace engine::utf8

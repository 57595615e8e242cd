#include "engine/ui/Utf8.h"

namespace engine::utf8 {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting at i, or 0 when the bytes there are not one
// (overlong forms, surrogates and values past U+10FFFF count as not well-formed).
size_t SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char lowest = 0x80, highest = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lowest = 0xA0;
        if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lowest = 0x90;
        if (lead == 0xF4) highest = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(1) < lowest || byte(1) > highest) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (!IsContinuation(byte(k))) return 0;
    }
    return length;
}

// Length of the code point at i, a stray byte counting as one.
size_t StepLength(std::string_view text, size_t i) {
    const size_t length = SequenceLength(text, i);
    return length == 0 ? 1 : length;
}

}  // namespace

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
        if (!IsContinuation(static_cast<unsigned char>(text[start]))) break;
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

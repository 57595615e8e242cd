/*
 * Escapes control characters in one pass over the bytes, leaving other bytes, including the rest
 * of UTF-8, as they are.
 */
#include "engine/net/LogText.h"

#include <cstdint>
#include <cstdio>

namespace engine::net {

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        char code[8];
        switch (byte) {
            case '\n':
                // Here continue moves on to the next byte of the loop, skipping the general
                // handling below the switch.
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case 0x1B:
                out += "\\e";
                continue;
            case '\\':
                // Doubling the backslash keeps a typed backslash and n distinct from a real
                // newline.
                out += "\\\\";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            // For example, byte 0x07 becomes \x07.
            out += code;
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                   static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
            // U+0080 ... U+009F: some terminals take U+009B as the start of an escape sequence.
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<uint8_t>(text[i + 1]));
            out += code;
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace engine::net

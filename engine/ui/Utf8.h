#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Number of code points; a stray byte of an invalid sequence counts as one.
size_t CodePointCount(std::string_view text);
// The first maxCodePoints code points, never cutting one in half.
std::string_view TruncateCodePoints(std::string_view text, size_t maxCodePoints);
// Removes the last code point (a stray byte counts as one); nothing happens on an empty string.
void PopBackCodePoint(std::string& text);
// Keeps the well-formed code points and drops the bytes of invalid sequences.
std::string Sanitize(std::string_view text);

}  // namespace engine::utf8

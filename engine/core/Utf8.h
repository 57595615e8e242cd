#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the UI edits it and the protocol checks it. A sequence counts as well-formed only
// without overlong forms, surrogates, values above U+10FFFF or a cut-off end.
namespace engine::utf8 {

// Whether every sequence of text is well-formed. When one is not, *badOffset (if given) gets
// the offset of its first byte.
bool IsValid(std::string_view text, size_t* badOffset = nullptr);
// Number of code points; a stray byte of an invalid sequence counts as one.
size_t CodePointCount(std::string_view text);
// The first maxCodePoints code points, never cutting one in half.
std::string_view TruncateCodePoints(std::string_view text, size_t maxCodePoints);
// Removes the last code point (a stray byte counts as one); nothing happens on an empty string.
void PopBackCodePoint(std::string& text);
// Keeps the well-formed code points and drops the bytes of invalid sequences.
std::string Sanitize(std::string_view text);

}  // namespace engine::utf8

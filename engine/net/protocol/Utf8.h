#pragma once

#include <cstddef>
#include <string_view>

namespace engine::net {

// Whether text is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
// no cut-off sequence. When it is not, *badOffset (if given) gets the offset of the first byte
// of the offending sequence.
bool IsValidUtf8(std::string_view text, size_t* badOffset = nullptr);

}  // namespace engine::net

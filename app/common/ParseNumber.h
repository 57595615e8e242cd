#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

// The whole of text as a number, read as std::from_chars reads it: no spaces, no '+', nothing
// left over. value is unchanged when the text is not such a number.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
    T parsed{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc() || ptr != end) return false;
    value = parsed;
    return true;
}

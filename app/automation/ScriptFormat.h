#pragma once

#include <string>
#include <string_view>

// How the harness writes values in its output.
namespace automation {

// Up to six significant digits: 0.5, 1, 1234.57.
std::string FormatNumber(double value);

// A text in double quotes with \" and \\ escaped, as a script would write it.
std::string QuoteText(std::string_view text);

}  // namespace automation

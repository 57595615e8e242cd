/*
 * Writes numbers and texts for output; QuoteText puts a backslash before the same two characters
 * that Tokenize unescapes between quotes.
 */
#include "app/automation/ScriptFormat.h"

#include <cstdio>

namespace automation {

std::string FormatNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string QuoteText(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace automation

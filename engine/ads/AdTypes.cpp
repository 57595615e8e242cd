/*
 * Translates show results to words and back through one table, so both directions agree.
 */
#include "engine/ads/AdTypes.h"

#include <array>
#include <utility>

namespace engine {
namespace {

constexpr std::array<std::pair<ShowResult, std::string_view>, 3> kNames = {{
    {ShowResult::Finished, "finished"},
    {ShowResult::Skipped, "skipped"},
    {ShowResult::Failed, "failed"},
}};

}  // namespace

std::string_view ShowResultName(ShowResult result) {
    for (const auto& [value, name] : kNames) {
        if (value == result) return name;
    }
    // Reached only by a value outside the table, which reads as a failure.
    return "failed";
}

// The match is exact, including case: "skipped" gives Skipped, "Skipped" gives nullopt.
std::optional<ShowResult> ShowResultFromName(std::string_view name) {
    for (const auto& [value, text] : kNames) {
        if (text == name) return value;
    }
    return std::nullopt;
}

}  // namespace engine

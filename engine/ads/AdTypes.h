#pragma once

#include <optional>
#include <string_view>

namespace engine {

// How an advertisement on screen ended.
enum class ShowResult { Finished, Skipped, Failed };

// "finished", "skipped", "failed": the words logs and automation scripts use.
std::string_view ShowResultName(ShowResult result);
std::optional<ShowResult> ShowResultFromName(std::string_view name);

// Where the banner strip sits on the screen.
enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Center,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

}  // namespace engine

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The whole text of one of the game's data files. A file that cannot be read reaches fail, as
// one phrase naming the reason; fail must not return (the loaders throw their own error).
std::string ReadDataFile(const std::filesystem::path& path, std::string_view kindOfFile,
                         const std::function<void(const std::string& problem)>& fail);

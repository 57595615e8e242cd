#include "game/foundation/DataFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

std::string ReadDataFile(const std::filesystem::path& path, std::string_view kindOfFile,
                         const std::function<void(const std::string& problem)>& fail) {
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        fail("this is a directory, not a " + std::string(kindOfFile));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int cause = errno;
        fail("the file cannot be opened (" +
             (cause != 0 ? std::generic_category().message(cause) : "reason unknown") + ")");
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) fail("the file cannot be read to its end");
    return text;
}

/*
 * Turns argv into a CommandLine, reading left to right and stopping at the first mistake, which
 * comes back as an empty optional with the reason in error. An option that takes a value consumes
 * the next argument, and a repeated option overwrites what the earlier one set. Rules that involve
 * two options are checked after the loop, so the order of the options does not matter. Asking for
 * help only sets a flag; nothing is printed here.
 */
#include "app/CommandLine.h"

#include <string_view>

#include "app/common/ParseNumber.h"
#include "engine/net/ServerChoice.h"

const char* const kUsage =
    "usage: rustwing [options]\n"
    "  --headless            run without a window (for scripts and tests)\n"
    "  --script FILE         run an automation script (FILE '-' reads standard input)\n"
    "  --offscreen           render without a display (SDL's offscreen driver)\n"
    "  --data-dir DIR        keep saved progress in DIR instead of the default data directory\n"
    "  --assets DIR          read the game's data files from DIR\n"
    "  --scene NAME          start in that scene instead of the boot scene\n"
    "  --seed N              seed the random generator, for a repeatable run\n"
    "  --size WIDTHxHEIGHT   window size (default 1280x720)\n"
    "  --server HOST:PORT    the room server for online play (default: the \"server\" setting,\n"
    "                        else one started in the game on 127.0.0.1:27960)\n"
    "  --help                show this help\n";

namespace {

// Splits at the first 'x', so "1280x720" gives 1280 and 720, and zero or negative sizes are
// refused. The width may already be written when the height fails, so a caller must drop both on
// false.
bool ParseSize(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) &&
           width > 0 && height > 0;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Captures i by reference and steps it past the value, so the loop does not read the value
        // as an option. The value is taken as it stands: "--scene --headless" asks for a scene
        // called "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--offscreen") {
            line.offscreen = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--script") {
            if (!value(line.script)) return std::nullopt;
        } else if (arg == "--data-dir") {
            if (!value(line.dataDir)) return std::nullopt;
        } else if (arg == "--assets") {
            if (!value(line.assetDir)) return std::nullopt;
        } else if (arg == "--scene") {
            if (!value(line.startScene)) return std::nullopt;
        } else if (arg == "--seed") {
            if (!value(text)) return std::nullopt;
            uint64_t seed = 0;
            if (!ParseNumber(std::string_view(text), seed)) {
                error = "--seed needs a whole number, not '" + text + "'";
                return std::nullopt;
            }
            // Stored only when given, so a seed of 0 stays distinct from no seed.
            line.seed = seed;
        } else if (arg == "--server") {
            if (!value(line.server)) return std::nullopt;
            std::string problem;
            // The parsed result is dropped and line.server keeps the text; parsing here makes a
            // bad address fail at start-up.
            if (!engine::net::ParseServerChoice(line.server, problem)) {
                error = "--server: " + problem;
                return std::nullopt;
            }
        } else if (arg == "--size") {
            if (!value(text)) return std::nullopt;
            if (!ParseSize(text, line.width, line.height)) {
                error = "--size needs WIDTHxHEIGHT, not '" + text + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    // An empty script name counts as no script.
    if (!line.script.empty() && !line.headless) {
        error = "--script needs --headless";
        return std::nullopt;
    }
    return line;
}

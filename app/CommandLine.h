#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the player or a test asked for on the command line.
struct CommandLine {
    bool headless = false;
    bool offscreen = false;
    bool help = false;
    std::string script;      // "-" reads standard input
    std::string dataDir;     // empty: the default data directory
    std::string assetDir;    // empty: the assets the build knows
    std::string startScene;  // empty: the boot scene
    std::optional<uint64_t> seed;
    std::string server;  // HOST:PORT of the room server; empty: the "server" setting
    int width = 1280;
    int height = 720;
};

// Parses argv. On a mistake returns nothing and sets error to one line saying what is wrong.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error);

extern const char* const kUsage;

// rustwing-server: the room server on its own. One log line per event, a status line every few
// seconds, and a clean stop on SIGINT or SIGTERM.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>

#include "app/common/ParseNumber.h"
#include "engine/net/RoomServer.h"

namespace {

// The signal handlers do nothing but set this flag, and the main loop tests it between Service
// calls. A volatile sig_atomic_t is a type a handler may write to portably.
volatile std::sig_atomic_t stopRequested = 0;

// Printed as it stands, so a limit or default changed in the code has to be changed here too, such
// as the 1 to 64 threads checked in main.
const char* const kServerUsage =
    "usage: rustwing-server [options]\n"
    "  --port N              UDP port to listen on (default 27960; 0: any free one, named\n"
    "                        on the \"listening on\" line)\n"
    "  --bind ADDRESS        address to listen on (default 127.0.0.1; 0.0.0.0 for every\n"
    "                        interface, or this machine's LAN address)\n"
    "  --max-clients N       connections served at once (default 1024)\n"
    "  --max-per-address N   connections from one address (default 8)\n"
    "  --io-threads N        threads sending and receiving, each with a socket on the port\n"
    "                        (1 to 64; default 1, the least CPU per update; about 4 for\n"
    "                        several hundred rooms)\n"
    "  --game-version TEXT   serve only this game version (repeatable; default: any, each in\n"
    "                        a lobby of its own)\n"
    "  --status-seconds N    seconds between status lines (default 5; 0: none)\n"
    "  --directory URL       share one lobby with the other servers on this Redis\n"
    "                        (redis://HOST:PORT); without it this server stands alone\n"
    "  --public-address H:P  where players reach this server, as the directory passes it on\n"
    "                        (default: the bind address and port; needed with --bind 0.0.0.0)\n"
    "  --server-id NAME      this server's name in the directory (default: host name-port)\n"
    "  --test-drop-percent P for tests: drop this share of the stream updates relayed\n"
    "                        (default 0)\n"
    "  --test-delay-ms N     for tests: hold every stream update relayed this long\n"
    "                        (default 0)\n"
    "  --test-jitter-ms N    for tests: and up to this much longer, so updates overtake\n"
    "                        one another (default 0)\n"
    "  --help                show this help\n";

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

// Flushed line by line because stdout is fully buffered when it goes to a file or pipe, where
// lines would otherwise appear late.
void Print(const std::string& line) {
    std::printf("%s %s\n", Timestamp().c_str(), line.c_str());
    std::fflush(stdout);
}

}  // namespace

// Exits with 0 after --help or a stop by signal, 2 for a command line or directory setup it cannot
// use, and 1 when the server does not start.
int main(int argc, char** argv) {
    engine::net::ServerSettings settings;
    int statusSeconds = 5;
    engine::net::DirectorySettings directory;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Steps i past the value, so each option must call this just once. With "--port 27960" at
        // i = 1 it returns argv[2] and leaves i at 2, and the loop goes on at 3.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) {
                std::cerr << "rustwing-server: " << arg << " needs a value (see --help)\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // Exits and never returns, so code after a failed check can rely on the value being in
        // range.
        const auto bad = [&](std::string_view text) {
            std::cerr << "rustwing-server: " << arg << " does not take '" << text
                      << "' (see --help)\n";
            std::exit(2);
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kServerUsage;
            return 0;
        } else if (arg == "--port") {
            const std::string_view text = value();
            if (!ParseNumber(text, settings.port)) bad(text);
        } else if (arg == "--bind") {
            settings.bindAddress = value();
        } else if (arg == "--max-clients") {
            const std::string_view text = value();
            // The number must parse before its range is looked at: 1 and 4000 pass, 0 and 4001 do
            // not. Text too large for the field's type already fails in ParseNumber.
            if (!ParseNumber(text, settings.maxClients) || settings.maxClients == 0 ||
                settings.maxClients > 4000) {
                bad(text);
            }
        } else if (arg == "--max-per-address") {
            const std::string_view text = value();
            if (!ParseNumber(text, settings.maxConnectionsPerAddress) ||
                settings.maxConnectionsPerAddress == 0) {
                bad(text);
            }
        } else if (arg == "--io-threads") {
            const std::string_view text = value();
            if (!ParseNumber(text, settings.ioThreads) || settings.ioThreads == 0 ||
                settings.ioThreads > 64) {
                bad(text);
            }
        } else if (arg == "--game-version") {
            // Each use adds one more version to the list, where a repeated --port or --bind
            // replaces the earlier value.
            settings.gameVersions.emplace_back(value());
        } else if (arg == "--status-seconds") {
            const std::string_view text = value();
            // The variable is signed, so "-1" parses and has to be refused here. 0 is let through
            // and turns the status lines off.
            if (!ParseNumber(text, statusSeconds) || statusSeconds < 0) bad(text);
        } else if (arg == "--directory") {
            directory.url = value();
        } else if (arg == "--public-address") {
            const std::string_view text = value();
            std::string host;
            uint16_t port = 0;
            // Parsed only to check the form; host and port are dropped and the text is kept as
            // typed.
            if (!engine::net::ParseHostPort(std::string(text), host, port)) bad(text);
            directory.publicAddress = text;
        } else if (arg == "--server-id") {
            const std::string_view text = value();
            // An empty id would look the same as no id further down and be replaced by the default
            // one.
            if (text.empty() || text.find('\n') != std::string_view::npos) bad(text);
            directory.serverId = text;
        } else if (arg == "--test-drop-percent") {
            const std::string_view text = value();
            double& share = settings.testLink.dropPercent;
            // Written as a negated range so that "nan", which from_chars accepts, is refused: its
            // comparisons are all false. Testing for below 0 or above 100 would let it through.
            if (!ParseNumber(text, share) || !(share >= 0.0 && share <= 100.0)) bad(text);
        } else if (arg == "--test-delay-ms" || arg == "--test-jitter-ms") {
            const std::string_view text = value();
            double& ms =
                arg == "--test-delay-ms" ? settings.testLink.delayMs : settings.testLink.jitterMs;
            if (!ParseNumber(text, ms) || !(ms >= 0.0 && ms <= 10000.0)) bad(text);
        } else {
            std::cerr << "rustwing-server: unknown option '" << arg << "' (see --help)\n";
            return 2;
        }
    }
    settings.log = Print;
    std::string error;
    // Tested after the loop, so the options may come in any order.
    if (directory.url.empty() &&
        (!directory.publicAddress.empty() || !directory.serverId.empty())) {
        std::cerr << "rustwing-server: --public-address and --server-id need --directory\n";
        return 2;
    }
    if (!directory.url.empty()) {
        if (!engine::net::RedisDirectoryBuilt()) {
            // Called just for the reason it writes to error; the run ends here whatever it
            // returns.
            engine::net::MakeRedisDirectory(directory, error);
            std::cerr << "rustwing-server: --directory: " << error << "\n";
            return 2;
        }
        // The address and id name the bound port, known only now when it was 0.
        if (settings.port == 0) {
            std::cerr << "rustwing-server: --directory needs a fixed --port, not 0\n";
            return 2;
        }
        if (directory.publicAddress.empty()) {
            if (settings.bindAddress == "0.0.0.0") {
                std::cerr << "rustwing-server: with --bind 0.0.0.0, --directory needs "
                             "--public-address (the address players reach this machine at)\n";
                return 2;
            }
            directory.publicAddress = settings.bindAddress + ":" + std::to_string(settings.port);
        }
        if (directory.serverId.empty()) {
            // The zeroed buffer and the size less one keep the name terminated even if gethostname
            // cuts it short. A host "box" on port 27960 becomes "box-27960"; the port tells
            // servers on one machine apart.
            char host[256] = {};
            if (gethostname(host, sizeof host - 1) != 0) std::snprintf(host, sizeof host, "server");
            directory.serverId = std::string(host) + "-" + std::to_string(settings.port);
        }
        auto made = engine::net::MakeRedisDirectory(directory, error);
        if (!made) {
            std::cerr << "rustwing-server: --directory: " << error << "\n";
            return 2;
        }
        // Has to happen before the RoomServer is constructed from settings.
        settings.directory = std::move(made);
    }

    engine::net::RoomServer server(settings);
    if (!server.Start(error)) {
        std::cerr << "rustwing-server: " << error << "\n";
        return 1;
    }
    if (settings.testLink.Active()) {
        // %g leaves off trailing zeros: 5.0 prints as "5", where std::to_string would give
        // "5.000000".
        const auto number = [](double value) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", value);
            return std::string(text);
        };
        Print("test link: dropping " + number(settings.testLink.dropPercent) +
              " % of the stream updates relayed, holding the others " +
              number(settings.testLink.delayMs) + " ms plus up to " +
              number(settings.testLink.jitterMs) + " ms");
    }
    // Installed once the server has started; until then a signal has its default effect and ends
    // the process at once.
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });

    using Clock = std::chrono::steady_clock;
    auto lastStatus = Clock::now();
    // The counters at the start of the interval, from which the first status line works out its
    // rates.
    engine::net::ServerStats last = server.Stats();
    while (!stopRequested) {
        server.Service(10);
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - lastStatus).count();
        // Since statusSeconds is at least 1 here, elapsed is too, and the rates below never divide
        // by zero.
        if (statusSeconds > 0 && elapsed >= statusSeconds) {
            const engine::net::ServerStats stats = server.Stats();
            // Divides by the time really passed, which can exceed the interval asked for, and
            // drops the fraction: from 1000 to 6002 messages in 5.0 s gives 1000. Inside, now is a
            // counter and hides the time point outside.
            const auto rate = [&](uint64_t now, uint64_t before) {
                return std::to_string(static_cast<uint64_t>((now - before) / elapsed));
            };
            Print("status: " + std::to_string(stats.rooms) + " rooms, " +
                  std::to_string(stats.playersInRooms) + " players in rooms, " +
                  std::to_string(stats.clients) + " connected; in " +
                  rate(stats.messagesIn, last.messagesIn) + " msg/s " +
                  rate(stats.bytesIn, last.bytesIn) + " B/s, out " +
                  rate(stats.messagesOut, last.messagesOut) + " msg/s " +
                  rate(stats.bytesOut, last.bytesOut) + " B/s" +
                  (stats.directory.empty()
                       ? std::string()
                       : "; directory " + stats.directory + ": " +
                             std::to_string(stats.directoryRooms) + " rooms, " +
                             std::to_string(stats.directoryPlayers) + " players in rooms"));
            // Counters and time move on together; updating just one would make the next rates
            // cover the wrong span.
            last = stats;
            lastStatus = now;
        }
    }
    Print("stopping (signal)");
    server.Stop();
    return 0;
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/Messages.h"

namespace engine::net {

// Which room server the game talks to. By default the game's own, on loopback, started
// in-process when none answers there (StartEmbeddedServerIfNoneAnswers); a chosen one otherwise.
struct ServerChoice {
    std::string host = "127.0.0.1";
    uint16_t port = kDefaultServerPort;
    bool embeddedDefault = true;     // start the embedded server if none answers on loopback
    bool hostOnLan = false;          // the embedded server listens on every interface
    std::string origin = "default";  // where the choice came from, for the log
};

// "HOST:PORT" or "HOST" (the default port). Nothing, and error set, for an empty host or a port
// that is not 1 to 65535.
std::optional<ServerChoice> ParseServerChoice(std::string_view text, std::string& error);

}  // namespace engine::net

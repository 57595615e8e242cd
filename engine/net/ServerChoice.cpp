/*
 * Turns a typed server address into a ServerChoice: the text is split at its last colon, the port
 * is checked before the host, and either failure returns nothing with error filled in.
 */
#include "engine/net/ServerChoice.h"

#include <charconv>

namespace engine::net {

std::optional<ServerChoice> ParseServerChoice(std::string_view text, std::string& error) {
    ServerChoice choice;
    choice.embeddedDefault = false;
    const size_t colon = text.rfind(':');
    // Without a colon, substr(0, npos) takes the whole text and the port keeps its default.
    choice.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view portText = text.substr(colon + 1);
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The end check refuses trailing characters: "70a" parses as 70 but stops short.
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 ||
            port > 65535) {
            error = "the server's port must be 1 to 65535, not '" + std::string(portText) + "'";
            return std::nullopt;
        }
        choice.port = static_cast<uint16_t>(port);
    }
    if (choice.host.empty()) {
        error = "the server needs a host, as HOST:PORT";
        return std::nullopt;
    }
    return choice;
}

}  // namespace engine::net

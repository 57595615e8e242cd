#pragma once

#include <string>
#include <string_view>

namespace engine::net {

// The text with every control character written out (\n, \r, \e, \t, \\ and \xNN; C1 controls
// as \u0080 ... \u009F), so a line from a client's nickname or room name stays one line and
// never moves the cursor or clears the screen of the terminal showing the log.
std::string EscapeForLog(std::string_view text);

}  // namespace engine::net

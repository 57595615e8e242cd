#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Component.h"

// A button that opens the game's community page in the player's browser.
class socNetOpen : public engine::Component {
  public:
    // The link to open; set by the scene from the configured setting.
    std::string netURL;

    // Opens netURL through the platform's link handler (engine::OpenUrl).
    void OnClick();

    // The configured community link: the RUSTWING_SOCIAL_URL environment variable, else
    // "socialUrl" in settings.json in the data directory. Only http and https links count;
    // anything else is refused with one log line. Empty when none is configured.
    static std::string ConfiguredLink(const std::filesystem::path& dataDirectory);
    // Whether the text is a web link the game will hand to the platform.
    static bool IsWebLink(const std::string& url);
};

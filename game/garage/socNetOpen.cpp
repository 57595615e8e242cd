/*
 * Vets and opens the community link: ConfiguredLink reads it from the settings, OnClick opens it,
 * and both put it through IsWebLink first.
 */
#include "game/garage/socNetOpen.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"
#include "game/foundation/GameSettings.h"

namespace {

constexpr const char* kLinkVariable = "RUSTWING_SOCIAL_URL";
constexpr const char* kLinkSetting = "socialUrl";

}  // namespace

bool socNetOpen::IsWebLink(const std::string& url) {
    for (const char* scheme : {"https://", "http://"}) {
        const std::string prefix(scheme);
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0) {
            // Control characters and spaces never belong in a link.
            for (unsigned char c : url) {
                if (c <= ' ' || c == 0x7F) return false;
            }
            return true;
        }
    }
    return false;
}

std::string socNetOpen::ConfiguredLink(const std::filesystem::path& dataDirectory) {
    const std::string link =
        GameSettings::Load(dataDirectory).Text(kLinkSetting, kLinkVariable).value_or("");
    if (link.empty()) return "";
    if (!IsWebLink(link)) {
        engine::Log::Warning("The community link is not an http or https link; none is shown");
        return "";
    }
    return link;
}

void socNetOpen::OnClick() {
    // netURL is a public field that may still be empty or hold other text, so it is checked again
    // at the click.
    if (!IsWebLink(netURL)) {
        engine::Log::Warning("No community link to open");
        return;
    }
    if (auto* opener = engine().Get<engine::OpenUrl>()) {
        opener->Open(netURL);
    } else {
        // Without a link handler the click only leaves the link in the log.
        engine::Log::Info("Open URL " + netURL);
    }
}

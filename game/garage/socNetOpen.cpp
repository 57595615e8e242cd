#include "game/garage/socNetOpen.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"

namespace {

constexpr const char* kLinkVariable = "RUSTWING_SOCIAL_URL";
constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kLinkSetting = "socialUrl";

std::string LinkFromSettingsFile(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return "";
    std::ifstream in(file);
    const nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        engine::Log::Warning(file.string() + " is not a JSON object; no community link");
        return "";
    }
    const auto link = settings.find(kLinkSetting);
    if (link == settings.end()) return "";
    if (!link->is_string()) {
        engine::Log::Warning(file.string() + ": " + kLinkSetting +
                             " is not a text; no community link");
        return "";
    }
    return link->get<std::string>();
}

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
    const char* variable = std::getenv(kLinkVariable);
    const std::string link = variable && *variable
                                 ? std::string(variable)
                                 : LinkFromSettingsFile(dataDirectory / kSettingsFile);
    if (link.empty()) return "";
    if (!IsWebLink(link)) {
        engine::Log::Warning("The community link is not an http or https link; none is shown");
        return "";
    }
    return link;
}

void socNetOpen::OnClick() {
    if (!IsWebLink(netURL)) {
        engine::Log::Warning("No community link to open");
        return;
    }
    if (auto* opener = engine().Get<engine::OpenUrl>()) {
        opener->Open(netURL);
    } else {
        engine::Log::Info("Open URL " + netURL);
    }
}

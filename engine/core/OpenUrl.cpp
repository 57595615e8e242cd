/*
 * Hands a link to the handler and returns nothing, so a failure shows up only in the log.
 */
#include "engine/core/OpenUrl.h"

#include "engine/core/Log.h"

namespace engine {

void OpenUrl::Open(const std::string& url) const {
    if (!handler) {
        Log::Info("Open URL " + url);
        return;
    }
    std::string error;
    if (!handler(url, error)) {
        Log::Warning("Could not open " + url + (error.empty() ? "" : ": " + error));
    }
}

}  // namespace engine

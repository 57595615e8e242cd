#pragma once

#include <functional>
#include <string>

namespace engine {

// Opens web links with the platform's handler for them: a service (engine.Provide / engine.Get).
// The app sets `handler` where the platform has one (a window run); without it, as in a headless
// run, the link is only written to the log.
class OpenUrl {
  public:
    // Hands the link to the platform; false, with a reason in error, when it could not.
    using Handler = std::function<bool(const std::string& url, std::string& error)>;

    Handler handler;

    // Opens url, or logs it when there is no handler. A failure is logged as a warning.
    void Open(const std::string& url) const;
};

}  // namespace engine

/*
 * Sends each log line to stderr, when that is enabled, and then to the registered sinks in the
 * order they were added. The three level methods all pass through Write, and the sink list and
 * stderr switch are shared by the whole process. Sinks are borrowed pointers, so each must be
 * removed before it is destroyed.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

struct Sinks {
    std::vector<LogSink*> sinks;
    bool stderrEnabled = true;
};

// Built on first use, so a static object elsewhere can log during its own construction.
Sinks& State() {
    static Sinks sinks;
    return sinks;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}

}  // namespace

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, std::string(text)};
    if (State().stderrEnabled) {
        std::fprintf(stderr, "%s%s\n", Prefix(level), line.text.c_str());
    }
    // A sink may remove itself while writing: iterate over a copy.
    std::vector<LogSink*> sinks = State().sinks;
    for (LogSink* sink : sinks) sink->Write(line);
}

void Log::AddSink(LogSink* sink) {
    State().sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    auto& sinks = State().sinks;
    // Drops every copy of the pointer; an unknown one changes nothing.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetStderrEnabled(bool enabled) {
    State().stderrEnabled = enabled;
}

bool MemoryLogSink::Contains(std::string_view text) const {
    // Compares the whole text, not a part of it.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& l) { return l.text == text; });
}

}  // namespace engine

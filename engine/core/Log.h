#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

// A name or text in double quotes, as log lines and error messages show it.
inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Diagnostic log: one plain line per event, delivered to every registered sink.
// Global, because lines are written before any engine exists (a catalogue that fails to load).
class Log {
  public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    static void AddSink(LogSink* sink);
    static void RemoveSink(LogSink* sink);
    // Turns the stderr sink that is present from the start on or off.
    static void SetStderrEnabled(bool enabled);
};

// Keeps every line in memory; tests and the automation harness read them back.
class MemoryLogSink : public LogSink {
  public:
    MemoryLogSink() { Log::AddSink(this); }
    ~MemoryLogSink() override { Log::RemoveSink(this); }
    MemoryLogSink(const MemoryLogSink&) = delete;
    MemoryLogSink& operator=(const MemoryLogSink&) = delete;

    void Write(const LogLine& line) override { lines.push_back(line); }
    bool Contains(std::string_view text) const;

    std::vector<LogLine> lines;
};

}  // namespace engine

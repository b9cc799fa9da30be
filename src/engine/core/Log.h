// The engine log: info, warning, error and debug lines on standard error, with a capture hook for tests.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Lines below this level are dropped (debug lines are off unless asked for).
    static void SetMinimumLevel(LogLevel level);
    // Replaces where lines go; an empty sink restores standard error. Returns the previous sink.
    static Sink SetSink(Sink sink);
    static const char* LevelName(LogLevel level);
};

// Routes log lines into a list for the lifetime of the object; tests read `lines`.
class LogCapture {
public:
    struct Line { LogLevel level; std::string text; };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool Contains(std::string_view fragment, LogLevel level) const;
    int Count(LogLevel level) const;
    std::vector<Line> lines;

private:
    Log::Sink m_previous;
    LogLevel m_previousLevel;
};

} // namespace mp

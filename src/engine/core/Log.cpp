// The engine log's single sink.
#include "engine/core/Log.h"

#include <cstdio>

namespace mp {
namespace {
// Drops lines below a minimum level and hands the rest to a single shared sink, or to standard
// error when the sink is empty. Sink and level are function-local statics, created on first use,
// so logging also works while other statics are being initialised. LogCapture replaces both and
// puts them back when destroyed, so nested captures must end in reverse order.
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
LogLevel& MinimumLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
} // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    if (level < MinimumLevel()) return;
    if (auto& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

void Log::SetMinimumLevel(LogLevel level) { MinimumLevel() = level; }

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture() : m_previousLevel(MinimumLevel()) {
    // The sink holds this object's address, so the capture must stay where it was built.
    m_previous = Log::SetSink([this](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); });
    Log::SetMinimumLevel(LogLevel::Debug);
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(m_previous));
    Log::SetMinimumLevel(m_previousLevel);
}

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    for (const auto& line : lines)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const auto& line : lines) n += line.level == level;
    return n;
}

} // namespace mp

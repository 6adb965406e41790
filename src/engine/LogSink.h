#pragma once

#include <string_view>

namespace lumi::engine {

enum class LogLevel { Message, Warning, Error };

// Receives every log line; sinks are called under the log's lock, one line at a time.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
};

// "message", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

}  // namespace lumi::engine

#pragma once

#include "engine/LogSink.h"

#include <memory>
#include <string_view>

namespace lumi::engine {

// The engine's log: three levels, plain text lines, any number of sinks. Callable from any
// thread; each line reaches every sink whole.
class Log {
public:
    static void Message(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void RemoveAllSinks();
};

}  // namespace lumi::engine

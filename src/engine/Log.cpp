/*
 * Sends each log line to the registered sinks in the order they were added. The three level
 * methods pass through Write, which shares one mutex with the methods that change the sink list.
 * With no sink registered a line is dropped.
 */
#include "engine/Log.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace lumi::engine {

namespace {
// A function-local static is built on first use, so logging works even from another file's static
// initialiser.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::shared_ptr<LogSink>>& Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}
}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Message:
            return "message";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value cast from outside the three enumerators.
    return "message";
}

void Log::Message(std::string_view line) { Write(LogLevel::Message, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    // The lock is held while sinks run and is not recursive, so a sink's Write must not log or
    // change the sink list.
    std::lock_guard guard(Lock());
    for (auto& sink : Sinks()) sink->Write(level, line);
}

// Duplicates are not filtered: a sink added twice gets each line twice. It must not be null, as
// Write calls through it.
void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard guard(Lock());
    Sinks().push_back(std::move(sink));
}

// Removes each entry equal to `sink`. Waiting for the lock also means Log is not inside the sink's
// Write once this returns.
void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard guard(Lock());
    auto& sinks = Sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::RemoveAllSinks() {
    std::lock_guard guard(Lock());
    Sinks().clear();
}

}  // namespace lumi::engine

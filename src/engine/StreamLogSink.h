#pragma once

#include "engine/LogSink.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace lumi::engine {

// Writes "[level] line" to a C stream (stderr) or to a file it opens for appending. Lines
// below `minimum` are left out; with timestamps each line starts with the UTC time in ISO 8601
// ("2026-01-31T14:05:09.123Z [warning] ...").
class StreamLogSink : public LogSink {
public:
    struct Format {
        LogLevel minimum = LogLevel::Message;
        bool timestamps = false;
    };

    explicit StreamLogSink(std::FILE* stream);
    StreamLogSink(std::FILE* stream, Format format);
    // Throws std::runtime_error when the file cannot be opened.
    explicit StreamLogSink(const std::string& path);
    StreamLogSink(const std::string& path, Format format);
    ~StreamLogSink() override;
    StreamLogSink(const StreamLogSink&) = delete;
    StreamLogSink& operator=(const StreamLogSink&) = delete;

    void Write(LogLevel level, std::string_view line) override;

    // "YYYY-mm-ddTHH:MM:SS.mmmZ" for `time`.
    static std::string Timestamp(std::chrono::system_clock::time_point time);

private:
    std::FILE* stream_;
    bool owned_;
    Format format_;
};

}  // namespace lumi::engine

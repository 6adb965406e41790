#pragma once

#include "engine/LogSink.h"

#include <cstdio>
#include <string>

namespace lumi::engine {

// Writes "[level] line" to a C stream (stderr) or to a file it opens for appending.
class StreamLogSink : public LogSink {
public:
    explicit StreamLogSink(std::FILE* stream);
    // Throws std::runtime_error when the file cannot be opened.
    explicit StreamLogSink(const std::string& path);
    ~StreamLogSink() override;
    StreamLogSink(const StreamLogSink&) = delete;
    StreamLogSink& operator=(const StreamLogSink&) = delete;

    void Write(LogLevel level, std::string_view line) override;

private:
    std::FILE* stream_;
    bool owned_;
};

}  // namespace lumi::engine

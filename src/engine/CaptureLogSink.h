#pragma once

#include "engine/LogSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace lumi::engine {

// Keeps every line in memory, for tests and for the terminal front end's checks.
class CaptureLogSink : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    void Write(LogLevel level, std::string_view line) override;

    std::vector<Line> Lines() const;
    // True when some line contains `text`.
    bool Contains(std::string_view text) const;
    // Number of lines that contain `text` (at the given level, or any level).
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::vector<Line> lines_;
};

}  // namespace lumi::engine

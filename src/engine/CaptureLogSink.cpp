/*
 * Stores log lines under one mutex, so writing and reading may happen on different threads.
 */
#include "engine/CaptureLogSink.h"

namespace lumi::engine {

void CaptureLogSink::Write(LogLevel level, std::string_view line) {
    std::lock_guard guard(lock_);
    lines_.push_back({level, std::string(line)});
}

// Returns a copy, which stays valid while further lines are written.
std::vector<CaptureLogSink::Line> CaptureLogSink::Lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

// Takes no lock itself: Count does, and locking a std::mutex twice on one thread is undefined.
bool CaptureLogSink::Contains(std::string_view text) const { return Count(text) > 0; }

int CaptureLogSink::Count(std::string_view text) const {
    std::lock_guard guard(lock_);
    int n = 0;
    // Adds 1 per matching line, however often the text occurs in it.
    for (const auto& l : lines_) n += l.text.find(text) != std::string::npos;
    return n;
}

int CaptureLogSink::Count(LogLevel level, std::string_view text) const {
    std::lock_guard guard(lock_);
    int n = 0;
    for (const auto& l : lines_) n += l.level == level && l.text.find(text) != std::string::npos;
    return n;
}

void CaptureLogSink::Clear() {
    std::lock_guard guard(lock_);
    lines_.clear();
}

}  // namespace lumi::engine

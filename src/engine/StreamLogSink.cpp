/*
 * Filters log lines by level and writes the rest to a C stream, flushing after each one. The
 * constructors without a format delegate to those with one. The two sources of a stream differ in
 * ownership: a stream handed in is left open, while a file opened from a path is closed by the
 * destructor.
 */
#include "engine/StreamLogSink.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace lumi::engine {

StreamLogSink::StreamLogSink(std::FILE* stream) : StreamLogSink(stream, Format{}) {}

StreamLogSink::StreamLogSink(const std::string& path) : StreamLogSink(path, Format{}) {}

StreamLogSink::StreamLogSink(std::FILE* stream, Format format) : stream_(stream), owned_(false), format_(format) {}

StreamLogSink::StreamLogSink(const std::string& path, Format format)
    : stream_(std::fopen(path.c_str(), "a")), owned_(true), format_(format) {
    if (!stream_) throw std::runtime_error("cannot open log file " + path + ": " + std::strerror(errno));
}

StreamLogSink::~StreamLogSink() {
    if (owned_ && stream_) std::fclose(stream_);
}

std::string StreamLogSink::Timestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto seconds = time_point_cast<std::chrono::seconds>(time);
    // A time of 12.345 s gives seconds 12 and millis 345, printed as .345Z.
    const auto millis = duration_cast<milliseconds>(time - seconds).count();
    const std::time_t t = system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

void StreamLogSink::Write(LogLevel level, std::string_view line) {
    if (level < format_.minimum) return;
    if (format_.timestamps) std::fprintf(stream_, "%s ", Timestamp(std::chrono::system_clock::now()).c_str());
    // The precision bounds the read to the view's length, since a string_view need not end in a
    // null character.
    std::fprintf(stream_, "[%s] %.*s\n", LogLevelName(level).data(), static_cast<int>(line.size()), line.data());
    std::fflush(stream_);
}

}  // namespace lumi::engine
